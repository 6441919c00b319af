#pragma once

#include <functional>
#include <string>

#include "host/interface.h"
#include "host/value.h"

namespace catalog {

// Why the loop calls a state machine: a fresh start, to go on in the state recorded by
// `init_state_form` once the awaited input or subaction result is there, or to run the exception
// state. The machine returns whenever it waits or has ended; the loop knows which.
enum class Call { start, resume, exception };

using StateMachine = std::function<void(Call)>;

// What a prompting state takes besides the dialog's keywords. A length is in mm, a point global.
enum class Expected { keyword, on_off, number, length, point, text };

struct Prompt {
  std::string text;
  Expected expected = Expected::keyword;
};

// The input that leads from the dispatch silently back to the top prompt.
inline const Keyword top_prompt_input{"top-prompt"};

// The host's action loop: a stack of action records, each with its own arguments, last input,
// result and highlights. Every function but the two `eval` ones concerns the topmost record.
class ActionLoop : public Interface {
 public:
  // Start an action of the dialog (a symbol such as "kx-catalog-modul::kx-catalog-laden-dialog")
  // whose first inputs are the arguments. `terminateal` first cancels every dialog that waits;
  // `interrupt` runs the open one's interrupt transition, and when the new action ends, its
  // continue transition, and resumes it. Neither waits: each returns the action's result
  // (`set_action_result`) when it has ended, and NIL while it waits for the user. Started by
  // `terminateal` inside an action call, the action is called: objects are its picks, it runs at
  // once to its end, and ends with OK when its arguments run out. An `Error` that escapes the
  // machine is shown, and the machine is called again for its exception state.
  virtual Value eval_action_terminateal(const std::string& dialog, StateMachine machine,
                                        const List& arguments) = 0;
  virtual Value eval_action_interrupt(const std::string& dialog, StateMachine machine,
                                      const List& arguments) = 0;

  // Forgets the result that an earlier use of the action record left in it.
  virtual void clear_transient_fields() = 0;
  // Records the state that the machine enters; `current_state` gives its number back on resume.
  // Entering another state closes a subaction left open; entering the same one again after an
  // interrupt keeps its picks. Also ends `match_interrupt_transition`.
  virtual void init_state_form(const std::string& state, int number) = 0;
  virtual int current_state() = 0;
  // Records the result of a state that needs no input as the last input. Never waits.
  virtual void handle_state_form(Value result) = 0;
  // Asks for an input, taking the next argument when there is one. True: the input is in
  // `last_state_input`, or a called action has run out of arguments and is ending with OK. False:
  // nothing is there yet; the machine must return, and is resumed in this state with the input.
  virtual bool handle_state_form(const Prompt& prompt) = 0;
  // The latest state result or input; NIL before any. It must not still be the keyword that
  // opened a subaction.
  virtual Value last_state_input() = 0;
  // Whether the last input, as it stands, is of the expected kind; any keyword suits
  // `Expected::keyword`. The module keeps the input itself, not a converted copy.
  virtual bool try_conversions(Expected expected) = 0;
  // Shows the user that the last input does not suit the prompt. Ends nothing.
  virtual void invalid_action_input() = 0;
  // Ends the catching of a point by the pointer, if one is under way.
  virtual void end_catch_operation_flyby() = 0;
  // The prompt that the top prompt shows.
  virtual std::string get_top_prompt_default_text() = 0;

  // What the last input means. `match_otherwise`: an ordinary input, NIL included, neither of the
  // other two. `match_interrupt_transition`: an action that interrupted this one has just ended;
  // true until the state is entered again. `match_terminate_transition`: the action is ending,
  // by OK, cancel or `cancel`, or because a called action has run out of arguments.
  virtual bool match_otherwise() = 0;
  virtual bool match_interrupt_transition() = 0;
  virtual bool match_terminate_transition() = 0;
  // A subaction waits for the user: the machine must return at once, and is resumed in the state.
  // OK and cancel never leave this true.
  virtual bool terminate_immediatly() = 0;
  // Runs the procedure stored under the key (`DialogFramework::set_transition`), and returns
  // true; a key without one is harmless. What the procedure returns is ignored; `value` is the
  // state's result and `prompted` says that the state asked for its input itself. False, and
  // nothing runs, when the action is ending.
  virtual bool handle_transition(const Value& value, bool prompted, const std::string& key) = 0;

  // In the end state: true when the action ends with OK, false when cancelled. An action of a
  // dialog without a panel ends with OK unless it was cancelled.
  virtual bool positive_terminate() = 0;
  // Takes back an OK that was refused, so that the action goes on; the last input becomes
  // `top_prompt_input`, which the machine reads again.
  virtual void clear_termination() = 0;
  // Marks the action as cancelled and drops its remaining arguments and any pending prompt. Returns
  // to its caller; the machine reaches its end state at the next match.
  virtual void cancel() = 0;
  // What `eval_action_*` returns, and a calling dialog receives, when the action has ended.
  virtual void set_action_result(Value result) = 0;

  // True when no argument and no queued line waits, so the next input comes from the user.
  virtual bool input_buffer_is_empty_p() = 0;
  // Queues a command line as if the user had typed it; it runs after the present input.
  virtual void put_buffer(const std::string& input) = 0;

  // Bracket a command that a dialog calls; they nest, and each successful begin has its end.
  // While one is open a dialog that starts is called. Begin fails while calls are not allowed.
  virtual void begin_action_call() = 0;
  virtual void end_action_call() = 0;
  // Whether the running action was called, or has an action call open.
  virtual bool vn_call_action_active_p() = 0;
};

}  // namespace catalog
