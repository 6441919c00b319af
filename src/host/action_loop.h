#pragma once

#include <functional>
#include <string>

#include "host/interface.h"
#include "host/value.h"

namespace catalog {

// Why the loop calls a state machine: a fresh start, to go on in the state recorded by
// `init_state_form` once the awaited input or termination is there, or to run the exception
// state. The machine returns whenever it waits or has ended; the loop knows which (below).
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
// termination, result and highlights. Every function but the two `eval` ones concerns the topmost
// record. A dialog has a panel when its registration (`DialogFramework::set_dialog_ui_data`) has
// a `panel_name` that is not empty, whatever its title; that is the panel that the rules below and
// the nested input loops (docs/real-host.md) speak of. D is a dialog's symbol
// ("kx-catalog-modul::kx-pnull-dialog"), NAME the same without its package; the keys are those of
// `DialogFramework::set_transition`, and a key without a procedure runs nothing. The loop drives a
// record like this:
//
// - Start: push the record, run `pers::NAME_entry` (it builds a panel), call `Call::start`.
// - Waiting: when the machine returns, the action waits at a prompt if the last
//   `handle_state_form(Prompt)` returned false, in a subaction if `terminate_immediatly` is true;
//   otherwise it has ended. A called action never waits.
// - An input for a waiting action: at a prompt it becomes `last_state_input`, and then
//   `Call::resume`. In a subaction, `last_state_input` stays; the input is kept for the
//   subaction, which takes it itself when the resumed machine calls it again (`Subactions`).
// - OK and cancel are no input: record the termination, end the subaction's wait, leave
//   `last_state_input` as it is, and `Call::resume`. The machine runs its end state, which asks
//   `positive_terminate`, and ends; or, when OK is refused, calls `clear_termination` and waits
//   at its top prompt again.
// - End: once the machine has returned without waiting, run `pers::NAME_exit` and pop the record.
//   When the stack is then empty, forget every checkpoint of the model (`Modelling`): the loop
//   tells its own model, as no call of this boundary does. When the ended action had interrupted
//   D, run `(D frame2::action-continue-from-iaction)`; then, only if D waits, make
//   `match_interrupt_transition` true and resume D, which asks again for the same input. D that
//   was interrupted from inside its running code (a nested input loop) goes on by itself.
// - Exceptions: the `_entry` transition and each call of the machine run under a catch of every
//   exception. A `std::exception` (`Error` among them) is shown with `Displays::vn_display_error`;
//   the host's own abort (a type of its own that it throws from an input loop, never derived from
//   `Error`, which the module catches) drops the remaining arguments and shows nothing; it ends
//   only the action whose machine call it leaves, and each action call that it passes through is
//   ended on its way by the code that began it (docs/real-host.md, "Exceptions"): the loop ends no
//   action call itself, neither then nor when a record ends, which never happens with one open.
//   Then `Call::exception`: the exception state never waits, and the action ends as above. The
//   user's abort given to an action that waits, at a prompt or in a subaction, where none of the
//   module's code runs and so nothing is thrown, is taken the same way: the loop calls that machine
//   with `Call::exception` itself, and shows nothing. It leaves the model as it is, without a
//   return to the checkpoint, so that nothing the dialog made is lost; the host does nothing to it
//   either. What escapes the exception state is shown, and ends it all the same.
// - The three other transitions that the loop runs, `_exit`, the interrupt and the continue one,
//   run under the same catch, and what escapes them is shown in the same way, but the loop goes
//   on as if they had returned: after a failed `_exit` the action ends and is popped all the same,
//   after a failed interrupt transition the interrupting action starts, and after a failed
//   continue transition D is resumed if it waits. None of them calls the exception state.
class ActionLoop : public Interface {
 public:
  // Start an action of the dialog whose first inputs are the arguments; when they run out, the
  // user gives the rest. Neither waits: each returns the action's result (`set_action_result`)
  // when it has ended, NIL when it has not set one or waits for the user.
  // `terminateal`: first cancels the waiting actions from the top (each ends as above, and the user
  // is told which by a notice, `Displays::display`, that names the dialog by its registered title,
  // or by D when it has none), stopping at one that runs; one that runs is never met without an
  // open action call (docs/real-host.md, "A called record"). Should it be met anyway, the host
  // refuses the start before it cancels anything: it throws `Error` that names both dialogs, and
  // starts nothing; the `Error` leaves the running code as from any call that fails. One that waits
  // again after its cancel (its machine took the cancel back) is called with `Call::exception`,
  // which ends it, so that a start never waits. Started while an action call is open, on the action
  // that runs or while none runs at all, the new action is called: objects among its arguments are
  // picks, it never waits, and it ends with OK when its arguments run out. `interrupt`: when an
  // action is on the stack, runs `(D frame2::action-interrupt-by-iaction)` with D the topmost one,
  // and starts above it; an interrupting action is never called. D may itself be an interrupting
  // action that waits (only another module's can): the host may let the new one interrupt it in
  // turn, as the stand-in does, each that ends resuming the one below, or refuse the new one with a
  // word that says why, leaving D as it was (docs/real-host.md, "An interrupt").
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
  // nothing is there yet; the action now waits at this prompt, and the machine returns.
  virtual bool handle_state_form(const Prompt& prompt) = 0;
  // The latest state result or input; NIL before any. It must not still be the keyword that
  // opened a subaction.
  virtual Value last_state_input() = 0;
  // Whether the last input, as it stands, is of the expected kind: `:on` or `:off`, a number
  // (integer or real) for a number or length, a list of three numbers for a point, a text; any
  // keyword suits `Expected::keyword`, and none a number, length, point or text. At a value prompt
  // the machine itself takes a keyword of one of the dialog's rows as a move to that row, and
  // `:on` or `:off` as switching the row's indicator where the row has one; it refuses any other
  // keyword with `invalid_action_input`. The module keeps the input itself, not a converted copy.
  virtual bool try_conversions(Expected expected) = 0;
  // Shows the user that the last input does not suit the prompt. Ends nothing, and leaves
  // `last_state_input` as it is: the machine then asks at the same prompt again, and the next
  // input replaces the refused one there.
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

  // In the end state: true when the action ends with OK, false when cancelled. An action that
  // reaches its end state without either (its dialog refused to start, or has no panel and is
  // done) gives true for a dialog without a panel, false for one with a panel.
  virtual bool positive_terminate() = 0;
  // Takes back the termination that the end state did not accept, so that the action goes on as
  // before it: an OK that was refused, or a cancel that the machine took back (the module's own
  // dialogs take back only an OK; another module's may refuse a cancel). Either way the
  // termination becomes none, so that `match_terminate_transition` and `positive_terminate` answer
  // as for an action that was never ended, and the last input becomes `top_prompt_input`, which
  // the machine reads again; it then waits at its top prompt, and takes the inputs that follow,
  // a later OK or cancel among them. The arguments that a cancel dropped stay dropped.
  virtual void clear_termination() = 0;
  // Marks the action as cancelled and drops its remaining arguments and any pending prompt. Returns
  // to its caller; the machine reaches its end state at the next match.
  virtual void cancel() = 0;
  // What `eval_action_*` returns, and a calling dialog receives, when the action has ended.
  virtual void set_action_result(Value result) = 0;

  // True when no argument and no queued line waits, so the next input comes from the user.
  virtual bool input_buffer_is_empty_p() = 0;
  // Queues a command line as if the user had typed it; the host reads it as its next input, once
  // the present one has been handled, and in the same way as a typed line: as data, a leading
  // name of a procedure being a command whose arguments are the rest of the line, anything else
  // an input for what waits. A bare name is read where the host reads the names that its user
  // types, in `pux`, which holds every dialog's symbol (`DialogFramework`) and the other modules'
  // commands (`Startup`). The module queues one line only, the bare command name
  // "library_parts_migration_examples" (the defaults dialog's push button); a terminating
  // command in it ends the dialog that waits, as a typed one would.
  virtual void put_buffer(const std::string& input) = 0;

  // Bracket a command that a dialog calls; they nest, and each successful begin has its end.
  // While one is open a dialog that starts by `eval_action_terminateal` is called, also when it
  // was opened while no action runs (by a procedure of the module that another module calls). A
  // nested input loop may run inside one: the load dialogs open one around the browser
  // (`Loaders::kx_catalog_laden`), while the replacement dialog's browser and the favourite's
  // question (`Displays::vn_display_question`) run without one. The host's nested loop behaves the
  // same either way: a command there that ends the open dialog waits until the loop and the
  // dialog's code have returned, and so the call has ended, and an interrupting one runs within
  // it and is never called. Begin may throw `Error` when the host cannot run a command now: the
  // module takes that as the command's failure, shows it, and runs nothing. The module ends each
  // call that it began before its machine call returns, on every way out, the host's abort
  // included, so a record ends with none open; the loop never calls `end_action_call` itself.
  virtual void begin_action_call() = 0;
  virtual void end_action_call() = 0;
  // Whether the running action was called, or an action call is open; outside every action, the
  // latter.
  virtual bool vn_call_action_active_p() = 0;
};

}  // namespace catalog
