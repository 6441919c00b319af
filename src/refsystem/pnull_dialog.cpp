/*
 * Sets the reference system of a part or assembly from an existing workplane that the user picks,
 * using the reset switch and the call to the host that ReferenceDialog provides.
 */
#include "dialog/registration.h"
#include "refsystem/reference_dialog.h"
#include "refsystem/refsystem_dialogs.h"

namespace catalog {
namespace {

class PnullDialog : public ReferenceDialog {
 public:
  using ReferenceDialog::ReferenceDialog;

  static Definition define() {
    return {
        .name = "kx-pnull-dialog",
        .title = Message::reference_from_workplane,
        .help_anchor = "refsyst_abfragen",
        .variables =
            {
                part_variable().must(),
                declare::selection("ae", Focus::workplane, Message::workplane,
                                   Message::pick_workplane)
                    .typed(ValueType::wp, ToggleValueType::workplane)
                    .must(),
                reset_variable(),
            },
    };
  }

 private:
  void initialize() override {
    // The base class fills the reset switch from its stored setting; without this call the row
    // would start without it.
    ReferenceDialog::initialize();
    propose(ae_, module_.inquiries.vn_inq_curr_wp());
  }

  // Both rows are musts, so the workplane is there to be read; components of an assembly are left
  // out, as recursive is false.
  Value ok() override { return set_reference_system(*ae_, false); }

  Cell<Object> ae_{slot("ae")};  // the workplane
};

}  // namespace

void register_kx_pnull_dialog(Module& module) { register_dialog<PnullDialog>(module); }

}  // namespace catalog
