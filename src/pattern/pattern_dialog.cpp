#include "pattern/pattern_dialog.h"

#include <new>

#include "core/settings.h"

namespace catalog {

Definition PatternDialog::pattern_definition(std::string name, Declaration geometry,
                                             Declaration step, Dependents after_plane) {
  const std::vector<Variable> seats{
      seat_selection("ka", Focus::circular_edge, Message::edges, Message::pick_edges)
          .optional()
          .disabled()
          .after_input(&PatternDialog::dd_after_input_ka)
          .refreshes({.value = {"abst"}}),
      seat_selection("con", Focus::cone, Message::cones, Message::pick_cone)
          .optional()
          .disabled()
          .after_input(&PatternDialog::dd_after_input_con)
          .refreshes({.value = {"abst"}}),
      plane_variable().refreshes(std::move(after_plane)),
      point_variable(),
      positioning_variable(),
  };
  const std::vector<Variable> pattern{
      declare::subtitle("t7", Message::heading_pattern),
      geometry.must().disabled(),
      step.must().disabled(),
      declare::count("anzahl", Message::count, Message::enter_count).must().disabled(),
  };
  return placing_definition(std::move(name), seats, {"ka", "con", "ae_flaeche", "positioning"},
                            pattern);
}

void PatternDialog::dd_after_input_ka() {
  if (!require_part()) return;
  placement_->teil_bgr_v_rueckverschieben();
  placement_->seat_on_edge(*ka_);
  setze_pkt_ebene_vektoren();
  placement_->exemplare_verschieben();
}

// The part takes its distance along; only one that was loaded afresh has yet to get it.
void PatternDialog::dd_after_input_pospkt() {
  if (!require_part()) return;
  placement_->seat_on_point(*pospkt_);
  placement_->exemplare_verschieben();
}

bool PatternDialog::ok_precondition() { return placement_ && pattern_is_defined() && anzahl_; }

// After a failed pattern the one part is still integrated. Every part of the pattern records the
// situation that the part was seated by, as a single part does, so that a later replacement or
// placing again seats it alike.
Value PatternDialog::ok() {
  mark_modified();
  remember_owner();
  const Object source = placement_->teil_bgr_v();
  const Checkpoint unpatterned = module_.modelling.vn_set_model_checkpoint();
  const auto integrate = [&] {
    std::vector<Object> integrated;
    if (!call_action([&] { integrated = placement_->integrate(); }).success) return;
    placement_->record_situation(integrated);
    placement_.reset();
  };
  try {
    call_action([&] {
      create_pattern(source, module_.inquiries.vn_inq_obj_basename(source), placement_->teil_bgr(),
                     *anzahl_);
    });
    integrate();
  } catch (const std::bad_alloc&) {
    // Copies that the memory held but whose integration it did not are taken back with the
    // pattern, which gives their memory back for the one part. The host shows why it failed.
    module_.modelling.vn_return_to_model_checkpoint(unpatterned);
    integrate();
    throw;
  }
  return kx_catalog_set_persist_data_last_part(module_);
}

void PatternDialog::restore_part_and_windows() {
  start_state_.restore_part();
  module_.windows.kx_catpos_restore_all_window_placements();
}

}  // namespace catalog
