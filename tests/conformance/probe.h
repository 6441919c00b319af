#pragma once

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "host/action_loop.h"
#include "host/dialog_framework.h"
#include "host/subactions.h"
#include "host_under_test.h"

namespace catalog::conformance {

// A dialog of the suite's own, which calls the action loop as the module's engine does: a state
// for its start, a top prompt that waits for a row's keyword, a state for each row, the exception
// state and the end state. It writes what happens into a log that the tests compare, and every
// transition key that the host is to run is stored so that it writes there too.
class Probe {
 public:
  // A row: one that prompts for a value, one that runs a selection of a part or of several, or
  // one that runs code in the middle of a state.
  struct Row {
    std::string keyword;
    enum class Kind { prompt, select, select_several, run } kind = Kind::prompt;
    Expected expected = Expected::length;
    std::function<void()> code{};
  };

  // `panel`: whether the dialog has a panel, and so a top prompt; one without ends after its start.
  Probe(Module& module, std::string name, std::vector<Row> rows, bool panel = true);
  // The host keeps the probe's transitions, which refer to it.
  Probe(const Probe&) = delete;
  Probe& operator=(const Probe&) = delete;

  std::string symbol() const;
  // The two ways in which the module starts a dialog.
  Value start(const List& arguments = {});
  Value interrupt(const List& arguments = {});

  // Defines the dialog's command procedure under its symbol, which starts the dialog, as the module
  // does at activation: `no_frame` interrupts the open dialog, `user_frame` ends it.
  void define_command(FrameType type);

  std::vector<std::string>& log() { return *log_; }
  // Shares the log with another probe, so that their order shows. Before the first start.
  void share_log(const Probe& other) { log_ = other.log_; }
  // Run in the state that starts the dialog, and in the exception state.
  std::function<void()> at_init;
  std::function<void()> at_exception;
  // Goes from the start to the end state without OK or cancel, as a dialog that refuses to start.
  bool refuse_start = false;
  // Refuses that many OKs at the end state, as an OK check that fails does, and that many cancels:
  // the action goes back to its top prompt, or ends without a result when it was called.
  int refuse_ok = 0;
  int refuse_cancel = 0;
  // What the end state gives as the action's result.
  Value result = Keyword{"probe-result"};
  // What the last selection picked.
  std::vector<Object> last_picks;
  // The result of the latest subaction, and the last input, when the end state was entered.
  std::vector<Object> picks_at_end;
  Value input_at_end;
  bool ended() const { return ended_; }

 private:
  struct State {
    enum class Stage { init, top_prompt, dispatch, row, exception, end } stage;
    int number;
    std::string symbol;
    const Row* row = nullptr;
  };
  using Next = const State*;

  void run(Call call);
  bool enter(const State& state);
  Next leave(const State& state);
  Next leave_row(const State& state);
  Next pass(const std::string& move, Next target, const Value& value = {}, bool prompted = false);
  Next find(State::Stage stage, const Row* row = nullptr) const;
  void note(const std::string& entry) { log_->push_back(name_ + ": " + entry); }

  Module& module_;
  std::string name_;
  std::vector<Row> rows_;
  bool panel_;
  std::vector<State> states_;
  std::shared_ptr<std::vector<std::string>> log_ = std::make_shared<std::vector<std::string>>();
  bool ended_ = false;
};

// A value as the tests' messages show it.
std::string describe(const Value& value);

}  // namespace catalog::conformance
