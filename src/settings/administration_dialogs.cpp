/*
 * Two commands without input rows of their own, whose OK step hands straight over to the module's
 * administration interface and returns what comes back as the dialog's value.
 */
#include "addon/startup.h"
#include "dialog/registration.h"
#include "settings/settings_dialogs.h"

namespace catalog {
namespace {

class AdmCommand : public Dialog {
 public:
  using Dialog::Dialog;

  static Definition define() { return {.name = "kx_catalog_adm", .title = "KWL-Adm"}; }

 private:
  Value ok() override {
    // The browser is set up before the menu switch, and the switch runs inside call_action so that
    // its result can be passed on.
    module_.administration.kx_catalog_browser_init(1000, 700);
    return call_action([&] { module_.administration.kx_catalog_activate_adm_menu(); }).result;
  }
};

class VerwaltungDialog : public Dialog {
 public:
  using Dialog::Dialog;

  static Definition define() {
    return {.name = "kx-catalog-verwaltung-dialog", .title = "Admin", .interrupts = true};
  }

 private:
  Value ok() override { return module_.administration.kx_catalog_verwaltung(); }
};

}  // namespace

void register_kx_catalog_adm(Module& module) { register_dialog<AdmCommand>(module); }

void register_kx_catalog_verwaltung_dialog(Module& module) {
  register_dialog<VerwaltungDialog>(module);
}

}  // namespace catalog
