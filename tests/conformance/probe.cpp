/*
 * Provides a small scripted dialog that logs what the host's action loop does to it. The
 * constructor turns the given rows into a table of numbered states and registers transitions that
 * write notes; start or interrupt then hands run to the loop as a callback. On each call run finds
 * its place, and alternates between enter, which carries out a state, and leave, which chooses the
 * next one, until a state waits or the machine is done. No position is kept in the probe itself:
 * on a resume it comes from the loop's current state number.
 */
#include "probe.h"

#include <algorithm>
#include <sstream>
#include <utility>

#include "host/dialog_framework.h"
#include "host/runtime.h"
#include "suite.h"

CATALOG_CONFORMANCE_FILE(probe)

namespace catalog::conformance {
namespace {

const Keyword defer_token{"defer-dialog-termination"};

// The module's own dialogs and states lie in its package.
const std::string module_package = "kx-catalog-modul::";

std::string basename(const std::string& name) { return "conformance-" + name + "-dialog"; }

}  // namespace

// Gives a value as text for the log, in Lisp style. The first accessor that answers decides the
// form, and what none of them claims is printed as a list, item by item through the same function.
std::string describe(const Value& value) {
  std::ostringstream out;
  if (!value) {
    out << "NIL";
  } else if (value.is_true()) {
    out << "T";
  } else if (const Keyword* keyword = value.keyword()) {
    out << ':' << keyword->name;
  } else if (const Symbol* symbol = value.symbol()) {
    out << symbol->name;
  } else if (const std::string* text = value.text()) {
    out << '"' << *text << '"';
  } else if (const std::optional<Object> object = value.object()) {
    out << "#<object " << object->id << '>';
  } else if (const std::optional<std::int64_t> integer = value.integer()) {
    out << *integer;
  } else if (const std::optional<double> number = value.number()) {
    out << *number;
  } else {
    // The separator is the opening bracket for the first item and a space from then on, so the
    // keyword a and the number 3 give (:a 3).
    const char* separator = "(";
    for (const Value& item : value.items()) out << std::exchange(separator, " ") << describe(item);
    out << ')';
  }
  return out.str();
}

// Rows get the numbers 10, 12, 14 and so on between the fixed states, which leaves room for 44 of
// them below the exception state's 98. The states point into rows_, and the transitions capture
// this, so neither the rows nor the probe may move afterwards.
Probe::Probe(Module& module, std::string name, std::vector<Row> rows, bool panel)
    : module_(module), name_(std::move(name)), rows_(std::move(rows)), panel_(panel) {
  using Stage = State::Stage;
  states_ = {{Stage::init, 2, "pers::init"},
             {Stage::top_prompt, 4, "pers::top-prompt"},
             {Stage::dispatch, 6, "pers::top-opt"}};
  int number = 10;
  for (const Row& row : rows_) {
    states_.push_back({Stage::row, number, module_package + row.keyword, &row});
    number += 2;
  }
  states_.push_back({Stage::exception, 98, "frame2::exception"});
  states_.push_back({Stage::end, 99, "frame2::end"});

  DialogFramework& framework = module_.framework;
  framework.set_dialog_ui_data(symbol(), {.dialog_title = "Conformance " + name_,
                                          .panel_name = panel_ ? basename(name_) + "-panel" : ""});
  const std::string dialog = symbol();
  // The keys follow two patterns: a probe named "outer" listens to
  // pers::conformance-outer-dialog_entry for its entry, and to a bracketed pair of its symbol and
  // the event for an interrupt.
  const std::pair<std::string, const char*> notes[] = {
      {"pers::" + basename(name_) + "_entry", "entry"},
      {"pers::" + basename(name_) + "_exit", "exit"},
      {"(" + dialog + " frame2::action-interrupt-by-iaction)", "interrupted"},
      {"(" + dialog + " frame2::action-continue-from-iaction)", "continued"}};
  for (const auto& [key, text] : notes) {
    // The text is copied into the lambda, which hides the method of the same name; hence
    // this->note.
    framework.set_transition(key, [this, note = std::string(text)] { this->note(note); });
  }
}

std::string Probe::symbol() const { return module_package + basename(name_); }

// Makes the probe callable by a command. The property tells the host beforehand whether the
// command interrupts or ends the running action, so it has to agree with the function that the
// command then calls; both come from the one flag.
void Probe::define_command(FrameType type) {
  const bool interrupts = type == FrameType::no_frame;
  module_.runtime.put_property(
      symbol(), "frame2::action-eval",
      List{Symbol{interrupts ? "frame2::interrupt" : "frame2::terminateal"}, 0});
  module_.framework.set_action_frame_type_from_action_definition(symbol(), type);
  module_.runtime.MFnew(symbol(), {0, Arity::any}, [this, interrupts](const List& arguments) {
    return interrupts ? interrupt(arguments) : start(arguments);
  });
}

Value Probe::start(const List& arguments) {
  // Set at each start, so that a probe also runs when define_command was never called for it.
  module_.framework.set_action_frame_type_from_action_definition(symbol(), FrameType::user_frame);
  return module_.loop.eval_action_terminateal(
      symbol(), [this](Call call) { run(call); }, arguments);
}

Value Probe::interrupt(const List& arguments) {
  module_.framework.set_action_frame_type_from_action_definition(symbol(), FrameType::no_frame);
  return module_.loop.eval_action_interrupt(
      symbol(), [this](Call call) { run(call); }, arguments);
}

// A start and an exception have fixed first states. In the remaining case the loop resumes a state
// that had waited: it has been entered already, so the machine goes on with leaving it. A null
// next state returns control to the loop, either because the machine has ended or because it has
// to wait.
void Probe::run(Call call) {
  ActionLoop& loop = module_.loop;
  Next next = nullptr;
  if (call == Call::start) {
    note("start");
    ended_ = false;
    // The fields of an earlier run are cleared before the first state is entered, so they cannot
    // steer this one.
    loop.clear_transient_fields();
    next = find(State::Stage::init);
  } else if (call == Call::exception) {
    next = find(State::Stage::exception);
  } else {
    const int number = loop.current_state();
    const auto state = std::ranges::find(states_, number, &State::number);
    if (state == states_.end()) {
      note("resumed in the unknown state " + std::to_string(number));
      return;
    }
    note("resume at " + state->symbol +
         (loop.match_interrupt_transition() ? " after an interrupt" : ""));
    next = leave(*state);
  }
  while (next && enter(*next)) next = leave(*next);
}

// False when the state waits.
bool Probe::enter(const State& state) {
  ActionLoop& loop = module_.loop;
  // The number given here is the one by which run finds the state again when the loop resumes it.
  loop.init_state_form(state.symbol, state.number);
  Value result;
  switch (state.stage) {
    case State::Stage::init:
      if (at_init) at_init();
      break;
    case State::Stage::top_prompt:
      // The loop's answer is passed on: false means that the prompt waits and run returns, true
      // that an input was there already, as with arguments given at the start.
      return loop.handle_state_form(Prompt{loop.get_top_prompt_default_text()});
    // The token is handed through as this state's own result, so that leave still finds it as the
    // last input.
    case State::Stage::dispatch: result = loop.last_state_input(); break;
    case State::Stage::row:
      switch (state.row->kind) {
        case Row::Kind::prompt:
          return loop.handle_state_form(Prompt{state.row->keyword, state.row->expected});
        case Row::Kind::select:
        // Entering does no more than put a symbol in place of the keyword as the last input. The
        // selection itself is made in leave_row, where it can be taken up again after a wait.
        case Row::Kind::select_several: result = Symbol{state.symbol}; break;
        case Row::Kind::run: state.row->code(); break;
      }
      break;
    case State::Stage::exception:
      note("exception");
      ended_ = true;
      if (at_exception) at_exception();
      break;
    case State::Stage::end:
      // Picks and input are saved first, because handle_state_form below replaces the last input
      // with this state's result.
      picks_at_end = module_.subactions.last_transf_result().items;
      input_at_end = loop.last_state_input();
      if (loop.terminate_immediatly()) note("terminate_immediatly is still true at the end");
      // The reference picks the counter that fits the way of ending, and each refusal uses up one.
      // With refuse_ok at 1 the first OK is refused and the second one ends the dialog.
      if (int& refusals = loop.positive_terminate() ? refuse_ok : refuse_cancel; refusals > 0) {
        --refusals;
        note(loop.positive_terminate() ? "OK refused" : "cancel refused");
        // As the module's dialogs do: a calling dialog cannot give what is missing, so a called
        // action ends as it is, without a result.
        if (loop.vn_call_action_active_p()) {
          ended_ = true;
        } else {
          result = defer_token;
        }
        break;
      }
      // The member is meant, not the local result, which stays empty so that leave does not take
      // it for the token that defers the end.
      loop.set_action_result(this->result);
      note(loop.positive_terminate() ? "end with OK" : "end cancelled");
      ended_ = true;
      break;
  }
  loop.handle_state_form(std::move(result));
  return true;
}

Probe::Next Probe::leave(const State& state) {
  using Stage = State::Stage;
  ActionLoop& loop = module_.loop;
  if (state.stage == Stage::exception) return nullptr;
  if (state.stage == Stage::end) {
    // Only the token set by a refusal leads back into the dialog. The termination is cleared
    // first, since the states that follow would otherwise be sent to the end again.
    if (loop.last_state_input() != Value(defer_token)) return nullptr;
    loop.clear_termination();
    return find(Stage::dispatch);
  }
  if (!loop.match_otherwise()) {
    // After an interrupt the same state is entered once more, which opens its prompt anew.
    if (loop.match_interrupt_transition()) return &state;
    if (loop.match_terminate_transition()) return find(Stage::end);
    note("neither an input, an interrupt nor the end at " + state.symbol);
    return nullptr;
  }

  switch (state.stage) {
    case Stage::init:
      // A probe without a panel has no top prompt to wait at, so it ends at once; refuse_start
      // sends one with a panel the same way.
      return panel_ && !refuse_start ? pass("init", find(Stage::top_prompt))
                                     : pass("dispatch-to-end", find(Stage::end));
    case Stage::top_prompt: return pass("dispatch", find(Stage::dispatch));
    case Stage::dispatch: {
      const Value token = loop.last_state_input();
      if (token == top_prompt_input) {
        note("back at the top prompt");
        return pass({}, find(Stage::top_prompt));
      }
      // The address of the row in rows_ is passed on, because find compares pointers. A copy of
      // the row would match no state.
      for (const Row& row : rows_) {
        if (token.is_keyword(row.keyword))
          return pass("enter-" + row.keyword, find(Stage::row, &row));
      }
      note("the top prompt does not take " + describe(token));
      return pass("dispatch-error", find(Stage::top_prompt));
    }
    case Stage::row: return leave_row(state);
    default: return nullptr;
  }
}

Probe::Next Probe::leave_row(const State& state) {
  ActionLoop& loop = module_.loop;
  const Row& row = *state.row;
  const Next top = find(State::Stage::top_prompt);
  if (row.kind == Row::Kind::run) return pass(row.keyword + "-done", top);

  if (row.kind == Row::Kind::prompt) {
    // Copied before the conversion, so the notes show what the user gave, and the transition gets
    // it in that form.
    const Value input = loop.last_state_input();
    if (!loop.try_conversions(row.expected)) {
      note(row.keyword + " does not take " + describe(input));
      loop.invalid_action_input();
      if (loop.last_state_input() != input) note("invalid_action_input changed the last input");
      return &state;
    }
    note(row.keyword + " took " + describe(input));
    return pass(row.keyword + "-done", top, input, true);
  }

  std::vector<Keyword> exits;
  // Each row's keyword may end the selection, including the one that opened it.
  for (const Row& other : rows_) exits.push_back(Keyword{other.keyword});
  const Selection selection{.filter = {.general_focus = Focus::part,
                                       .single_selection = row.kind != Row::Kind::select_several},
                            .lola_prompt = row.keyword};
  const bool has_result = module_.subactions.select(selection, exits);
  // This is asked before the result is used. When the selection waits, run returns, and on the
  // resume the whole function runs again with the same arguments and calls select anew.
  if (loop.terminate_immediatly()) {
    note(row.keyword + " waits");
    return nullptr;
  }
  if (has_result) {
    last_picks = module_.subactions.last_transf_result().items;
    if (loop.last_state_input().is_keyword(row.keyword))
      note("last_state_input is still the keyword that opened the selection");
    // An exit input tells a selection that a keyword ended from one that has picks, and the note
    // says which it was, for example "picked 2".
    const Value exit = module_.subactions.last_transf_result().exit_input;
    note(row.keyword +
         (exit ? " ended by " + describe(exit) : " picked " + std::to_string(last_picks.size())));
    return pass(row.keyword + "-done", top);
  }
  if (loop.match_terminate_transition()) return find(State::Stage::end);
  note(row.keyword + " picked nothing");
  return pass(row.keyword + "-done", top);
}

Probe::Next Probe::pass(const std::string& move, Next target, const Value& value, bool prompted) {
  ActionLoop& loop = module_.loop;
  // Nothing more may be done in this call, so the transition is not carried out either.
  if (loop.terminate_immediatly()) return nullptr;
  // A transition that the loop turns down leads to the end state instead of the target. The name
  // is built from the dialog and the move, such as pers::conformance-outer-dialog-dispatch, while
  // an empty move stays empty.
  return loop.handle_transition(value, prompted,
                                move.empty() ? move : "pers::" + basename(name_) + "-" + move)
             ? target
             : find(State::Stage::end);
}

Probe::Next Probe::find(State::Stage stage, const Row* row) const {
  // The stage and row must be a pair that the constructor entered. For the stages without a row
  // the pointer is null on both sides. The address stays valid because the table is not changed
  // after construction.
  return &*std::ranges::find_if(
      states_, [&](const State& state) { return state.stage == stage && state.row == row; });
}

}  // namespace catalog::conformance
