/*
 * Runs a dialog that seats a loaded part and copies of it, then integrates them in the model. A
 * typical input handler checks that there is a part, gives up the previous way of seating, seats
 * through placement_ and brings the dependent rows up to date. holes_ accompanies placement_ and
 * knows whether the part lies on a hole pattern, which decides whether the pattern rows show. The
 * button for the next instance integrates what is there and adopts a fresh copy, so the cycle
 * starts again.
 */
#include "load/load_dialog.h"

#include "addon/variables.h"
#include "core/settings.h"
#include "dialog/registration.h"
#include "host/system.h"
#include "load/hole_pattern_seat.h"
#include "placement/placing_dialog.h"

namespace catalog {
namespace {

const Names pattern_rows{"umkehren-lb", "wechseln-lb", "alternative-lb"};

class LadenDialog : public PlacingDialog {
 public:
  using PlacingDialog::PlacingDialog;
  static Definition define();

 private:
  void start() override {
    PlacingDialog::start();
    show_hide_lb_dialog_vars();
  }

  // teile_integrieren() uses placement_ unchecked, so OK depends on this test.
  bool ok_precondition() override { return placement_.has_value(); }

  Value ok() override {
    mark_modified();
    teile_integrieren();
    return kx_catalog_set_persist_data_last_part(module_);
  }

  void prepare_part() override {
    // A new seat for the new part, so the alternative starts at the first again.
    // show_alternative() dereferences holes_ and has to come after this.
    holes_.emplace(module_, *placement_);
    show_alternative();
    leave_hole_pattern();
    PlacingDialog::prepare_part();
  }

  void forget_part() override {
    // holes_ keeps a reference to the placement, so it goes before the base class forgets the
    // part.
    holes_.reset();
    vn_set_variable_status(not_last_, {.enable = false});
    for (const char* name : {"flaechen-lb", "umkehren-lb", "wechseln-lb", "not_last"})
      forget(slot(name));
    PlacingDialog::forget_part();
  }

  // Edges and cones

  void dd_after_input_ka() {
    if (!require_part()) return;
    teile_durch_kantenliste(*ka_);
    set_value(flaechen_lb_, {});
  }

  // Seats the part on the first edge and a copy on each of the others.
  void teile_durch_kantenliste(std::span<const Object> edges) {
    // `edges` must not be empty, since front() is taken unchecked; pattern_face_act() tests for
    // that. For edges a, b and c the part goes on a and copies go on b and c. The copies of an
    // earlier input are removed first, or they would stay beside the new ones.
    placement_->teil_bgr_v_rueckverschieben();
    loesche_vorige_ex();
    placement_->seat_on_edge(edges.front());
    placement_->kopien_erzeugen(edges.subspan(1));
    setze_pkt_ebene_vektoren();
    placement_->exemplare_verschieben();
    leave_hole_pattern();
  }

  void dd_after_input_con() {
    if (!require_part()) return;
    const std::vector<Object> cones = *con_;
    loesche_vorige_ex();
    leave_hole_pattern();
    // When seat_on_cone() returns false no copies are made, but the steps after it still run.
    if (placement_->seat_on_cone(cones.front()))
      placement_->kopien_erzeugen_koni(std::span(cones).subspan(1));
    setze_pkt_ebene_vektoren();
    placement_->teil_bgr_v_rueckverschieben();
    placement_->exemplare_verschieben();
    set_value(flaechen_lb_, {});
  }

  void loesche_vorige_ex() {
    // The button that deletes the last point goes off together with the earlier copies; a new
    // point turns it on again.
    placement_->loesche_vorige_ex();
    vn_set_variable_status(not_last_, {.enable = false});
  }

  // Points

  void dd_after_input_ae_flaeche() override {
    leave_hole_pattern();
    forget(ka_);
    forget(con_);
    PlacingDialog::dd_after_input_ae_flaeche();
  }

  void dd_after_input_pospkt() override {
    if (!require_part()) return;
    leave_hole_pattern();
    // Points add up: unlike edges or cones, a new one does not remove the earlier instances.
    placement_->add_point(*pospkt_);
    vn_set_variable_status(not_last_, {.enable = true});
    set_value(flaechen_lb_, {});
  }

  void delete_last() {
    if (require_part() && !placement_->delete_last()) forget(pospkt_);
  }

  // Hole patterns

  void dd_after_input_pattern_face() { pattern_face_act(pattern_face_, false); }
  void dd_after_input_zvx_pattern_face() { pattern_face_act(zvx_pattern_face_, true); }

  void pattern_face_act(Cell<FacePick>& pick, bool feature_only) {
    if (!require_part()) return forget(pick);
    loesche_vorige_ex();
    // identify() sets the target's pattern that the tests below ask about, so it comes before
    // them.
    const std::vector<Object> faces = holes_->identify(*pick, feature_only);

    // Three outcomes: a pattern missing on either side falls back to circular edges, two that do
    // not fit drop the pick, and two that fit are laid on each other.
    if (!holes_->has_both_patterns()) {
      const std::vector<Object> edges = holes_->circular_edges(*pick);
      if (edges.empty()) {
        module_.show_error(Message::no_circular_edges);
      } else {
        teile_durch_kantenliste(edges);
        // The user picked a pattern for the part's own to be laid on, and would not see that it
        // was not. In plain English, as the add-on's message vector has no text for it.
        if (holes_->part_has_pattern()) {
          module_.displays.display(
              "The pick gives no hole pattern, so the part is seated on the rim of each hole, not "
              "by its own pattern.");
        }
      }
    } else if (!holes_->patterns_fit()) {
      module_.show_error(Message::patterns_do_not_fit);
      forget(pick);
    } else {
      const PatternMatch used = holes_->place_first(*pick, *umkehren_lb_);
      // place_first() may have turned the part over: asked for false, it can return true. The
      // switches take what was used, so the next change starts from there.
      umkehren_lb_.set(used.reversed);
      wechseln_lb_.set(used.exchanged);
    }
    show_hide_lb_dialog_vars();
    set_value(flaechen_lb_, faces);
  }

  void pos_part_lb() {
    // Serves both switches and the change of alternative; place_again() does nothing unless the
    // part is placed by its pattern.
    if (holes_) holes_->place_again(*umkehren_lb_, *wechseln_lb_);
  }

  void naechste_lb_alternative() {
    if (!holes_ || !holes_->next_alternative()) return;
    // The index has already moved, so the title and the placing both use the new alternative: from
    // the first of three, the title counts 2.
    show_alternative();
    pos_part_lb();
  }

  void show_alternative() {
    const std::string title = module_.text(
        Message::alternative_of,
        {std::to_string(holes_->alternative_number()), std::to_string(holes_->alternatives())});
    vn_set_variable_status(slot("alternative-lb"), {.title = title});
  }

  void leave_hole_pattern() {
    // Also runs when there is no part, hence the test.
    if (holes_) holes_->leave();
    show_hide_lb_dialog_vars();
  }

  void show_hide_lb_dialog_vars() {
    const bool visible = holes_ && holes_->placed();
    for (const std::string& name : pattern_rows) {
      vn_set_variable_status(slot(name), {.visible = visible});
      value_to_gui(slot(name));
    }
  }

  // Integration

  std::vector<Object> teile_integrieren() {
    remember_owner();
    // The situation is recorded while the placement still exists. holes_ is reset before
    // placement_, which it refers to. Callers must take what they need from the placement
    // beforehand, as it is gone on return.
    placement_->record_situation();
    std::vector<Object> integrated = placement_->integrate();
    holes_.reset();
    placement_.reset();
    return integrated;
  }

  // Keeps what has been placed, also against a later cancel, and starts on a new instance.
  void do_next_part() {
    if (!require_part()) return;
    for (const char* name : {"ka", "con", "pattern-face", "zvx-pattern-face"}) forget(slot(name));

    Inquiries& model = module_.inquiries;
    // This and the prefix are read now, because teile_integrieren() destroys the placement.
    const int einbau = placement_->einbau_aktuell();
    const std::string prefix = model.vn_inq_obj_basename(placement_->teil_bgr_v());
    // The first integrated object becomes the source of the copy; front() needs the list to have
    // one.
    const Object source = teile_integrieren().front();
    // Taken after the integration, so a return to it keeps the placed parts.
    load_checkpoint_ = module_.modelling.vn_set_model_checkpoint();
    kx_catalog_set_persist_data_last_part(module_);

    const std::string name =
        model.vn_gen_obj_basename(model.sel_item_type(source), *besitzer_, prefix);
    const Value copy = call_action([&] {
                         return module_.modelling.create_multiple_pa(source, name, *besitzer_);
                       }).result;
    module_.set(variable::kx_catalog_part_to_pos, copy);
    // copy.object() is empty unless the result is an object. The new part takes over the einbau of
    // the old one.
    adopt(kx_catalog_laden_nach_auswahl(module_, copy.object(), einbau, besitzer_.get(), {}),
          einbau);
  }

  // Refers to the object in placement_, so it must not outlive it. prepare_part() makes it;
  // forget_part() and teile_integrieren() drop it.
  std::optional<HolePatternSeat> holes_;

  Cell<std::vector<Object>> ka_{slot("ka")};    // circular edges
  Cell<std::vector<Object>> con_{slot("con")};  // cones
  Cell<FacePick> pattern_face_{slot("pattern-face")};
  Cell<FacePick> zvx_pattern_face_{slot("zvx-pattern-face")};   // a hole of a feature pattern
  Cell<std::vector<Object>> flaechen_lb_{slot("flaechen-lb")};  // the faces of the target pattern
  Cell<bool> umkehren_lb_{slot("umkehren-lb")};                 // turn the part over
  Cell<bool> wechseln_lb_{slot("wechseln-lb")};                 // use the other end of the holes
  Slot& not_last_ = slot("not_last");
};

// The rows that follow each input differ from one way of seating to the next, on purpose.
Definition LadenDialog::define() {
  using namespace declare;
  // `other` is the sibling pick, so a pick in one row refreshes the other. The handler can change
  // both the values and the visibility of the two switches, but of alternative-lb only the
  // visibility.
  const auto pattern_pick = [](const char* name, Focus focus, Message title, Message prompt,
                               const char* other) {
    return seat_selection(name, focus, title, prompt)
        .with_position()
        .refreshes(
            {.full = {"umkehren-lb", "wechseln-lb"},
             .value = {"ka", "con", other, "flaechen-lb", "ae_flaeche", "positioning", "abst"},
             .state = {"alternative-lb", "not_last", "z30", "z45", "z180", "y180"}});
  };
  const Names methods{"ka", "con", "ae_flaeche", "pattern-face", "zvx-pattern-face", "positioning"};

  // ka and con take several picks, one for each instance, while a pattern pick is single.
  // flaechen-lb has no row and holds the faces that the handlers put there.
  const std::vector<Variable> seats{
      seat_selection("ka", Focus::circular_edge, Message::edges, Message::pick_edges)
          .several()
          .optional()
          .disabled()
          .after_input(&LadenDialog::dd_after_input_ka)
          .refreshes({.value = {"flaechen-lb", "abst"},
                      .state = {"umkehren-lb", "wechseln-lb", "alternative-lb", "not_last", "z30",
                                "z45", "z180", "y180"}}),
      seat_selection("con", Focus::cone, Message::cones, Message::pick_cones)
          .several()
          .optional()
          .disabled()
          .after_input(&LadenDialog::dd_after_input_con)
          .refreshes({.value = {"flaechen-lb", "abst"},
                      .state = {"umkehren-lb", "wechseln-lb", "alternative-lb", "not_last"}}),
      pattern_pick("pattern-face", Focus::face, Message::pattern_face, Message::pick_pattern_face,
                   "zvx-pattern-face")
          .typed(ValueType::face)
          .after_input(&LadenDialog::dd_after_input_pattern_face),
      pattern_pick("zvx-pattern-face", Focus::cylinder, Message::feature_pattern,
                   Message::pick_feature_pattern, "pattern-face")
          .after_input(&LadenDialog::dd_after_input_zvx_pattern_face),
      selection("flaechen-lb", Focus::face, "Flaechen-Lb", {})
          .typed(ValueType::face)
          .without_row(true)
          .several()
          .highlighted()
          .optional(),
      boolean("umkehren-lb", Message::reverse)
          .grouped()
          .can_hide()
          .after_input(&LadenDialog::pos_part_lb)
          .refreshes({.value = {"wechseln-lb"}}),
      boolean("wechseln-lb", Message::exchange)
          .ends_line()
          .can_hide()
          .after_input(&LadenDialog::pos_part_lb)
          .refreshes({.value = {"umkehren-lb"}}),
      push("alternative-lb", {Message::alternative_of, {"1", "1"}},
           &LadenDialog::naechste_lb_alternative)
          .can_hide()
          .refreshes({.value = {"umkehren-lb", "wechseln-lb"}}),
      plane_variable().refreshes(
          {.value = {"ka", "con", "pattern-face", "zvx-pattern-face", "positioning"},
           .state = pattern_rows}),
      point_variable().refreshes({.value = {"flaechen-lb"}, .state = {"not_last"}}).then("pospkt"),
      push("not_last", Message::delete_last, &LadenDialog::delete_last)
          .disabled()
          .refreshes({.value = {"pospkt"}}),
      positioning_variable().disabled().after_input(&LadenDialog::leave_hole_pattern),
  };
  // do_next_part() clears picks and adopts another part, so the rows of all the seating methods
  // are refreshed in full.
  const std::vector<Variable> last_rows{
      separator("title-231", "Title-231"),
      push("next", Message::next_instance, &LadenDialog::do_next_part)
          .refreshes({.full = methods,
                      .state = {"alternative-lb", "pospkt", "z30", "z45", "z180", "y180", "abst",
                                "alternative"}}),
  };

  Definition definition = placing_definition("kx-catalog-laden-dialog", seats, methods, last_rows);
  // Both OK and the button for the next instance store data of the last part.
  definition.stores_persistent_data = true;
  return definition;
}

}  // namespace

void register_kx_catalog_laden_dialog(Module& module) { register_dialog<LadenDialog>(module); }

}  // namespace catalog
