/*
 * Offers a dialog that seats a part on a cone and has it repeated around an axis, by an angle that
 * is entered in degrees and passed on in radians.
 */
#include "pattern_radial/radial_dialog.h"

#include "dialog/registration.h"
#include "pattern/pattern_dialog.h"

namespace catalog {
namespace {

class RadialDialog : public PatternDialog {
 public:
  using PatternDialog::PatternDialog;

  static Definition define() {
    // The state list names the row that dd_after_input_ae_flaeche enables.
    return pattern_definition("kx-catalog-laden-radial-dialog",
                              declare::axis("achse", Message::axis, Message::measure_axis),
                              declare::number("winkel", Message::angle, Message::enter_angle),
                              {.state = {"pospkt"}});
  }

 private:
  void dd_after_input_con() override {
    if (!require_part()) return;
    // Back on its seat first: the plane for points is then read without the old distance, and the
    // last step puts the distance on again.
    placement_->teil_bgr_v_rueckverschieben();
    placement_->seat_on_cone(*con_);
    setze_pkt_ebene_vektoren();
    placement_->exemplare_verschieben();
  }

  void dd_after_input_ae_flaeche() override {
    PatternDialog::dd_after_input_ae_flaeche();
    vn_set_variable_status(pospkt_, {.enable = true});
  }

  bool pattern_is_defined() override { return achse_ && winkel_; }

  void create_pattern(Object source, const std::string& basename, Object owner,
                      std::int64_t count) override {
    // An angle of 90 degrees goes out as half of module_.pi.
    module_.modelling.create_multiple_pa_radial(source, basename, owner, count, *achse_,
                                                *winkel_ * module_.pi / 180.0);
  }

  Cell<Axis> achse_{slot("achse")};      // the axis
  Cell<double> winkel_{slot("winkel")};  // the angle between two parts, in degrees
};

}  // namespace

void register_kx_catalog_laden_radial_dialog(Module& module) {
  register_dialog<RadialDialog>(module);
}

}  // namespace catalog
