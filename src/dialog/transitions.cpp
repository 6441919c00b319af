/*
 * Ties the moves of a dialog's state machine to calls that keep its panel up to date. `store` puts
 * one callback for each move into the host's table, and the callback leads to `run`, which picks
 * the panel calls for that move. Each callback shares ownership of the object, so the object and
 * its definition live as long as the host keeps an entry. Changes to a variable pass through
 * `update`, which refreshes the variable's own row and those that depend on it. The object holds
 * no state of a run, and its methods are all const.
 */
#include "dialog/transitions.h"

#include "dialog/panel.h"
#include "host/action_loop.h"
#include "host/error.h"

namespace catalog {
namespace {

// A selection without a row still has an input that the host must be told is over.
bool is_known_to_panel(const Variable& variable) {
  // So a selection without a row counts, while a length without one does not, and a decoration
  // never does.
  return !variable.is_decoration() && (variable.has_row || variable.is_subaction());
}

bool has_typed_indicator(const Variable& variable) {
  return variable.has_indicator && !variable.is_subaction();
}

}  // namespace

// `dialog_` is read from the member, as the parameter has been moved from by then. This relies on
// `definition_` being declared before `dialog_`.
Transitions::Transitions(Module& module, std::shared_ptr<const Definition> definition)
    : module_(module),
      panels_(module.panels),
      definition_(std::move(definition)),
      dialog_(definition_->symbol()) {}

void Transitions::store() const {
  const bool panel = definition_->has_panel();
  store(DialogMove::entry);
  store(DialogMove::exit);
  if (panel) store(DialogMove::deferred_end);
  store(DialogMove::interrupt);
  store(DialogMove::resume);
  // A dialog without a panel ends here with five moves. The dispatch moves are stored for the
  // host's table alone: `run` does nothing for them.
  if (!panel) return store(DialogMove::dispatch_to_end);

  store(DialogMove::init);
  if (definition_->must_check) store(DialogMove::complete_button_focus);
  store(DialogMove::dispatch);
  store(DialogMove::dispatch_error);

  for (const Variable& variable : definition_->variables) {
    if (variable.is_decoration()) continue;
    store(variable, VariableMove::enter);
    // A push has no value to accept or reject, so entering is its only move. A switch gets on and
    // off in place of done. A length with an indicator, for example, gets enter, indicator, done,
    // not_ok and cancelled.
    if (variable.kind == Kind::push) continue;
    if (has_typed_indicator(variable)) store(variable, VariableMove::indicator);
    if (variable.is_switch()) {
      store(variable, VariableMove::on);
      store(variable, VariableMove::off);
    } else {
      store(variable, VariableMove::done);
    }
    store(variable, VariableMove::not_ok);
    store(variable, VariableMove::cancelled);
  }
}

void Transitions::store(DialogMove move) const {
  module_.framework.set_transition(transition_key(*definition_, move),
                                   [self = shared_from_this(), move] { self->run(move); });
}

// The callback keeps a reference to an element of the definition's variables. It stays valid
// because `self` holds the definition, which is const, so the vector cannot move its elements.
void Transitions::store(const Variable& variable, VariableMove move) const {
  module_.framework.set_transition(
      transition_key(*definition_, variable, move),
      [self = shared_from_this(), &variable, move] { self->run(variable, move); });
}

void Transitions::install() const { panels_.create_dialog_ui(panel_layout(module_, *definition_)); }

void Transitions::run(DialogMove move) const {
  switch (move) {
    case DialogMove::entry:
      if (!definition_->has_panel()) return panels_.map_and_set_active_dialog();
      return panels_.enter_dialog_ui(dialog_, [this] { install(); });
    case DialogMove::exit: return definition_->has_panel() ? exit() : panels_.reset_active_dialog();
    case DialogMove::deferred_end:
      for (const Variable& variable : definition_->variables) {
        if (!is_known_to_panel(variable)) continue;
        // For a selection without a row the refresh is the default one, so the flag for the
        // deferred termination is all that is added.
        Refresh refresh = full_refresh(variable);
        refresh.deferred_termination = true;
        panels_.update_variable_ui(dialog_, variable.name, refresh);
      }
      return;
    case DialogMove::interrupt:
      return panels_.deactivate_dialog_ui(dialog_, definition_->interrupts);
    case DialogMove::resume: return panels_.reactivate_dialog_ui(dialog_, definition_->interrupts);
    case DialogMove::init:
      for (const Variable& variable : definition_->variables) {
        // Stricter than the test at exit: a selection without a row has nothing to fill in when
        // the panel opens.
        if (variable.is_decoration() || !variable.has_row) continue;
        panels_.update_variable_ui(dialog_, variable.name, full_refresh(variable));
      }
      receive_title();
      if (panels_.show_ui_on_request_p()) panels_.show_shell_menu_box(definition_->panel_name());
      return;
    case DialogMove::complete_button_focus: return panels_.update_complete_button_focus(dialog_);
    default: return;
  }
}

void Transitions::run(const Variable& variable, VariableMove move) const {
  switch (move) {
    case VariableMove::enter: return enter(variable);
    case VariableMove::indicator:
      update(variable);
      return panels_.update_variable_indicator_ui(dialog_, variable.name);
    case VariableMove::on:
    case VariableMove::off: return switched(variable);
    case VariableMove::done:
    case VariableMove::not_ok:
      // An accepted and a rejected input end the same way, except that only an accepted one can
      // bring a new title.
      if (variable.has_row) panels_.reset_variable_ui(dialog_, variable.name, false);
      update(variable);
      if (move == VariableMove::done) receive_title();
      return;
    case VariableMove::cancelled: return panels_.cancel_variable_ui(dialog_, variable.name);
    default: return;
  }
}

// A member of a group is entered together with its neighbours. A boolean outside a group needs
// nothing here, since its on and off moves do the work.
void Transitions::enter(const Variable& variable) const {
  if (const Names& group = definition_->group_of(variable); !group.empty()) {
    return enter_exclusively(variable, group);
  }
  if (variable.kind == Kind::boolean) return;

  // Work that was done before the row is entered may have changed the rows that depend on it.
  const bool push = variable.kind == Kind::push;
  if (!push && (variable.before_input || has_typed_indicator(variable))) update(variable);
  panels_.enter_variable_ui(dialog_, variable.name);
  if (push) {
    // No done move will follow for a push, so the title and the dependent rows are brought up to
    // date here.
    receive_title();
    update(variable);
  }
}

// Resets the group's other rows before entering this one. With a, b and c in a group, all with
// rows, entering b resets a and c and then enters b. The row's own value is refreshed first, but
// only while no further input is waiting.
void Transitions::enter_exclusively(const Variable& variable, const Names& group) const {
  if (variable.has_row && module_.loop.input_buffer_is_empty_p()) {
    panels_.update_variable_ui(dialog_, variable.name, {});
  }
  for (const std::string& name : group) {
    const Variable& other = definition_->variable(name);
    // Compared by address, so `variable` must be the definition's own element and not a copy of
    // it.
    if (&other == &variable || !other.has_row) continue;
    panels_.reset_variable_ui(dialog_, name, false);
    if (other.has_indicator) panels_.update_variable_indicator_ui(dialog_, name);
  }
  if (variable.has_row) panels_.enter_variable_ui(dialog_, variable.name);
}

void Transitions::switched(const Variable& variable) const {
  if (variable.has_row) {
    const Names& group = definition_->group_of(variable);
    // Switching one member can change the others, so the whole group has its values refreshed; a
    // variable on its own is treated as a group of one. Either branch yields a temporary list,
    // which the loop keeps alive.
    for (const std::string& name : group.empty() ? Names{variable.name} : group) {
      panels_.update_variable_ui(dialog_, name, {});
    }
  }
  update(variable);
}

void Transitions::exit() const {
  for (const Variable& variable : definition_->variables) {
    if (!is_known_to_panel(variable)) continue;
    // During the dialog a reset passes false here. At the end it passes the sensitivity, which for
    // a row is set if the definition uses the enable aspect.
    panels_.reset_variable_ui(dialog_, variable.name, full_refresh(variable).sensitivity);
  }
  if (definition_->aspects.title) panels_.reset_variable_titles(dialog_);
  if (definition_->changes_title)
    panels_.change_dialog_title(dialog_, definition_->title.in(module_));
  panels_.exit_dialog_ui(dialog_);
}

// The accepted names are gathered along the way for the error text. If only A and B have
// dependents, the keyword :C gives "VARIABLE-KEYWORD is :C, not one of :A :B".
void Transitions::update_dependent_variables(const Value& keyword) const {
  std::string accepted;
  for (const Variable& variable : definition_->variables) {
    if (variable.is_decoration() || !variable.has_dependents()) continue;
    if (keyword.is_keyword(variable.name)) return update(variable);
    accepted += " :" + variable.name;
  }
  const std::string given = keyword.keyword() ? ":" + keyword.keyword()->name : "no keyword";
  throw Error("VARIABLE-KEYWORD is " + given + ", not one of" + accepted);
}

// Goes through the rows in the order of the definition and refreshes each at most once. The widest
// list wins: a row named in both `full` and `value` gets the full refresh only. A name that
// matches no variable is passed over.
void Transitions::update(const Variable& changed) const {
  const Dependents& dependents = changed.dependents;
  for (const Variable& row : definition_->variables) {
    if ((&row == &changed && is_known_to_panel(row)) || contains(dependents.full, row.name)) {
      panels_.update_variable_ui(dialog_, row.name, full_refresh(row));
    } else if (contains(dependents.value, row.name)) {
      panels_.update_variable_ui(dialog_, row.name, {});
    } else if (contains(dependents.state, row.name)) {
      Refresh refresh = full_refresh(row);
      // The state is everything in a full refresh but the value.
      refresh.value = false;
      panels_.update_variable_ui(dialog_, row.name, refresh);
    }
  }
}

void Transitions::receive_title() const {
  if (definition_->changes_title)
    panels_.receive_dialog_title(dialog_, definition_->title_symbol());
}

// Asks only for the aspects that the definition uses. Switches and pushes never have their
// optional state refreshed, and a variable without a row gets the default refresh.
Refresh Transitions::full_refresh(const Variable& row) const {
  if (!row.has_row) return {};
  const RowAspects& aspects = definition_->aspects;
  return {.sensitivity = aspects.enable,
          .optional = aspects.optional && !row.is_switch() && row.kind != Kind::push,
          .title = aspects.title,
          .visibility = row.can_hide};
}

}  // namespace catalog
