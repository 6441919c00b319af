#pragma once

#include <functional>
#include <string>

#include "host/interface.h"
#include "host/value.h"

namespace catalog {

// Why the loop calls a state machine. The machine returns when it waits or has ended.
enum class Call { start, resume, exception };

using StateMachine = std::function<void(Call)>;

// What a prompting state takes besides the dialog's keywords.
enum class Expected { keyword, on_off, number, length, point, text };

struct Prompt {
  std::string text;
  Expected expected = Expected::keyword;
};

// The input that leads from the dispatch silently back to the top prompt.
inline const Keyword top_prompt_input{"top-prompt"};

// The host's action loop. All but the two `eval` functions concern the running action.
class ActionLoop : public Interface {
 public:
  // Start an action whose first inputs are the arguments: the one ends the open dialog first, the
  // other interrupts it. Inside an action call the action runs to its end at once, with OK when
  // the arguments run out. The result is the action's if it has ended, else NIL. An `Error` that
  // escapes from the machine is shown, and the machine is called for its exception state.
  virtual Value eval_action_terminateal(const std::string& dialog, StateMachine machine,
                                        const List& arguments) = 0;
  virtual Value eval_action_interrupt(const std::string& dialog, StateMachine machine,
                                      const List& arguments) = 0;

  // Forgets what an earlier use of the action record left in it.
  virtual void clear_transient_fields() = 0;
  // Records the state in which a resumed machine goes on.
  virtual void init_state_form(const std::string& state, int number) = 0;
  virtual int current_state() = 0;
  // Records the result of a state that needs no input.
  virtual void handle_state_form(Value result) = 0;
  // Asks for an input. False: the machine must return, and is resumed when there is one.
  virtual bool handle_state_form(const Prompt& prompt) = 0;
  // The latest state result or input.
  virtual Value last_state_input() = 0;
  // Whether that input is what the prompt expected.
  virtual bool try_conversions(Expected expected) = 0;
  // Tells the user that it is not.
  virtual void invalid_action_input() = 0;
  virtual void end_catch_operation_flyby() = 0;
  virtual std::string get_top_prompt_default_text() = 0;

  // The input is an ordinary one; another action has just interrupted; the action is ending.
  virtual bool match_otherwise() = 0;
  virtual bool match_interrupt_transition() = 0;
  virtual bool match_terminate_transition() = 0;
  // A subaction waits: the machine must return at once.
  virtual bool terminate_immediatly() = 0;
  // Runs the procedure under the key, if there is one. `prompted`: the state that is left asked
  // for its input itself. False when the action is ending.
  virtual bool handle_transition(const Value& value, bool prompted, const std::string& key) = 0;

  // The action is ending with OK.
  virtual bool positive_terminate() = 0;
  // Takes back an OK that was refused; the last input becomes `top_prompt_input`.
  virtual void clear_termination() = 0;
  // Has the action end as cancelled and drops its remaining arguments. Returns to its caller.
  virtual void cancel() = 0;
  virtual void set_action_result(Value result) = 0;

  virtual bool input_buffer_is_empty_p() = 0;
  // Queues a line as if the user had typed it.
  virtual void put_buffer(const std::string& input) = 0;

  // Bracket a command that a dialog calls. Opening fails while calls are not allowed.
  virtual void begin_action_call() = 0;
  virtual void end_action_call() = 0;
  virtual bool vn_call_action_active_p() = 0;
};

}  // namespace catalog
