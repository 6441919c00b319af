/*
 * Offers a dialog that seats a part on a cone and has the modelling command repeat it in a row, by
 * a direction and a spacing that are kept in two cells.
 */
#include "pattern_linear/linear_dialog.h"

#include "dialog/registration.h"
#include "pattern/pattern_dialog.h"

namespace catalog {
namespace {

class LinearDialog : public PatternDialog {
 public:
  using PatternDialog::PatternDialog;

  static Definition define() {
    return pattern_definition(
        "kx-catalog-laden-linear-dialog",
        declare::direction("ri", Message::direction, Message::measure_direction),
        declare::length("abstand", Message::spacing, Message::enter_spacing));
  }

 private:
  void dd_after_input_con() override {
    if (!require_part()) return;
    // A refused cone has been shown by seat_on_cone itself, so its result is not tested.
    placement_->seat_on_cone(*con_);
    setze_pkt_ebene_vektoren();
    placement_->teil_bgr_v_rueckverschieben();
    placement_->exemplare_verschieben();
  }

  // create_pattern reads both cells without a test, so this must hold before it runs.
  bool pattern_is_defined() override { return ri_ && abstand_; }

  void create_pattern(Object source, const std::string& basename, Object owner,
                      std::int64_t count) override {
    module_.modelling.create_multiple_pa_array(source, basename, owner, count, *ri_, *abstand_);
  }

  Cell<Vec3> ri_{slot("ri")};              // the direction
  Cell<double> abstand_{slot("abstand")};  // the spacing
};

}  // namespace

void register_kx_catalog_laden_linear_dialog(Module& module) {
  register_dialog<LinearDialog>(module);
}

}  // namespace catalog
