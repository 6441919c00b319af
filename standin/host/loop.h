#pragma once

#include <deque>
#include <memory>
#include <optional>
#include <set>
#include <utility>

#include "host/action_loop.h"
#include "host/graphics.h"
#include "host/subactions.h"
#include "standin/host/framework.h"
#include "standin/host/model.h"

namespace standin {

// The record of one running action.
struct Action {
  enum class Waiting { no, at_prompt, in_subaction };
  enum class Termination { none, ok, cancel };

  std::string dialog;
  StateMachine machine;
  bool called = false;      // by another dialog, which gives all its input
  bool interrupts = false;  // the action below it
  std::deque<Value> inputs;
  // How many of the first inputs are still the arguments that it was started with; the user's
  // inputs for a subaction that waits follow them.
  std::size_t arguments = 0;

  int state = 0;
  bool asked = false;   // for an input, at a prompt or in a subaction
  bool failed = false;  // went through its exception state
  Value last_input;
  Value result;
  Waiting waiting = Waiting::no;
  Termination termination = Termination::none;
  bool interrupted = false;
  int open_calls = 0;

  std::string prompt;  // with what it takes
  Expected expected = Expected::keyword;
  bool subaction_open = false;
  SubactionResult subaction;  // as far as it has got
  std::set<Object> picked;
  std::set<Object> highlights;

  // The next input; when there is none the action waits, or a called one ends with OK.
  std::optional<Value> take_input(Waiting where);
  Value pop_input();
};

// The action loop: a stack of actions, of which the top one gets the input.
class Loop : public ActionLoop, public Highlights {
 public:
  Loop(const Framework& framework, Model& model, Displays& displays, const Faults& faults)
      : framework_(framework), model_(model), displays_(displays), faults_(faults) {}

  Value eval_action_terminateal(const std::string& dialog, StateMachine machine,
                                const List& arguments) override;
  Value eval_action_interrupt(const std::string& dialog, StateMachine machine,
                              const List& arguments) override;

  void clear_transient_fields() override { current().result = {}; }
  void init_state_form(const std::string& state, int number) override;
  int current_state() override { return current().state; }
  void handle_state_form(Value result) override { current().last_input = std::move(result); }
  bool handle_state_form(const Prompt& prompt) override;
  Value last_state_input() override { return current().last_input; }
  bool try_conversions(Expected expected) override;
  void invalid_action_input() override;
  // A typed point has no pointer to follow.
  void end_catch_operation_flyby() override {}
  std::string get_top_prompt_default_text() override {
    return "Give a row's keyword, ok or cancel";
  }

  bool match_otherwise() override {
    return !match_interrupt_transition() && !match_terminate_transition();
  }
  bool match_interrupt_transition() override { return current().interrupted; }
  bool match_terminate_transition() override {
    return current().termination != Action::Termination::none;
  }
  bool terminate_immediatly() override {
    return current().waiting == Action::Waiting::in_subaction;
  }
  bool handle_transition(const Value& value, bool prompted, const std::string& key) override;
  bool positive_terminate() override;
  void clear_termination() override;
  void cancel() override;
  void set_action_result(Value result) override { current().result = std::move(result); }
  bool input_buffer_is_empty_p() override { return current().inputs.empty() && buffer_.empty(); }
  void put_buffer(const std::string& input) override { buffer_.push_back(input); }
  void begin_action_call() override;
  void end_action_call() override { --current().open_calls; }
  bool vn_call_action_active_p() override { return current().called || current().open_calls > 0; }

  void persistent_hilite_variable(const std::vector<Object>& objects) override;
  void persistent_unhilite_variable(const std::vector<Object>& objects,
                                    const std::vector<Object>& assigned) override;
  void hilite_clear_all() override { current().highlights.clear(); }
  // What every action's lasting highlights show now.
  std::set<Object> highlighted() const;

  bool has_action() const { return !stack_.empty(); }
  // Outside every action this is an idle record.
  Action& current() { return stack_.empty() ? idle_ : *stack_.back(); }
  // The innermost dialog that has a panel; empty when there is none.
  std::string panel_dialog() const;
  // How many actions stand up to that dialog, it among them; 0 when there is none. Fewer than that
  // later means that it has ended.
  std::size_t panel_depth() const;
  std::size_t depth() const { return stack_.size(); }
  // Whether a command whose `frame2::action-eval` is given may start in the middle of the running
  // code, as in the browser or a question: only one that interrupts, `(frame2::interrupt 0)`, and
  // only the innermost dialog with a panel, so that interruptions do not pile up. Any other, a
  // plain procedure without the property among them, starts once that code returns.
  bool may_start_inside(const Value& action_eval);
  // What an error adds to what a prompt takes: the rows, named when the input looks like one.
  std::string or_rows(const Value& input) const;
  // The next line that a dialog has queued.
  std::optional<std::string> take_buffered();
  // The arguments that the actions which ended since the last call had not read, as they had
  // ended, been cancelled or aborted first, in order; none of an action that another one called.
  List take_unread_arguments() { return std::exchange(unread_arguments_, {}); }
  // The next argument that the running command was given on its line and has not read, for a
  // question or the browser that opens before it does: that input was typed ahead of all that
  // follows. None for a called action, whose arguments its caller gives.
  std::optional<Value> take_typed_ahead();

  // Cancels the waiting actions from the top, stopping at one that runs, and tells the user of
  // each when a dialog of the title `starting` is what cancels them. One that waits again after its
  // cancel ends through its exception state.
  void cancel_waiting(const std::optional<std::string>& starting = std::nullopt);
  // The user's input to the action that waits.
  void feed(Value input);
  void terminate(Action::Termination how);
  void abort();
  // As its panel names it.
  std::string title(const std::string& dialog) const;
  // Those of the actions that are open, the topmost first.
  std::vector<std::string> open_titles() const;

 private:
  // By `eval_action_terminateal`; by `eval_action_interrupt` while no action is on the stack, or
  // above the topmost one.
  enum class Start { terminateal, alone, interrupting };
  Value start(const std::string& dialog, StateMachine machine, const List& arguments, Start how);
  // Runs the code under the loop's catch, for the topmost action: what escapes is shown, the
  // host's own abort drops the remaining inputs. False when it failed.
  bool guarded(const std::function<void()>& code);
  // The transitions that the loop runs itself fail as the machine does, and the loop goes on.
  void run_transition(const std::string& key);
  // Returns the action's result when it has ended.
  Value drive(Call call);
  Value finish();
  // Drops the action's inputs, keeping its own arguments among them for `take_unread_arguments`.
  void drop_inputs(Action& action);
  bool has_panel(const Action& action) const;
  // Whether the action ended as its dialog ends when it refuses to start: neither asked for
  // anything, nor failed, nor ended with OK or cancel, which a dialog with a panel needs.
  bool refused_to_start(const Action& action) const;

  const Framework& framework_;
  Model& model_;
  Displays& displays_;
  const Faults& faults_;
  std::vector<std::unique_ptr<Action>> stack_;
  Action idle_;
  std::deque<std::string> buffer_;
  List unread_arguments_;
};

// The notice that tells the user what a starting command cancels, a dialog or the question or
// browser that it waits in; a cancel by a command is no error.
std::string cancelled_notice(const std::string& cancelled, const std::string& starting);

}  // namespace standin
