#pragma once

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "dialog/dialog.h"
#include "host/action_loop.h"

namespace catalog {

// The state machine of one run. Each state has two halves: `enter` does its work or asks for input,
// and `leave` looks at the outcome and takes a transition. The host resumes it between the two.
class Machine {
 public:
  explicit Machine(std::unique_ptr<Dialog> run);

  void operator()(Call call);

 private:
  enum class Stage {
    pre_init,
    init,
    top_prompt,
    top_prompt_real,
    top_opt,
    input,
    extract,
    check,
    exception,
    end
  };

  struct State {
    Stage stage;
    Slot* slot;  // of an input, extract or check state
    std::string symbol;
    int number;
  };

  // The state to enter next; null gives control back to the host.
  using Next = const State*;

  void number_states();
  Next state(Stage stage, const Slot* slot = nullptr) const;
  bool waits(const State& state) const;

  bool enter(const State& state);
  bool enter_input(Slot& slot);
  Value check_state_input();

  Next leave(const State& state);
  Next leave_top_prompt();
  Next dispatch();
  Next choose_variable(Slot& slot, const Keyword& keyword);
  Next leave_subaction(Slot& slot);
  Next leave_extract(Slot& slot);
  Next leave_prompt(Slot& slot);
  Next accept(Slot& slot, const Value& input);
  Next switch_indicator(Slot& slot, bool on);
  Next leave_check(Slot& slot);
  Next leave_end();

  Next pass(const std::string& key, Next target, const Value& value = {}, bool prompted = false);
  Next pass(DialogMove move, Stage target, const Value& value = {});
  Next pass(const Slot& slot, VariableMove move, Next target, const Value& value = {});
  // Ends an input: on to the variable's next one if it has one, else to `target`.
  Next go_on(const Slot& slot, VariableMove move, Stage target, const Value& value = {});
  void show_readiness();
  Next break_off(Slot& slot);
  bool is_variable_keyword(const Value& input) const;

  std::unique_ptr<Dialog> run_;
  Module& module_;
  ActionLoop& loop_;
  const Definition& definition_;
  std::vector<State> states_;

  Value prompt_variable_keyword_;         // the variable that the dispatch enters next
  const Slot* disabled_input_ = nullptr;  // the disabled variable that the last input named
  bool extract_accepted_ = false;
  Value checked_value_;
};

}  // namespace catalog
