/*
 * Steps one dialog through a table of numbered states, from initialization to OK or cancel. Each
 * call finds the state the host stopped in, leaves it, and goes on entering and leaving states
 * until one waits for input or none follows. Input at the top prompt goes to a dispatch state,
 * which picks a variable's input state; host-run inputs continue through an extract state and
 * counts through a check state. Control then returns to the top prompt, or to the dispatch when a
 * next variable is due. Values live in the run's slots, while a few members carry an outcome from
 * one half of a state to the next.
 */
#include "dialog/machine.h"

#include <algorithm>
#include <utility>

#include "host/dialog_framework.h"
#include "host/system.h"

namespace catalog {
namespace {

const Keyword ok_token{"ok"};
const Keyword error_token{"error"};
const Keyword defer_token{"defer-dialog-termination"};

// A count falls under number here; that it is a positive integer is tested later, in its check
// state.
Expected expected_input(Kind kind) {
  switch (kind) {
    case Kind::boolean: return Expected::on_off;
    case Kind::point: return Expected::point;
    case Kind::length: return Expected::length;
    case Kind::string: return Expected::text;
    default: return Expected::number;
  }
}

bool has_prompt(const Variable& variable) {
  return !variable.is_subaction() && variable.kind != Kind::choice && variable.kind != Kind::push;
}

std::string state_symbol(const Variable& variable) {
  return (variable.host_qualifier ? "qualifiers::" : module_package) + variable.name;
}

}  // namespace

// The references are taken from the run, so run_ must be initialized first, which its place in the
// class ensures. The states also keep pointers to the run's slots, so the slots must not be moved
// or added to afterwards.
Machine::Machine(std::unique_ptr<Dialog> run)
    : run_(std::move(run)),
      module_(run_->module_),
      loop_(module_.loop),
      definition_(run_->definition()) {
  number_states();
}

// The host records these numbers, gaps and all: it keeps one for each branch of the dispatch, and
// one between an input and the state that takes it over.
void Machine::number_states() {
  int number = 2;
  // The step is the distance from this state's number to that of the state added next.
  const auto add = [&](Stage stage, std::string symbol, int step, Slot* slot = nullptr) {
    states_.push_back({stage, slot, std::move(symbol), number});
    number += step;
  };

  add(Stage::pre_init, "pers::pre-init", 2);
  add(Stage::init, "pers::init", definition_.has_panel() ? 2 : 1);
  if (definition_.has_panel()) {
    add(Stage::top_prompt, "pers::top-prompt", 2);
    if (definition_.must_check) add(Stage::top_prompt_real, "pers::top-prompt-real", 2);
    // With a top prompt that must check and three inputs, pre-init is 2, init 4, the top prompts 6
    // and 8, and the dispatch 10. Its step of 1 + 3 puts the first input at 14.
    const auto inputs = std::ranges::count_if(
        run_->slots_, [](const Slot& slot) { return slot.variable.kind != Kind::push; });
    add(Stage::top_opt, "pers::top-opt", 1 + static_cast<int>(inputs));
  }
  for (Slot& slot : run_->slots_) {
    const Variable& variable = slot.variable;
    if (variable.kind == Kind::push) continue;
    // An input followed by an extract or check state takes a step of 2: an input at 14 has its
    // follower at 16, and the next variable starts at 17. The follower must also come directly
    // after its input in the table, because leave can move on by position.
    const bool checked = variable.kind == Kind::count;
    add(Stage::input, state_symbol(variable), variable.is_subaction() || checked ? 2 : 1, &slot);
    if (variable.is_subaction()) add(Stage::extract, "pers::extract-" + variable.name, 1, &slot);
    if (checked) add(Stage::check, "pers::check-" + variable.name, 1, &slot);
  }
  add(Stage::exception, "frame2::exception", 1);
  add(Stage::end, "frame2::end", 1);
}

// The result of the search is dereferenced unchecked, so callers may ask only for states that the
// table holds. A dialog without a panel, for instance, has no top prompt.
Machine::Next Machine::state(Stage stage, const Slot* slot) const {
  return &*std::ranges::find_if(
      states_, [&](const State& state) { return state.stage == stage && state.slot == slot; });
}

// Whether this is the state in which the dialog waits for a keyword.
bool Machine::waits(const State& state) const {
  return state.stage == (definition_.must_check ? Stage::top_prompt_real : Stage::top_prompt);
}

// A current state whose number is not in the table leaves next null, and control goes straight
// back to the host. A run without pre-init counts its precondition as met from the start.
void Machine::operator()(Call call) {
  Next next = nullptr;
  if (call == Call::start) {
    loop_.clear_transient_fields();
    run_->precondition_ok_ = !definition_.pre_init;
    next = state(definition_.pre_init ? Stage::pre_init : Stage::init);
  } else if (call == Call::exception) {
    next = state(Stage::exception);
  } else if (const auto current = std::ranges::find(states_, loop_.current_state(), &State::number);
             current != states_.end()) {
    next = leave(*current);
  }
  while (next && enter(*next)) next = leave(*next);
}

// False when the state waits for input.
bool Machine::enter(const State& state) {
  loop_.init_state_form(state.symbol, state.number);
  if (waits(state)) {
    module_.agent.top_prompt_entered(run_->symbol_);
    return loop_.handle_state_form(Prompt{loop_.get_top_prompt_default_text()});
  }

  // What a case leaves here goes to the host and is read back through last_state_input by the
  // leave half or the next state.
  Value result;
  switch (state.stage) {
    case Stage::pre_init:
      run_->precondition_ok_ = run_->prerequisite();
      if (run_->precondition_ok_) result = ok_token;
      break;
    case Stage::init: run_->initialize_dialog(); break;
    case Stage::top_prompt:
    case Stage::top_prompt_real: break;
    case Stage::top_opt: result = check_state_input(); break;
    case Stage::input: return enter_input(*state.slot);
    case Stage::extract: {
      run_->subaction_flag_ = nullptr;
      if (state.slot->variable.with_position) module_.graphics.end_3d_operation();
      // A next variable is entered even when it is disabled; leaving it again is no error.
      const Value exit = module_.subactions.last_transf_result().exit_input;
      // A disabled slot keeps this first token. If no keyword ended the input it is
      // top_prompt_input, which the dispatch answers by returning to the top prompt.
      Dialog::Extracted extracted{exit ? exit : top_prompt_input};
      if (exit ? state.slot->enabled : run_->variable_enabled_p(*state.slot)) {
        extracted = run_->dd_extract(*state.slot);
      }
      // Kept for leave_extract, because a token that names another variable does not tell whether
      // the picks were accepted.
      extract_accepted_ = extracted.accepted;
      result = extracted.token;
      break;
    }
    case Stage::check: {
      // The number is saved now because the ok or error token takes its place as the last state
      // input.
      checked_value_ = loop_.last_state_input();
      const Refusal refusal = module_.framework.check_positive_integer(checked_value_);
      if (refusal) module_.displays.vn_display_error(*refusal);
      // A bad number is reported alone, since the enabled test, which can show its own error, is
      // then skipped.
      result = !refusal && run_->variable_enabled_p(*state.slot) ? ok_token : error_token;
      break;
    }
    case Stage::exception: run_->exception(); break;
    case Stage::end:
      loop_.end_catch_operation_flyby();
      if (!loop_.positive_terminate()) {
        // Cancelling yields no token, so only an OK whose do_it returns false can defer the end.
        run_->cancel_it();
      } else if (!run_->do_it()) {
        result = defer_token;
      }
      break;
  }
  loop_.handle_state_form(std::move(result));
  return true;
}

bool Machine::enter_input(Slot& slot) {
  const Variable& variable = slot.variable;
  if (variable.kind == Kind::point || variable.with_position) module_.graphics.start_3d_operation();
  if (has_prompt(variable)) {
    return loop_.handle_state_form(Prompt{variable.prompt.value_or(variable.title).in(module_),
                                          expected_input(variable.kind)});
  }

  if (variable.is_subaction()) {
    // The old highlight is removed for the time of a new input. Either dd_extract or the path
    // without a result in leave_subaction puts it back.
    if (!variable.has_indicator) run_->unhighlight(slot, slot.value);
    run_->subaction_flag_ = &slot;
  } else {
    // Only choices come here, as pushes have no input state. Sending a choice that is now true
    // switches off the rest of its group; a disabled choice is sent as well, so that its row shows
    // the unchanged value.
    if (run_->variable_enabled_p(slot)) slot.value = true;
    run_->value_to_gui(slot);
  }
  loop_.handle_state_form(Symbol{state_symbol(variable)});
  return true;
}

// The token to dispatch on: the next variable if one is due, and NIL for a disabled one.
Value Machine::check_state_input() {
  Value token = loop_.last_state_input();
  module_.agent.store_last_state_input(token);
  // The agent must get the keyword before the exchange below empties it.
  module_.agent.store_current_prompt_variable(prompt_variable_keyword_);

  disabled_input_ = nullptr;
  if (prompt_variable_keyword_) {
    // A due variable takes precedence over the last input and is used up at once, so that it is
    // entered a single time.
    token = std::exchange(prompt_variable_keyword_, {});
  } else if (is_variable_keyword(token)) {
    const Slot& named = run_->slot(token.keyword()->name);
    if (!named.enabled) {
      // The slot is remembered so that dispatch can show why it is disabled; the emptied token
      // alone would look like invalid input.
      disabled_input_ = &named;
      token = {};
    }
  }
  run_->last_entered_variable_ =
      is_variable_keyword(token) ? ":" + token.keyword()->name : "pers::not-local-variable";
  return token;
}

Machine::Next Machine::leave(const State& state) {
  if (state.stage == Stage::exception) return nullptr;
  if (state.stage == Stage::end) return leave_end();
  // Without the otherwise branch the host has decided the move: an interrupt enters the same state
  // again, a termination goes to the end, and anything else goes on to the next state in the
  // table.
  if (!loop_.match_otherwise()) {
    if (loop_.match_interrupt_transition()) return &state;
    if (loop_.match_terminate_transition()) return this->state(Stage::end);
    return &state + 1;
  }
  if (waits(state)) {
    return pass(transition_key(definition_, DialogMove::dispatch), this->state(Stage::top_opt), {},
                true);
  }

  switch (state.stage) {
    case Stage::pre_init:
      return pass({}, this->state(run_->precondition_ok_ ? Stage::init : Stage::end), true);
    case Stage::init:
      return definition_.has_panel() ? pass(DialogMove::init, Stage::top_prompt)
                                     : pass(DialogMove::dispatch_to_end, Stage::end);
    case Stage::top_opt: return dispatch();
    case Stage::input:
      if (state.slot->variable.is_subaction()) return leave_subaction(*state.slot);
      if (has_prompt(state.slot->variable)) return leave_prompt(*state.slot);
      return go_on(*state.slot, VariableMove::on, Stage::top_prompt);
    case Stage::extract: return leave_extract(*state.slot);
    case Stage::check: return leave_check(*state.slot);
    default: return leave_top_prompt();
  }
}

// Reached only in a dialog that must check. In others the top prompt is the state that waits, and
// leave has already sent it to the dispatch.
Machine::Next Machine::leave_top_prompt() {
  if (module_.get("pers::*auto-complete-focus*")) {
    module_.panels.send_to_gui(definition_.must_check_symbol(),
                               run_->must_variable_check(Dialog::MustCheck::silent));
  }
  return pass(DialogMove::complete_button_focus, Stage::top_prompt_real);
}

Machine::Next Machine::dispatch() {
  const Value token = loop_.last_state_input();
  if (token == top_prompt_input) return pass({}, state(Stage::top_prompt));
  if (const Keyword* keyword = token.keyword()) {
    // A keyword may be a variable's name or one of its aliases, and the first slot that matches is
    // taken.
    for (Slot& slot : run_->slots_) {
      if (slot.variable.name == keyword->name || contains(slot.variable.aliases, keyword->name)) {
        return choose_variable(slot, *keyword);
      }
    }
  }

  if (disabled_input_) {
    run_->variable_enabled_p(*disabled_input_);
  } else {
    module_.framework.display_invalid_top_opt_input_error(run_->symbol_, token);
  }
  return pass(DialogMove::dispatch_error, Stage::top_prompt);
}

Machine::Next Machine::choose_variable(Slot& slot, const Keyword& keyword) {
  const Variable& variable = slot.variable;
  // The group is switched before before_input runs, so that function sees the others empty and
  // this slot's earlier value restored.
  if (!definition_.group_of(variable).empty()) run_->switch_to(slot);

  Value value = variable.before_input(*run_);
  if (!variable.aliases.empty()) {
    // For a variable "place" with the alias "move", the keyword :move becomes the initial state,
    // while :place leaves it empty. Either way it replaces the value from before_input.
    value = slot.initial_state = keyword.name == variable.name ? Value() : Value(keyword);
  }
  if (variable.kind == Kind::push)
    return go_on(slot, VariableMove::enter, Stage::top_prompt, value);
  // The overload that takes a slot would report this move as prompted, but no prompt has been
  // shown yet.
  return pass(transition_key(definition_, variable, VariableMove::enter),
              state(Stage::input, &slot), value);
}

Machine::Next Machine::leave_subaction(Slot& slot) {
  const bool has_result = run_->run_subaction(slot);
  if (loop_.terminate_immediatly()) return nullptr;
  if (has_result) return pass(slot, VariableMove::extract, state(Stage::extract, &slot));
  // The arguments of a calling program have run out; OK takes the picks so far.
  if (loop_.match_terminate_transition()) return state(Stage::end);

  // No extract state follows here, so what enter_input began is undone on the spot: the flag, the
  // 3D operation and the removed highlight.
  run_->subaction_flag_ = nullptr;
  if (slot.variable.with_position) module_.graphics.end_3d_operation();
  run_->highlight(slot);
  return go_on(slot, VariableMove::done, Stage::top_prompt);
}

Machine::Next Machine::leave_extract(Slot& slot) {
  const Variable& variable = slot.variable;
  const Value token = loop_.last_state_input();
  if (is_variable_keyword(token)) {
    // Accepted picks count as done even though the user has gone on to another variable; without
    // acceptance the input counts as cancelled. Both go to the dispatch, which still has the
    // keyword to act on.
    return extract_accepted_ ? pass(slot, VariableMove::done, state(Stage::top_opt))
                             : break_off(slot);
  }
  if (token == token_ok) return go_on(slot, VariableMove::done, Stage::top_prompt);
  // A failed check repeats the input, except for a plain selection, which leaves by the not-ok
  // move below.
  if (token == token_check_function_error &&
      (variable.kind != Kind::selection || variable.with_position)) {
    return pass(slot, VariableMove::repeat, state(Stage::input, &slot));
  }
  run_->value_to_gui(slot);
  return go_on(slot, VariableMove::not_ok, Stage::top_opt);
}

// Valid input is accepted, another variable's keyword breaks off, and on or off works the
// indicator if there is one. Anything else is reported, and the same prompt is entered again.
Machine::Next Machine::leave_prompt(Slot& slot) {
  const Variable& variable = slot.variable;
  const Value input = loop_.last_state_input();
  const bool converts = loop_.try_conversions(expected_input(variable.kind));

  if (converts || is_variable_keyword(input)) {
    if (variable.kind == Kind::point) {
      loop_.end_catch_operation_flyby();
      module_.graphics.end_3d_operation();
    }
    if (!converts) return break_off(slot);
    // The slot is not filled yet; leave_check stores the number once the check has passed.
    if (variable.kind == Kind::count)
      return pass(slot, VariableMove::check, state(Stage::check, &slot));
    return accept(slot, input);
  }
  if (variable.has_indicator && (input.is_keyword("on") || input.is_keyword("off"))) {
    return switch_indicator(slot, input.is_keyword("on"));
  }
  loop_.invalid_action_input();
  return state(Stage::input, &slot);
}

Machine::Next Machine::accept(Slot& slot, const Value& input) {
  const Variable& variable = slot.variable;
  const bool boolean = variable.kind == Kind::boolean;
  const bool on = input.is_keyword("on");

  // A disabled variable keeps its old value, and its move carries the error token instead of the
  // result of after_input.
  Value result = error_token;
  if (run_->variable_enabled_p(slot)) {
    slot.value = boolean ? Value(on) : input;
    run_->value_to_gui(slot);
    result = variable.after_input(*run_);
    if (variable.has_indicator) {
      run_->set_indicator(slot, true);
      // The accepted value is remembered so that the indicator can bring it back after it has been
      // switched off.
      slot.previous = slot.value;
    }
  }
  const VariableMove move = !boolean ? VariableMove::done
                            : on     ? VariableMove::on
                                     : VariableMove::off;
  return go_on(slot, move, Stage::top_prompt, result);
}

// With a length of 5, off keeps 5 as the previous value and empties the slot, and on puts 5 back
// without asking for it again.
Machine::Next Machine::switch_indicator(Slot& slot, bool on) {
  if (on) {
    slot.value = slot.previous;
    run_->set_indicator(slot, true);
    run_->value_to_gui(slot);
  } else {
    run_->switch_off(slot);
  }
  slot.variable.after_input(*run_);
  return pass(slot, on ? VariableMove::indicator : VariableMove::done, state(Stage::top_prompt));
}

Machine::Next Machine::leave_check(Slot& slot) {
  if (loop_.last_state_input() != ok_token) {
    // The move starts from the check state, which has no prompt, so the key is passed directly to
    // keep it from being reported as prompted.
    return pass(transition_key(definition_, slot.variable, VariableMove::repeat),
                state(Stage::input, &slot));
  }
  slot.value = checked_value_;
  run_->value_to_gui(slot);
  return pass(transition_key(definition_, slot.variable, VariableMove::done),
              state(Stage::top_prompt));
}

Machine::Next Machine::leave_end() {
  // The token is there only if do_it returned false; otherwise the null result ends the run.
  if (loop_.last_state_input() != defer_token) return nullptr;
  run_->defer_termination();
  return pass(DialogMove::deferred_end,
              definition_.must_check ? Stage::top_opt : Stage::top_prompt);
}

// Every transition ends up here. An immediate termination stops the machine, and a transition that
// the host does not take leads to the end state instead of the target.
Machine::Next Machine::pass(const std::string& key, Next target, const Value& value,
                            bool prompted) {
  if (loop_.terminate_immediatly()) return nullptr;
  return loop_.handle_transition(value, prompted, key) ? target : state(Stage::end);
}

Machine::Next Machine::pass(DialogMove move, Stage target, const Value& value) {
  return pass(transition_key(definition_, move), state(target), value);
}

Machine::Next Machine::pass(const Slot& slot, VariableMove move, Next target, const Value& value) {
  return pass(transition_key(definition_, slot.variable, move), target, value,
              has_prompt(slot.variable));
}

// A next variable overrides the target. If next is "width", the keyword :width is stored and the
// dispatch is entered, where check_state_input picks it up.
Machine::Next Machine::go_on(const Slot& slot, VariableMove move, Stage target,
                             const Value& value) {
  const std::string& next = slot.variable.next;
  if (next.empty()) return pass(slot, move, state(target), value);

  if (definition_.must_check) {
    run_->must_variable_check(Dialog::MustCheck::silent_next_variable);
    show_readiness();
  }
  prompt_variable_keyword_ = Keyword{next};
  return pass(slot, move, state(Stage::top_opt), prompt_variable_keyword_);
}

// The panel's OK button says whether OK would be taken now. The top prompt tells it; the next
// variable is entered without one, after an input that may have given OK all that it needs, as the
// first point of a plane placement does.
void Machine::show_readiness() {
  if (module_.get("pers::*auto-complete-focus*"))
    module_.panels.send_to_gui(definition_.must_check_symbol(), run_->ready_for_ok());
  module_.panels.update_complete_button_focus(run_->symbol_);
}

// Another variable's keyword has ended this one's input; the dispatch takes it from here.
Machine::Next Machine::break_off(Slot& slot) {
  // Sending the held value again clears an unfinished entry from the row.
  run_->value_to_gui(slot);
  return pass(slot, VariableMove::cancelled, state(Stage::top_opt));
}

bool Machine::is_variable_keyword(const Value& input) const {
  const auto& keywords = run_->variable_keywords_;
  return input.keyword() && std::ranges::find(keywords, *input.keyword()) != keywords.end();
}

}  // namespace catalog
