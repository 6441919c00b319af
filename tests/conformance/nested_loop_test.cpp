// The input loops that run in the middle of a state, the question and the browser, and the
// commands and the abort given inside them.
#include "addon/library.h"
#include "addon/variables.h"
#include "host/runtime.h"
#include "host/system.h"
#include "suite.h"

CATALOG_CONFORMANCE_FILE(nested_loop_test)

namespace catalog::conformance {
namespace {

using Kind = UserInput::Kind;
using testing::Contains;
using testing::Not;

// Each test puts its code into nested and types the keyword, which makes the outer dialog enter
// its row state and run that code there. The lambda reads nested only at that moment, so it can be
// exchanged between inputs, but it must be set before the keyword is given, because calling an
// empty std::function throws.
class NestedLoop : public HostCase {
 protected:
  // A dialog that runs the code when it is given the keyword :nested.
  Probe outer{module, "outer", {{"nested", Probe::Row::Kind::run, {}, [this] { nested(); }}}};
  std::function<void()> nested;
  const Value run_nested = Keyword{"nested"};
};

TEST_F(NestedLoop, AQuestionWaitsForItsAnswerInTheMiddleOfTheState) {
  // No answer at all: the inputs run out while the question is open.
  const std::optional<Kind> nothing;
  for (const auto& [answer, yes] :
       {std::pair{std::optional{Kind::yes}, true}, std::pair{std::optional{Kind::no}, false},
        std::pair{std::optional{Kind::cancel}, false}, std::pair{nothing, false}}) {
    // The answer goes into the dialog's own log, so its place between the state notes shows when
    // the question returned.
    nested = [&] {
      outer.log().push_back(module.displays.vn_display_question("Go on?") ? "yes" : "no");
    };
    outer.start();
    // What the start itself notes is dropped, so each expected log begins with the resume that the
    // keyword causes.
    outer.log().clear();
    // The keyword and the answer go in with one call. In the last case only the keyword is given,
    // and the question meets the end of the inputs.
    std::vector<UserInput> inputs = {typed(run_nested)};
    if (answer) inputs.push_back({*answer});
    host->user(inputs);
    // A single resume is expected. Had the machine returned while the question was open, the
    // answer would have resumed it and left a second note before the result.
    EXPECT_THAT(outer.log(), ElementsAre("outer: resume at pers::top-prompt", yes ? "yes" : "no"))
        << "vn_display_question returns the answer, true only for yes, false when the user turns "
           "away by cancel or by giving nothing more, and the machine that asks does not return "
           "meanwhile";
  }
}

TEST_F(NestedLoop, AnAnswerThatIsNeitherYesNorNoIsShownAndTheQuestionStays) {
  nested = [&] {
    outer.log().push_back(module.displays.vn_display_question("Go on?") ? "yes" : "no");
  };
  outer.start();
  outer.log().clear();
  // The tests count errors relative to this value, since the host's counter may already stand
  // above zero.
  const int errors = host->errors_shown();
  // All four inputs must go in together: inputs that run out end a question as "no", so the wrong
  // answers given on their own would close it before the yes.
  host->user({typed(run_nested), typed(Keyword{"maybe"}), typed(3), {Kind::yes}});
  EXPECT_EQ(host->errors_shown(), errors + 2)
      << "an answer to a question that is neither yes nor no is shown as an error";
  EXPECT_THAT(outer.log(), ElementsAre("outer: resume at pers::top-prompt", "yes"))
      << "... and the question stays open, and takes the answer that follows";
}

TEST_F(NestedLoop, TheBrowserLoadsTheChosenEntryInTheMiddleOfTheState) {
  const std::string entry = host->loadable_entry();
  Value loaded;
  Value selected;
  nested = [&] {
    // The loader gets the folder, which is the entry's path up to its last slash, while the user's
    // choice below names the entry in full.
    module.loaders.kx_catalog_laden(entry.substr(0, entry.rfind('/')));
    // The variables are read as soon as the loader returns, still inside the state, because that
    // is where a module's dialog would use them.
    loaded = module.get(variable::kx_catalog_part_to_pos);
    selected = module.get(variable::kx_cat_uict_something_selected);
    outer.log().push_back("browser closed");
  };
  outer.start();
  outer.log().clear();
  const int errors = host->errors_shown();
  // The first choice is the real path with a tail added, so it fails to load. The second succeeds
  // in the same open browser, without the keyword being typed again.
  host->user({typed(run_nested), chosen(entry + "-that-is-not-there"), chosen(entry)});
  EXPECT_EQ(host->errors_shown(), errors + 1)
      << "a choice that cannot be loaded is shown as an error, and the browser stays open";
  EXPECT_THAT(outer.log(), ElementsAre("outer: resume at pers::top-prompt", "browser closed"))
      << "kx_catalog_laden returns only once an entry has been chosen, and the machine that "
         "called it does not return meanwhile";
  // An assertion rather than an expectation, because the lines below dereference the object.
  ASSERT_TRUE(loaded.object()) << "the loader sets kx_catalog_part_to_pos to the new instance";
  EXPECT_TRUE(inquiries.exists(*loaded.object()));
  EXPECT_EQ(inquiries.vn_inq_parent_obj(*loaded.object()), std::nullopt)
      << "a loaded part is an instance under the root";
  EXPECT_TRUE(selected.is_true()) << "the loader sets kx_cat_uict_something_selected on success";

  // The last: the inputs run out while the browser is open.
  for (const std::optional<Kind> away :
       {std::optional{Kind::close}, std::optional{Kind::cancel}, std::optional<Kind>()}) {
    // The dialog is still waiting at its top prompt from the round before, so it is not started
    // again; only its log is emptied.
    outer.log().clear();
    std::vector<UserInput> inputs = {typed(run_nested)};
    if (away) inputs.push_back({*away});
    host->user(inputs);
    EXPECT_THAT(outer.log(), ElementsAre("outer: resume at pers::top-prompt", "browser closed"));
    // The successful load above left a part in the variable, and the code rereads it in each
    // round. An empty value here shows that the old part is not left standing for a caller to
    // place twice.
    EXPECT_FALSE(loaded) << "a loader that loads nothing leaves kx_catalog_part_to_pos empty";
    EXPECT_FALSE(selected) << "... and kx_cat_uict_something_selected";
  }
}

TEST_F(NestedLoop, AnAbortInAQuestionDropsTheArgumentsAndShowsNothing) {
  nested = [&] { module.displays.vn_display_question("Go on?"); };
  bool dropped = false;
  // The exception state is the first of the machine's code to run after the abort, so the buffer
  // is looked at there.
  outer.at_exception = [&] { dropped = loop.input_buffer_is_empty_p(); };
  // Started by a command, so that the question is open while arguments wait.
  const std::string asks = "kx-catalog-modul::conformance-asks";
  module.runtime.MFnew(asks, {0, 0}, [&](const List&) {
    // The first argument opens the question and the other two are still in the buffer when the
    // abort comes. Nothing was typed at the top prompt, so the log holds no resume.
    return outer.start({run_nested, run_nested, run_nested});
  });
  const int errors = host->errors_shown();
  host->user({command(asks), {Kind::abort}});
  // Neither an end state nor a second question appears: the abort unwinds the code that asked, and
  // the waiting keywords do not run it again.
  EXPECT_THAT(outer.log(),
              ElementsAre("outer: entry", "outer: start", "outer: exception", "outer: exit"))
      << "the host's abort leaves the question through the module, and the loop calls the "
         "machine for its exception state";
  EXPECT_TRUE(dropped) << "the host's abort drops the action's remaining arguments";
  EXPECT_EQ(host->errors_shown(), errors) << "the loop shows nothing for the host's own abort";
}

TEST_F(NestedLoop, AnAbortInACalledActionsQuestionEndsOnlyThatAction) {
  // Without a panel the inner dialog goes from its first state straight to the end, so its
  // question is asked from at_init. It writes to the outer log, which makes the order of the two
  // dialogs visible.
  Probe inner(module, "inner", {}, false);
  inner.share_log(outer);
  inner.at_init = [&] { module.displays.vn_display_question("Go on?"); };
  nested = [&] {
    loop.begin_action_call();
    inner.start();
    // This line is reached only if inner.start returns normally. An abort that went on through the
    // caller would skip it and leave the log without the last entry.
    outer.log().push_back(loop.vn_call_action_active_p() ? "call open" : "call ended");
    loop.end_action_call();
  };
  outer.start();
  outer.log().clear();
  host->user({typed(run_nested), {Kind::abort}});
  EXPECT_THAT(outer.log(),
              ElementsAre("outer: resume at pers::top-prompt", "inner: entry", "inner: start",
                          "inner: exception", "inner: exit", "call open"))
      << "the host's abort in a called action's question ends that action alone, through its "
         "exception state; its caller's code goes on, and its action call stays open until that "
         "code ends it";
  EXPECT_FALSE(outer.ended()) << "... and the caller waits at its top prompt again";
}

TEST_F(NestedLoop, AnInterruptInsideTheQuestionOfADialogWithoutAPanelEndsTheQuestion) {
  Probe asker(module, "asker", {}, false);
  asker.at_init = [&] {
    outer.log().push_back(module.displays.vn_display_question("Go on?") ? "yes" : "no");
  };
  // Registered without a frame, both commands interrupt the running dialog instead of ending it.
  asker.define_command(FrameType::no_frame);
  Probe favourite(module, "favourite", {}, false);
  favourite.define_command(FrameType::no_frame);
  asker.share_log(outer);
  favourite.share_log(outer);
  outer.start();
  outer.log().clear();
  // The second command arrives while the question of the first is open. The running action is then
  // the asker, whereas the innermost one with a panel is the outer dialog.
  host->user({command(asker.symbol()), command(favourite.symbol())});
  // The question gives "no", yet the asker ends with OK, because a probe without a panel goes to
  // its end whatever at_init did. Only after the outer dialog has been continued and resumed does
  // the second command interrupt it in turn.
  EXPECT_THAT(outer.log(),
              ElementsAre("outer: interrupted", "asker: entry", "asker: start", "no",
                          "asker: end with OK", "asker: exit", "outer: continued",
                          "outer: resume at pers::top-prompt after an interrupt",
                          "outer: interrupted", "favourite: entry", "favourite: start",
                          "favourite: end with OK", "favourite: exit", "outer: continued",
                          "outer: resume at pers::top-prompt after an interrupt"))
      << "an interrupting command inside a nested loop while the running action is not the "
         "innermost one with a panel ends the loop as a cancel, and starts once the module has "
         "returned, interrupting the action that then waits";
}

TEST_F(NestedLoop, ACommandInsideANestedLoopInterruptsOrEndsItAsACancel) {
  const std::string entry = host->loadable_entry();
  // The two functions log how their loop ended, so the same cases can be run for the question and
  // for the browser.
  const std::function<void()> question = [&] {
    outer.log().push_back(module.displays.vn_display_question("Go on?") ? "yes" : "no");
  };
  const std::function<void()> browser = [&] {
    module.loaders.kx_catalog_laden(entry.substr(0, entry.rfind('/')));
    outer.log().push_back(module.get(variable::kx_catalog_part_to_pos) ? "loaded" : "not loaded");
  };
  Probe favourite(module, "favourite", {}, false);
  favourite.define_command(FrameType::no_frame);
  Probe next(module, "next", {{"length"}});
  next.define_command(FrameType::user_frame);
  favourite.share_log(outer);
  next.share_log(outer);
  // A procedure that starts no action and has no frame2::action-eval.
  const std::string plain = "kx-catalog-modul::conformance-plain";
  // No property is set for this name, in contrast to define_command, and that is what makes it a
  // plain procedure to the host.
  module.runtime.MFnew(plain, {0, 0}, [&](const List&) {
    outer.log().push_back("plain");
    return Value();
  });
  // No resume follows the continue note: the machine is still inside its state, and the nested
  // loop itself takes the next input.
  const Texts interrupt = {"outer: interrupted",     "favourite: entry", "favourite: start",
                           "favourite: end with OK", "favourite: exit",  "outer: continued"};
  // The first resume is the dialog being called back at its top prompt, to which it returned after
  // the nested code. It finds itself terminated, cancels and exits before the next dialog is
  // entered.
  const Texts end_and_start = {"outer: resume at pers::top-prompt", "outer: end cancelled",
                               "outer: exit", "next: entry", "next: start"};
  // The log is taken by value and returned, so the shared lists stay unchanged when several cases
  // extend them.
  const auto then = [](Texts log, const Texts& more) {
    log.insert(log.end(), more.begin(), more.end());
    return log;
  };
  // An empty notices field means that the count is not checked. The plain procedure expects 1,
  // since only the nested loop ends, and the terminating command expects 2, since the waiting
  // dialog is cancelled as well.
  const struct {
    const char* contract;
    std::function<void()> code;
    std::vector<UserInput> inputs;
    Texts log;
    // The notices that follow: one for the nested loop that a command ends, and one for the
    // dialog that a start then cancels. What an interrupt tells, if anything, is the host's.
    std::optional<std::size_t> notices;
  } cases[] = {
      {"an interrupting command inside a question interrupts the running action, which is not "
       "resumed: the continue transition runs, and the question takes the next input",
       question,
       {command(favourite.symbol()), {Kind::yes}},
       then(interrupt, {"yes"}),
       {}},
      {"an interrupting command inside the browser interrupts the running action, which is not "
       "resumed: the continue transition runs, and the browser takes the next input",
       browser,
       {command(favourite.symbol()), chosen(entry)},
       then(interrupt, {"loaded"}),
       {}},
      {"a command that ends the open dialog ends a question as a cancel, and starts once the "
       "module has returned",
       question,
       {command(next.symbol())},
       then({"no"}, end_and_start),
       2},
      {"a command that ends the open dialog ends the browser as a cancel, and starts once the "
       "module has returned",
       browser,
       {command(next.symbol())},
       then({"not loaded"}, end_and_start),
       2},
      {"a plain procedure, whose symbol has no frame2::action-eval, ends a question as a cancel, "
       "and runs once the module has returned, leaving the dialog waiting",
       question,
       {command(plain)},
       {"no", "plain"},
       1},
      {"a plain procedure ends the browser as a cancel, and runs once the module has returned",
       browser,
       {command(plain)},
       {"not loaded", "plain"},
       1},
  };
  // The load dialogs run the browser inside an action call, the others their loops without one.
  for (const bool in_action_call : {false, true}) {
    for (const auto& [contract, code, inputs, log, notices] : cases) {
      // The function is copied into the lambda, because nested outlives the loop's binding.
      nested = [&, code = code] {
        if (!in_action_call) return code();
        module.loop.begin_action_call();
        code();
        module.loop.end_action_call();
      };
      // Depending on the case before, the outer dialog or the one that replaced it is still open.
      // Starting anew ends that, and for this reason the log is cleared and the counters are read
      // only afterwards.
      outer.start();
      outer.log().clear();
      std::vector<UserInput> given = {typed(run_nested)};
      given.insert(given.end(), inputs.begin(), inputs.end());
      const int errors = host->errors_shown();
      const std::size_t notices_before = host->notices().size();
      host->user(given);
      // The resume from typing the keyword comes first in each case, so it is added here instead
      // of in the table.
      EXPECT_EQ(outer.log(), then({"outer: resume at pers::top-prompt"}, log))
          << contract << (in_action_call ? ", also inside an action call" : "");
      EXPECT_EQ(host->errors_shown(), errors)
          << "a command given inside a nested loop is no error: the host tells of the loop that "
             "it ends by a notice, Displays::display";
      if (notices) {
        EXPECT_EQ(host->notices().size() - notices_before, *notices)
            << contract << ": the host tells by a notice of the question or the browser that the "
            << "command ends, and of any dialog that a start then cancels";
      }
    }
  }
}

}  // namespace
}  // namespace catalog::conformance
