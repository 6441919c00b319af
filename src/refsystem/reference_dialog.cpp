/*
 * Holds what the reference system dialogs share: the row for the part, the reset switch with its
 * stored setting, and the replacing and deleting of a generated workplane. A new workplane is
 * recognised by comparing the current workplane before and after the creating call.
 */
#include "refsystem/reference_dialog.h"

#include "addon/placing.h"
#include "addon/variables.h"

namespace catalog {

Declaration part_variable() {
  return declare::selection("teil_bgr", Focus::part_or_assembly, Message::part_or_assembly,
                            Message::pick_part)
      .highlighted()
      .shown_as_path();
}

bool GeneratedWorkplane::renew(const std::function<void()>& create) {
  // The current workplane is read after this deletion, as deleting may itself change which one is
  // current.
  if (!loesche_letzte()) return false;
  // Success says too little: a called dialog reports it even after its own command has failed.
  const std::optional<Object> before = module_.inquiries.vn_inq_curr_wp();
  call_action(module_, create);
  const std::optional<Object> after = module_.inquiries.vn_inq_curr_wp();
  // Example: A is current and create makes B current, so B is held. If A is still current, nothing
  // is held, and A, which is not the dialog's own, cannot be deleted later.
  if (after != before) ae_gen_ = after;
  // True even if nothing was created; callers learn that from get().
  return true;
}

bool GeneratedWorkplane::loesche_letzte() {
  // A failed deletion keeps the object, so that a later call can try again. With nothing held the
  // answer is true.
  if (ae_gen_ && call_action(module_, [&] { module_.modelling.delete_3d(*ae_gen_); }).success)
    ae_gen_.reset();
  return !ae_gen_;
}

Declaration ReferenceDialog::reset_variable() {
  return declare::boolean("rueck", Message::reset)
      .after_input(&ReferenceDialog::dd_after_input_rueck);
}

void ReferenceDialog::initialize() {
  rueck_.set(static_cast<bool>(module_.get(variable::kx_catalog_pnull_ruecksetzen)));
}

// Remembered at once, so on purpose also after a cancel.
void ReferenceDialog::dd_after_input_rueck() {
  module_.set(variable::kx_catalog_pnull_ruecksetzen, *rueck_);
}

Value ReferenceDialog::set_reference_system(Object workplane, bool recursive) {
  return call_action(
             [&] { module_.references.kx_pnull_ref_ae(*teil_bgr_, workplane, *rueck_, recursive); })
      .result;
}

}  // namespace catalog
