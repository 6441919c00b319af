// The start and the end of a run.

#include "dialog/dialog.h"

#include <algorithm>
#include <utility>

#include "host/action_loop.h"
#include "host/dialog_framework.h"
#include "host/system.h"

namespace catalog {
namespace {

VariableState state_of(const Slot& slot) {
  return {slot.variable.name, static_cast<bool>(slot.value), slot.optional, slot.enabled,
          slot.visible};
}

}  // namespace

Dialog::Dialog(Module& module, std::shared_ptr<const Definition> definition)
    : module_(module), definition_(std::move(definition)), symbol_(definition_->symbol()) {
  // Cells and the pending-input pointer hold addresses of slots, so the list is filled here and
  // must not grow later.
  for (const Variable& variable : definition_->variables) {
    if (variable.is_decoration()) continue;
    slots_.emplace_back(variable);
    variable_keywords_.push_back({variable.name});
  }
}

Slot& Dialog::slot(std::string_view name) {
  // An unknown name throws here. The name must not be a decoration's, since those get no slot.
  const Variable& variable = definition_->variable(name);
  return *std::ranges::find(slots_, &variable, [](const Slot& slot) { return &slot.variable; });
}

void Dialog::initialize_dialog() {
  if (definition_->has_panel()) module_.agent.initialize_dialog_tracking();
  initialize();
  if (definition_->changes_help_anchor) set_help_anchor(definition_->help_anchor);

  const RowAspects& aspects = definition_->aspects;
  for (Slot& slot : slots_) {
    const Variable& variable = slot.variable;
    if (variable.has_indicator) set_indicator(slot, variable.starts_on);
    slot.optional = variable.starts_optional;
    highlight(slot);
    // Carries just the aspects that the definition says can change; the others stay unset.
    RowStatus status;
    if (aspects.enable) status.enable = slot.enabled;
    if (aspects.optional) status.optional = slot.optional;
    if (aspects.title) status.title = variable.title.in(module_);
    if (variable.can_hide) status.visible = slot.visible;
    send(slot, status, true);
  }
  start();
}

bool Dialog::do_it() {
  // A run whose prerequisite failed ends here without ok() or clean_up().
  if (!precondition_ok_) return true;
  // OK can arrive while a subaction still holds an input, which is taken first so that the checks
  // below see it. The exchange clears the pointer, so the same input is not taken twice.
  if (Slot* pending = std::exchange(subaction_flag_, nullptr)) {
    dd_extract(*pending);
    // The work that follows this input may have cancelled the dialog.
    if (!module_.loop.positive_terminate()) {
      cancel_it();
      return true;
    }
  }
  // A calling program cannot supply what is missing, so its run ends as it is.
  if (definition_->must_check && !must_variable_check(MustCheck::before_ok)) {
    return module_.loop.vn_call_action_active_p();
  }

  release_feedback();
  // The result is set before finish(), so ok() still works with what clean_up() may release.
  module_.loop.set_action_result(ok());
  finish(Ending::ok);
  // A callback that answers with this keyword keeps the dialog open, although ok() and clean_up()
  // have already run.
  return !check_dialog_callbacks("pers::after-ok-action").is_keyword("defer-dialog-termination");
}

void Dialog::cancel_it() {
  if (!precondition_ok_) return;
  release_feedback();
  module_.loop.set_action_result(cancel());
  finish(Ending::cancel);
}

// Unlike the other two endings this sets no action result, and its callback runs after the
// clean-up.
void Dialog::exception() {
  if (!precondition_ok_) return;
  release_feedback();
  finish(Ending::exception);
  check_dialog_callbacks("pers::exception");
}

void Dialog::defer_termination() {
  module_.loop.clear_termination();
  block_dialog_callback_p_ = true;
  check_dialog_callbacks("pers::after-ok-action-defer-termination");
  // OK has already removed the feedback and the highlights, so a dialog that stays open needs them
  // drawn again.
  for (Slot& slot : slots_) {
    draw_feedback(slot);
    highlight(slot);
  }
}

void Dialog::release_feedback() {
  for (Slot& slot : slots_) {
    // The exchange empties the slot, so a second release does not undraw the same feedback.
    if (const auto feedback = std::exchange(slot.feedback, {})) module_.graphics.undraw(*feedback);
  }
  module_.highlights.hilite_clear_all();
}

void Dialog::finish(Ending ending) {
  clean_up(ending);
  module_.graphics.clear_dialog_polestars();
}

bool Dialog::must_variable_check(MustCheck kind) {
  // A true precondition skips the search for missing input, but the callbacks below can still
  // refuse.
  if (!ok_precondition()) {
    // With no callback registered for the variable entered last, this kind answers no without
    // looking at the inputs.
    if (kind == MustCheck::silent_next_variable &&
        !module_.framework.dialog_callbacks_exist_p(symbol_, last_entered_variable_)) {
      return false;
    }
    // Reading the flag also resets it, so it suppresses one silent check and the next one runs
    // normally.
    if (kind == MustCheck::silent && std::exchange(block_dialog_callback_p_, false)) return false;
    if (const Refusal refusal = missing_input()) {
      if (kind == MustCheck::before_ok) module_.displays.vn_display_error(*refusal);
      return false;
    }
  }
  const bool before_ok = kind == MustCheck::before_ok;
  return static_cast<bool>(
      check_dialog_callbacks(before_ok ? "pers::before-ok-action" : last_entered_variable_));
}

// The first refusal wins: the dialog's own reason, then the must variables, then the exclusion
// groups in their order.
Refusal Dialog::missing_input() {
  if (Refusal own = ok_refusal()) return own;

  std::vector<VariableState> musts;
  for (const Slot& slot : slots_) {
    if (slot.variable.must) musts.push_back(state_of(slot));
  }
  if (Refusal missing = module_.framework.check_must_variables(symbol_, musts)) return missing;

  for (const Names& group : definition_->mutual_exclusion) {
    std::vector<VariableState> members;
    for (const std::string& name : group) members.push_back(state_of(slot(name)));
    if (Refusal clash = module_.framework.check_must_exclusions(symbol_, members)) return clash;
  }
  return {};
}

Value Dialog::check_dialog_callbacks(const std::string& kind) {
  // True counts as consent, so a dialog without a panel or a callback is not held up.
  if (!definition_->has_panel() || !module_.framework.dialog_callbacks_exist_p(symbol_, kind))
    return true;
  // Names and values alternate. If "length" holds 5, "apply" is a push button and "width" is
  // empty, the list is length, 5, width and an empty value.
  List values;
  for (const Slot& slot : slots_) {
    if (slot.variable.kind == Kind::push) continue;
    values.emplace_back(Keyword{slot.variable.name});
    values.push_back(slot.value);
  }
  return module_.framework.call_dialog_callbacks(symbol_, kind, values);
}

}  // namespace catalog
