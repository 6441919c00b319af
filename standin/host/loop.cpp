/*
 * Runs dialogs as a stack of records, each with a state machine that `drive` enters with a start,
 * resume or exception call. A machine asks for input through `handle_state_form`, which takes a
 * queued one or marks the record as waiting; the machine then returns, and `feed`, `terminate` or
 * `abort` drives it again later. When a drive leaves its record not waiting, `finish` pops it and,
 * if it had interrupted another, lets that one go on. Errors are caught in `guarded`, so a failing
 * dialog goes through its exception state and ends while the loop lives on. Arguments left unread
 * are gathered in `unread_arguments_` for the caller to collect.
 */
#include "standin/host/loop.h"

#include <algorithm>
#include <iterator>
#include <new>

#include "standin/host/lisp.h"
#include "standin/host/terminal.h"

namespace standin {
namespace {

using Waiting = Action::Waiting;
using Termination = Action::Termination;

// Drops the package prefix: `frame2::line` with `_entry` gives `pers::line_entry`. A name without
// a colon is kept whole, since `rfind` then gives `npos`, and adding 1 wraps it to 0.
std::string framework_key(const Action& action, const char* ending) {
  return "pers::" + action.dialog.substr(action.dialog.rfind(':') + 1) + ending;
}

std::string iaction_key(const Action& action, const char* event) {
  return "(" + action.dialog + " frame2::action-" + event + "-iaction)";
}

// Empty for a keyword, whose prompt `handle_state_form` shows without brackets.
std::string describe(Expected expected) {
  switch (expected) {
    case Expected::on_off: return ":on or :off";
    case Expected::number: return "a number";
    case Expected::length: return "a length in mm";
    case Expected::point: return "(x y z)";
    case Expected::text: return "a \"string\"";
    case Expected::keyword: break;
  }
  return {};
}

}  // namespace

std::optional<Value> Action::take_input(Waiting where) {
  // Set even when an input is at hand, since `refused_to_start` goes by whether the action ever
  // asked.
  asked = true;
  if (!inputs.empty()) return pop_input();
  if (called) {
    // Nobody would type for a called action, so it does not wait: `waiting` stays `no` and its
    // machine goes on at once, finding the termination set.
    termination = Termination::ok;
  } else {
    waiting = where;
  }
  return std::nullopt;
}

// The queue must not be empty. The arguments stand first in it, so the count falls with them and
// then stays at 0: with three inputs of which two are arguments, it goes 1, 0, 0.
Value Action::pop_input() {
  Value input = std::move(inputs.front());
  inputs.pop_front();
  if (arguments > 0) --arguments;
  return input;
}

// Running actions

Value Loop::eval_action_terminateal(const std::string& dialog, StateMachine machine,
                                    const List& arguments) {
  // A start from running code outside an action call would put a record that waits above the
  // one that runs, and give that code's calls to the wrong record.
  const auto runs = std::find_if(stack_.rbegin(), stack_.rend(),
                                 [](const auto& action) { return action->waiting == Waiting::no; });
  if (runs != stack_.rend() && (*runs)->open_calls == 0) {
    throw Error(title(dialog) + " cannot start while " + title((*runs)->dialog) +
                " runs, outside an action call; start it from a command, or within "
                "begin_action_call and end_action_call");
  }
  // Comes after the check, so that a refused start cancels nothing.
  cancel_waiting(title(dialog));
  return start(dialog, std::move(machine), arguments, Start::terminateal);
}

Value Loop::eval_action_interrupt(const std::string& dialog, StateMachine machine,
                                  const List& arguments) {
  if (!has_action()) return start(dialog, std::move(machine), arguments, Start::alone);
  // Runs while the interrupted action is still on top; `finish` runs its counterpart,
  // `continue-from`, once the interrupting one is popped.
  run_transition(iaction_key(current(), "interrupt-by"));
  return start(dialog, std::move(machine), arguments, Start::interrupting);
}

void Loop::cancel_waiting(const std::optional<std::string>& starting) {
  while (has_action() && current().waiting != Waiting::no) {
    // `terminate` may destroy this record, so its address is compared with the present top before
    // anything is read through it. Ending an interrupting action can also set the one below
    // waiting again, which the next turn of the loop then cancels.
    const Action* const waiting = &current();
    if (starting) {
      displays_.display(cancelled_notice(title(waiting->dialog), *starting));
    }
    terminate(Termination::cancel);
    // Else the start would wait for it for ever.
    if (has_action() && &current() == waiting && waiting->waiting != Waiting::no)
      drive(Call::exception);
  }
}

Value Loop::start(const std::string& dialog, StateMachine machine, const List& arguments,
                  Start how) {
  // An interrupting action is never called, also where it starts while no action runs, as at
  // the question of a procedure that opened an action call: the user gives its input.
  const bool interrupts = how == Start::interrupting;
  // Read before the push, while `current()` is still the caller, or the idle record.
  const bool called = how == Start::terminateal && current().open_calls > 0;
  // Each record has its own allocation, so the references that `drive` and `guarded` hold stay
  // valid when a nested start makes the stack grow.
  stack_.push_back(std::make_unique<Action>(Action{.dialog = dialog,
                                                   .machine = std::move(machine),
                                                   .called = called,
                                                   .interrupts = interrupts,
                                                   .inputs = {arguments.begin(), arguments.end()},
                                                   .arguments = arguments.size()}));
  return drive(Call::start);
}

bool Loop::guarded(const std::function<void()>& code) {
  Action& action = current();
  try {
    code();
    // Must stand before `std::exception`, from which it derives.
    return true;
  } catch (const std::bad_alloc&) {
    displays_.vn_display_error(memory_ran_out("running the dialog " + title(action.dialog)));
  } catch (const std::exception& error) {
    displays_.vn_display_error(error.what());
  } catch (const Aborted&) {
    drop_inputs(action);
  }
  return false;
}

void Loop::run_transition(const std::string& key) {
  // The outcome is ignored: a failed exit or interrupt transition is shown, but does not send the
  // action to its exception state.
  guarded([&] { framework_.run_transition(key); });
}

Value Loop::drive(Call call) {
  Action& action = current();
  // Cleared first, so that the action counts as running while its code runs; `take_input` sets it
  // again if the machine has to wait.
  action.waiting = Waiting::no;
  const bool ran = guarded([&] {
    // Shares the guard with the machine, so when the entry transition fails the machine is not
    // started, but gets the exception call instead.
    if (call == Call::start) framework_.run_transition(framework_key(action, "_entry"));
    action.machine(call);
  });
  // Recurs once at most, since a failure within the exception call is shown and then falls through
  // to the end of the action.
  if (!ran && call != Call::exception) return drive(Call::exception);
  // The exception state never waits: the action ends after it, whatever the machine left.
  if (call == Call::exception) {
    action.waiting = Waiting::no;
    action.failed = true;
  }
  return action.waiting == Waiting::no ? finish() : Value();
}

Value Loop::finish() {
  // The exit transition runs before the pop, so that its code still finds this action as the
  // current one.
  run_transition(framework_key(current(), "_exit"));
  // Keeps the record alive past the pop, for its inputs and its result.
  const std::unique_ptr<Action> ended = std::move(stack_.back());
  stack_.pop_back();
  // One that refused to start, as a dialog whose module is not active does without a word, does
  // nothing with the words typed for it on its line as without them, and they go with it.
  if (refused_to_start(*ended)) ended->arguments = 0;
  drop_inputs(*ended);

  if (!has_action()) {
    model_.forget_checkpoints();
  } else if (ended->interrupts) {
    run_transition(iaction_key(current(), "continue-from"));
    // One that was interrupted in the middle of a command goes on there by itself.
    if (current().waiting != Waiting::no) {
      // Makes `match_interrupt_transition` true for the resumed machine, until it enters a state
      // through `init_state_form`.
      current().interrupted = true;
      // This may end the lower action as well, and its result is not passed on: the caller gets
      // that of the interrupting one. An action that was not waiting needs no drive, as its own
      // code goes on when this returns.
      drive(Call::resume);
    }
  }
  return ended->result;
}

void Loop::feed(Value input) {
  // At a prompt the machine has already asked and will read `last_input`. A subaction takes its
  // inputs from the queue, where this one goes behind any arguments, whose count stays as it is.
  if (current().waiting == Waiting::at_prompt) {
    current().last_input = std::move(input);
  } else {
    current().inputs.push_back(std::move(input));
  }
  drive(Call::resume);
}

void Loop::terminate(Termination how) {
  // Set before the drive, because the resumed machine looks at it to choose its transition.
  current().termination = how;
  drive(Call::resume);
}

void Loop::abort() { drive(Call::exception); }

std::string cancelled_notice(const std::string& cancelled, const std::string& starting) {
  return cancelled + " is cancelled, since " + starting + " starts.";
}

std::string Loop::title(const std::string& dialog) const {
  std::string title;
  try {
    title = framework_.registration(dialog).ui.dialog_title;
  } catch (const Error&) {
    // An action that was never registered has only its name.
  }
  return title.empty() ? dialog : title;
}

std::vector<std::string> Loop::open_titles() const {
  std::vector<std::string> titles;
  for (auto action = stack_.rbegin(); action != stack_.rend(); ++action)
    titles.push_back(title((*action)->dialog));
  return titles;
}

// A called action's arguments come from its caller, not from a line that the user typed.
void Loop::drop_inputs(Action& action) {
  if (!action.called) {
    // Within the queue, because `start` counts all inputs as arguments, `feed` adds behind them
    // and `pop_input` lowers the count. With five inputs and a count of 2, the first two are kept
    // as unread and the other three are lost.
    const auto own = action.inputs.begin() + static_cast<std::ptrdiff_t>(action.arguments);
    unread_arguments_.insert(unread_arguments_.end(),
                             std::make_move_iterator(action.inputs.begin()),
                             std::make_move_iterator(own));
  }
  action.inputs.clear();
  // With the count at 0, the second call that `finish` makes after a cancel or an abort adds
  // nothing twice.
  action.arguments = 0;
}

bool Loop::has_panel(const Action& action) const {
  return !framework_.registration(action.dialog).ui.panel_name.empty();
}

bool Loop::refused_to_start(const Action& action) const {
  // A dialog without a panel may well end without asking anything, so it does not count as
  // refusing, and its unread arguments are kept.
  return !action.asked && !action.failed && action.termination == Termination::none &&
         has_panel(action);
}

std::string Loop::or_rows(const Value& input) const {
  const std::string dialog = panel_dialog();
  const std::string keywords =
      input.keyword() && !dialog.empty() ? framework_.accepted_keywords(dialog) : std::string();
  if (keywords.empty()) return ", or a row's keyword";
  // Leaves out the last character of the list. The test for an empty one must come first, as
  // `size() - 1` would wrap around.
  return ", or one of the rows " + keywords.substr(0, keywords.size() - 1);
}

std::string Loop::panel_dialog() const {
  for (auto action = stack_.rbegin(); action != stack_.rend(); ++action) {
    if (has_panel(**action)) return (*action)->dialog;
  }
  return {};
}

std::size_t Loop::panel_depth() const {
  // Counts from 1, unlike the index: with three actions of which the second is the topmost with a
  // panel, this gives 2.
  for (std::size_t depth = stack_.size(); depth > 0; --depth) {
    if (has_panel(*stack_[depth - 1])) return depth;
  }
  return 0;
}

bool Loop::may_start_inside(const Value& action_eval) {
  // Also holds outside every action, where the idle record's name and `panel_dialog()` are both
  // empty. It fails while an action without a panel is on top.
  return action_eval.at(0).is_symbol("frame2::interrupt") && current().dialog == panel_dialog();
}

std::optional<std::string> Loop::take_buffered() {
  if (buffer_.empty()) return std::nullopt;
  std::string line = std::move(buffer_.front());
  buffer_.pop_front();
  return line;
}

std::optional<Value> Loop::take_typed_ahead() {
  Action& action = current();
  if (action.called || action.inputs.empty()) return std::nullopt;
  // Taken out of the queue, so it is not reported as unread later; unlike `take_input`, this does
  // not mark the action as having asked.
  return action.pop_input();
}

// What a state machine calls

void Loop::init_state_form(const std::string& /*state*/, int number) {
  Action& action = current();
  // A state that is entered again after an interrupt keeps its picks.
  if (number != action.state) action.subaction_open = false;
  action.state = number;
  action.interrupted = false;
}

// False tells the machine to return and wait for the resume call. True means that it can go on,
// with a new input or, for a called action that has none left, with the termination set and
// `last_input` unchanged. A text `Radius` that expects a length becomes `Radius [a length in mm]`.
bool Loop::handle_state_form(const Prompt& prompt) {
  Action& action = current();
  action.expected = prompt.expected;
  action.prompt = prompt.expected == Expected::keyword
                      ? prompt.text
                      : prompt.text + " [" + describe(prompt.expected) + "]";
  if (std::optional<Value> input = action.take_input(Waiting::at_prompt))
    action.last_input = std::move(*input);
  return action.waiting == Waiting::no;
}

// Only tests the input and leaves it as it is. A length passes as any number does; the unit stands
// in the prompt alone.
bool Loop::try_conversions(Expected expected) {
  const Value& input = current().last_input;
  switch (expected) {
    case Expected::on_off: return input.is_keyword("on") || input.is_keyword("off");
    case Expected::number:
    case Expected::length: return input.number().has_value();
    case Expected::point: return input.point().has_value();
    case Expected::text: return input.text() != nullptr;
    case Expected::keyword: break;
  }
  return input.keyword() != nullptr;
}

void Loop::invalid_action_input() {
  displays_.vn_display_error(print_brief(current().last_input) + " is not expected here; give " +
                             describe(current().expected) + or_rows(current().last_input));
}

bool Loop::handle_transition(const Value& /*value*/, bool /*prompted*/, const std::string& key) {
  if (match_terminate_transition()) return false;
  // Calls the framework directly and not the loop's guarded `run_transition`, so that an error
  // reaches the guard around the machine and leads to the exception state.
  framework_.run_transition(key);
  return true;
}

bool Loop::positive_terminate() {
  const Action& action = current();
  // Without a panel there is no OK to give, so ending with no termination counts as success; with
  // one, only OK does.
  return action.termination == Termination::ok ||
         (action.termination == Termination::none && !has_panel(action));
}

void Loop::clear_termination() {
  current().termination = Termination::none;
  current().last_input = top_prompt_input;
}

// For the machine's own use: it does not drive the action, as `terminate` does.
void Loop::cancel() {
  current().termination = Termination::cancel;
  drop_inputs(current());
}

void Loop::begin_action_call() {
  // Checked before the count goes up, so that an error thrown here leaves no call open.
  faults_.check("action call");
  ++current().open_calls;
}

void Loop::persistent_hilite_variable(const std::vector<Object>& objects) {
  current().highlights.insert(objects.begin(), objects.end());
}

std::set<Object> Loop::highlighted() const {
  // The idle record's highlights belong to no action and so outlast them all.
  std::set<Object> shown = idle_.highlights;
  for (const std::unique_ptr<Action>& action : stack_)
    shown.insert(action->highlights.begin(), action->highlights.end());
  return shown;
}

void Loop::persistent_unhilite_variable(const std::vector<Object>& objects,
                                        const std::vector<Object>& assigned) {
  // Objects that are still assigned stay lit: with a and b given and b assigned, only a goes out.
  // Another action that highlights a keeps it shown.
  const std::set<Object> spared(assigned.begin(), assigned.end());
  for (const Object object : objects) {
    if (!spared.contains(object)) current().highlights.erase(object);
  }
}

}  // namespace standin
