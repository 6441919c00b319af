// The action loop: each sequence of calls on which the module's dialogs rely, driven by the
// suite's own dialog.
#include <stdexcept>

#include "host/graphics.h"
#include "host/runtime.h"
#include "suite.h"

// Drives the action loop through scripted dialogs and checks the exact order in which it calls
// them. A test builds probes from rows, sets hooks or refusal counts on them, starts one with a
// list of arguments, and then feeds user input through the host. The probes write what happens to
// them into a log, which the test compares with the expected sequence, often together with the
// host's count of shown errors. Host, module and loop are shared by the probes of a test, so an
// action left waiting affects the next start: where a test loops over cases, it ends one pass's
// action before the next.
CATALOG_CONFORMANCE_FILE(loop_test)

namespace catalog::conformance {
namespace {

using testing::Contains;
using testing::Not;
using Kind = UserInput::Kind;
using Row = Probe::Row;

// These keywords must spell the same text as the rows of the fixture below: given as an argument
// or typed at the top prompt, they lead to the row of that name, and what follows them in the list
// is that row's value.
const Keyword length{"length"};
const Keyword part{"part"};

class Loop : public HostCase {
 protected:
  Object plate = object("/rig/plate");
  Row length_row{"length"};
  Row part_row{"part", Row::Kind::select};
  // A row that runs the code in the middle of a state.
  static Row run(const std::string& keyword, std::function<void()> code) {
    // The code runs when the row's keyword arrives as input, so it executes while the dialog's
    // action is running and not waiting. That is how the tests reach the loop from inside a state,
    // for instance to open an action call or to cancel.
    return {keyword, Row::Kind::run, {}, std::move(code)};
  }
};

TEST_F(Loop, EntryRunsBeforeTheMachineAndExitAfterItsEnd) {
  Probe outer(module, "outer", {length_row});
  // The hook runs as part of start(), before anything has been fed to the action, which makes it
  // the one place where the absence of an earlier input can be seen.
  outer.at_init = [&] {
    EXPECT_FALSE(loop.last_state_input()) << "last_state_input is NIL before any input";
  };
  // No arguments are given, so the dialog stops at its top prompt and start() returns early. The
  // log ends at "start" here; the resume and both ending lines appear only after the user's OK
  // below.
  EXPECT_EQ(outer.start(), Value()) << "eval_action_terminateal gives NIL while the action waits";
  EXPECT_THAT(outer.log(), ElementsAre("outer: entry", "outer: start"))
      << "the loop runs the dialog's _entry transition before it starts the machine";
  host->user({{Kind::ok}});
  EXPECT_THAT(outer.log(),
              ElementsAre("outer: entry", "outer: start", "outer: resume at pers::top-prompt",
                          "outer: end with OK", "outer: exit"))
      << "OK resumes the machine, which ends, and then the loop runs the _exit transition";

  // The last argument, false, makes a dialog without a panel. With no rows to wait in, it runs
  // from entry to exit inside start(), so no user input is needed to see its end.
  Probe stopped(module, "stopped", {}, false);
  stopped.at_init = [&] { loop.cancel(); };
  stopped.start();
  EXPECT_THAT(stopped.log(), ElementsAre("stopped: entry", "stopped: start",
                                         "stopped: end cancelled", "stopped: exit"))
      << "a dialog without a panel ends with OK unless it was cancelled";

  // Three endings are told apart in this test: cancelled outright, neither confirmed nor
  // cancelled, and plain. This probe has a panel, so reaching the end state without OK counts as
  // cancelled, whereas the panel-less one below counts as OK in the same situation.
  Probe refused(module, "refused", {length_row});
  refused.refuse_start = true;
  refused.start();
  EXPECT_THAT(refused.log(), ElementsAre("refused: entry", "refused: start",
                                         "refused: end cancelled", "refused: exit"))
      << "positive_terminate is false for a dialog with a panel that reaches its end state "
         "without OK or cancel, as when it refuses to start";

  Probe quick(module, "quick", {}, false);
  EXPECT_EQ(quick.start(), quick.result)
      << "eval_action_terminateal gives the action's result when the action has ended at once";
  EXPECT_THAT(quick.log(),
              ElementsAre("quick: entry", "quick: start", "quick: end with OK", "quick: exit"))
      << "a dialog without a panel ends with OK";
}

TEST_F(Loop, OkAndCancelArriveAsATerminationAndAResume) {
  // Both passes expect the same sequence up to the end line, so only that line is kept beside the
  // key.
  for (const auto& [key, end] : {std::pair{Kind::ok, "outer: end with OK"},
                                 std::pair{Kind::cancel, "outer: end cancelled"}}) {
    Probe outer(module, "outer", {length_row});
    // The keyword is consumed and no value follows, so the dialog waits inside the length state.
    // That is why the resume names kx-catalog-modul::length and not the top prompt.
    outer.start({length});
    host->user({{key}});
    EXPECT_THAT(outer.log(),
                ElementsAre("outer: entry", "outer: start",
                            "outer: resume at kx-catalog-modul::length", end, "outer: exit"))
        << "OK and cancel reach the waiting action as its termination, with a resume in the "
           "state where it waits, never as an input";
    EXPECT_EQ(outer.input_at_end, Value(length))
        << "OK and cancel leave last_state_input as it is: the keyword that led to the prompt";
  }
}

TEST_F(Loop, AStartThatEndsTheOpenDialogCancelsItFirst) {
  Probe outer(module, "outer", {length_row});
  Probe next(module, "next", {length_row});
  // With one log for both probes, the comparison also fixes the order between the two dialogs: the
  // old one must have run its exit before the new one runs its entry. Two separate logs could not
  // show that.
  next.share_log(outer);
  outer.start({length});
  const int errors = host->errors_shown();
  next.start();
  EXPECT_THAT(
      outer.log(),
      ElementsAre("outer: entry", "outer: start", "outer: resume at kx-catalog-modul::length",
                  "outer: end cancelled", "outer: exit", "next: entry", "next: start"))
      << "eval_action_terminateal first cancels the dialog that waits, which ends as by cancel";
  EXPECT_EQ(host->errors_shown(), errors)
      << "the user is told which dialog the start cancels by a notice (Displays::display), not "
         "an error";
}

TEST_F(Loop, AStartTellsOfEachDialogThatItCancelsByANotice) {
  Probe outer(module, "outer", {length_row});
  // Registered again without a title, so that the notice names it by its symbol.
  module.framework.set_dialog_ui_data(outer.symbol(),
                                      {.panel_name = "conformance-outer-dialog-panel"});
  // An interrupting dialog with a panel, which waits above the one that it interrupts.
  Probe over(module, "over", {length_row});
  Probe next(module, "next", {length_row});
  outer.start();
  // The interrupt leaves outer waiting underneath, so two actions wait when next starts. Over
  // comes off first and outer second, which is the order expected of the notices.
  over.interrupt();
  // Earlier steps may have produced notices of their own, so the count is taken just before the
  // start and only the entries after it are compared.
  const std::size_t before = host->notices().size();
  const int errors = host->errors_shown();
  next.start();
  const std::vector<std::string> notices = host->notices();
  EXPECT_THAT(
      Texts(notices.begin() + static_cast<std::ptrdiff_t>(before), notices.end()),
      ElementsAre(testing::HasSubstr("Conformance over"), testing::HasSubstr(outer.symbol())))
      << "eval_action_terminateal tells the user of each waiting dialog that it cancels, from the "
         "top, by a notice of its own that names the dialog by its registered title, or by its "
         "symbol when the title is empty";
  EXPECT_EQ(host->errors_shown(), errors) << "a cancel that a start makes is no error";
}

TEST_F(Loop, AnActionThatWaitsAgainWhenCancelledEndsThroughItsExceptionState) {
  Probe outer(module, "outer", {length_row});
  Probe next(module, "next", {length_row});
  next.share_log(outer);
  // The count covers a single refusal. The loop must not use it up and then cancel a second time:
  // the expected log has one "cancel refused" and no "end cancelled", and reaches the exit by way
  // of the exception state.
  outer.refuse_cancel = 1;
  outer.start();
  next.start();
  EXPECT_THAT(outer.log(),
              ElementsAre("outer: entry", "outer: start", "outer: resume at pers::top-prompt",
                          "outer: cancel refused", "outer: back at the top prompt",
                          "outer: exception", "outer: exit", "next: entry", "next: start"))
      << "eval_action_terminateal cancels a waiting action once; when it waits again, the loop "
         "calls it for its exception state, which ends it, and then starts the new action";
}

TEST_F(Loop, APromptsInputIsTheLastStateInputWhenTheMachineIsResumed) {
  Probe outer(module, "outer", {length_row});
  // Only the keyword is given here, so the value has to come from the user and the log shows a
  // resume before it. The second half of the test passes the value as an argument, where no wait
  // is needed.
  outer.start({length});
  host->user({typed(12.5)});
  EXPECT_THAT(outer.log(),
              ElementsAre("outer: entry", "outer: start",
                          "outer: resume at kx-catalog-modul::length", "outer: length took 12.5"))
      << "the user's input to a prompt is in last_state_input before the machine is resumed";

  outer.log().clear();
  // The dialog is still waiting at its top prompt after taking 12.5, so this start first cancels
  // it and the log also receives the lines of that ending. For this reason the check looks for one
  // line and does not compare the whole log.
  outer.start({length, 7.5});
  EXPECT_THAT(outer.log(), Contains("outer: length took 7.5"))
      << "a prompt takes the next argument at once, and handle_state_form gives true";
}

TEST_F(Loop, ThePromptsConversionsTakeWhatTheyExpect) {
  // Each entry holds the expected kind, the input and whether it suits. Near misses matter most:
  // the text "3" is no number, the keyword on suits on_off but not length, and a list of two
  // numbers is no point while a Vec3 is. NIL is included because it must be reported as unsuitable
  // and not be mistaken for missing input.
  const std::tuple<Expected, Value, bool> cases[] = {
      {Expected::on_off, Keyword{"on"}, true},
      {Expected::on_off, 1, false},
      {Expected::number, 3, true},
      {Expected::number, "3", false},
      {Expected::length, 2.5, true},
      {Expected::length, Keyword{"x"}, false},
      {Expected::length, Keyword{"on"}, false},
      {Expected::point, Vec3{1, 2, 3}, true},
      {Expected::point, List{1, 2}, false},
      {Expected::text, "words", true},
      {Expected::text, Keyword{"words"}, false},
      {Expected::keyword, Keyword{"any"}, true},
      {Expected::keyword, 4, false},
      {Expected::keyword, Value(), false},
  };
  for (const auto& [expected, input, suits] : cases) {
    Probe outer(module, "outer", {{"value", Row::Kind::prompt, expected}});
    const int errors = host->errors_shown();
    outer.start({Keyword{"value"}, input});
    // The expected line is built with the same describe() for both outcomes. For the number case
    // with 3 it begins "outer: value took ", and for the text "3" it begins "outer: value does not
    // take ".
    const std::string took =
        "outer: value " + std::string(suits ? "took " : "does not take ") + describe(input);
    EXPECT_THAT(outer.log(), Contains(took))
        << "try_conversions for Expected " << static_cast<int>(expected) << " and "
        << describe(input) << "; match_otherwise must accept any ordinary input, NIL included";
    EXPECT_EQ(host->errors_shown(), errors + (suits ? 0 : 1))
        << "invalid_action_input shows the user that the input does not suit";
    // The probe goes with this pass: its action must not be left for the next start to cancel.
    host->user({{Kind::cancel, {}}});
    // After a suitable value the dialog waits at its top prompt, and after a refused one it still
    // waits at the value prompt. The cancel above has to end it from either place.
    EXPECT_TRUE(outer.ended());
  }
}

TEST_F(Loop, ARefusedValueWaitsAtTheSamePromptForTheNextInput) {
  Probe outer(module, "outer", {length_row});
  // The refused keyword is the last argument, so nothing is left when the prompt is entered again
  // and the dialog waits. The 5 typed next is taken without repeating the keyword length, which
  // shows that the state did not change.
  outer.start({length, Keyword{"x"}});
  host->user({typed(5)});
  EXPECT_THAT(outer.log(),
              ElementsAre("outer: entry", "outer: start", "outer: length does not take :x",
                          "outer: resume at kx-catalog-modul::length", "outer: length took 5"))
      << "invalid_action_input ends nothing and leaves last_state_input as it is; the prompt "
         "entered again waits, and the next input takes the refused one's place";
}

TEST_F(Loop, AWaitingSelectionTakesItsPickWhenCalledAgain) {
  Probe outer(module, "outer", {part_row});
  EXPECT_EQ(outer.start({part}), Value());
  EXPECT_THAT(outer.log(), ElementsAre("outer: entry", "outer: start", "outer: part waits"))
      << "a selection that waits for the user makes terminate_immediatly true";
  const int errors = host->errors_shown();
  // The first pick is an object that the selection refuses and the second one suits. Both come in
  // one call, so the error count must rise by exactly one, and the selection must survive the
  // refusal to take plate.
  host->user({picked(object("/rig")), picked(plate)});
  EXPECT_EQ(host->errors_shown(), errors + 1)
      << "a pick that the selection does not take is shown as an error, and the selection stays "
         "open";
  // Whether the machine is resumed for the refused pick too is the host's choice.
  const Texts& log = outer.log();
  // The log may hold extra resume lines in its middle, so only its first three and last two lines
  // are compared. Five entries are the least for which these two slices do not overlap, and the
  // assertion stops the test before a shorter log could make the iterators run out of range.
  ASSERT_GE(log.size(), 5U);
  EXPECT_THAT(Texts(log.begin(), log.begin() + 3),
              ElementsAre("outer: entry", "outer: start", "outer: part waits"));
  EXPECT_THAT(Texts(log.end() - 2, log.end()),
              ElementsAre("outer: resume at kx-catalog-modul::part", "outer: part picked 1"))
      << "the pick reaches the selection when the machine calls it again in the same state, and "
         "last_state_input is no longer the keyword that opened the selection";
  EXPECT_THAT(outer.last_picks, ElementsAre(plate));

  outer.log().clear();
  // The same keyword plays two parts: at the top prompt the first one opens the selection, and
  // inside the open selection the second one ends it. The action itself goes on afterwards.
  host->user({typed(part), typed(part)});
  EXPECT_THAT(outer.log(),
              ElementsAre("outer: resume at pers::top-prompt", "outer: part waits",
                          "outer: resume at kx-catalog-modul::part", "outer: part ended by :part"))
      << "one of the dialog's keywords ends a selection as its exit input, which is a result";

  outer.log().clear();
  // The dialog is back at its top prompt, so part opens a new selection, and OK arrives while that
  // one is still empty. The plate picked earlier in this test is what would show up in
  // picks_at_end if the old result were kept.
  host->user({typed(part), {Kind::ok}});
  EXPECT_THAT(outer.log(), ElementsAre("outer: resume at pers::top-prompt", "outer: part waits",
                                       "outer: resume at kx-catalog-modul::part",
                                       "outer: end with OK", "outer: exit"))
      << "OK in the middle of a selection ends the action, and leaves terminate_immediatly false";
  EXPECT_THAT(outer.picks_at_end, testing::IsEmpty())
      << "last_transf_result is emptied when a subaction starts: OK during a selection gives the "
         "picks so far or nothing, never an earlier result";
}

TEST_F(Loop, ARefusedOkOrCancelGoesBackToTheTopPrompt) {
  for (const Kind termination : {Kind::ok, Kind::cancel}) {
    // One body serves both terminations. The choice selects which refusal count is set to 1 and
    // which words are expected, so the two must behave alike apart from the final end line.
    const bool ok = termination == Kind::ok;
    const std::string which = ok ? "OK" : "cancel";
    Probe outer(module, "outer", {length_row});
    (ok ? outer.refuse_ok : outer.refuse_cancel) = 1;
    outer.start();
    host->user({{termination}});
    EXPECT_THAT(outer.log(),
                ElementsAre("outer: entry", "outer: start", "outer: resume at pers::top-prompt",
                            "outer: " + which + " refused", "outer: back at the top prompt"))
        << "clear_termination takes the " << which
        << " back and makes the last input top_prompt_input, and the action goes on";
    outer.log().clear();
    // The single refusal is used up by now. Taking a value in between shows that the action really
    // works again, and the second termination, the same key as before, must then be accepted.
    host->user({typed(length), typed(5), {termination}});
    EXPECT_THAT(outer.log(),
                ElementsAre("outer: resume at pers::top-prompt",
                            "outer: resume at "
                            "kx-catalog-modul::length",
                            "outer: length took 5", "outer: resume at pers::top-prompt",
                            ok ? "outer: end with OK" : "outer: end cancelled", "outer: exit"))
        << "after a refused " << which
        << " the termination is none again: the action takes its inputs as before, and the next "
        << which << " ends it";
  }
}

TEST_F(Loop, AnInterruptRunsItsTransitionsAndResumesTheWaitingAction) {
  Probe outer(module, "outer", {length_row});
  // Without a panel or rows this dialog starts and ends within interrupt(), so that call can
  // return its result, and by then the waiting dialog has already been continued and resumed.
  Probe favourite(module, "favourite", {}, false);
  favourite.share_log(outer);
  outer.start();
  EXPECT_EQ(favourite.interrupt(), favourite.result);
  EXPECT_THAT(
      outer.log(),
      ElementsAre("outer: entry", "outer: start", "outer: interrupted", "favourite: entry",
                  "favourite: start", "favourite: end with OK", "favourite: exit",
                  "outer: continued", "outer: resume at pers::top-prompt after an interrupt"))
      << "an interrupt runs (D frame2::action-interrupt-by-iaction) of the waiting dialog D, and "
         "when the interrupting action has ended, (D frame2::action-continue-from-iaction), and "
         "then resumes D with match_interrupt_transition true";

  outer.log().clear();
  // Only the first resume after the interrupt carries the "after an interrupt" suffix. These two
  // inputs each cause a further resume, and neither line may show it.
  host->user({typed(length), typed(4.0)});
  EXPECT_THAT(outer.log(),
              ElementsAre("outer: resume at pers::top-prompt",
                          "outer: resume at kx-catalog-modul::length", "outer: length took 4"))
      << "entering its state again ends match_interrupt_transition, and the dialog goes on";
}

TEST_F(Loop, AnInterruptFromRunningCodeIsNeverCalledAndResumesNothing) {
  Probe favourite(module, "favourite", {}, false);
  // The flag starts as true, the opposite of the expected answer, so the check at the end also
  // fails if the hook never runs.
  bool called = true;
  favourite.at_init = [&] { called = loop.vn_call_action_active_p(); };
  Probe outer(module, "outer", {run("favourite", [&] {
                // An action call is deliberately open around the interrupt. A plain start in this
                // place would be called, so this separates the two ways of starting an action.
                loop.begin_action_call();
                favourite.interrupt();
                loop.end_action_call();
              })});
  favourite.share_log(outer);
  // The expected log stops at "outer: continued". The dialog's own code is still executing at that
  // moment, so control simply returns into it and there is no waiting state to resume.
  outer.start({Keyword{"favourite"}});
  EXPECT_THAT(outer.log(),
              ElementsAre("outer: entry", "outer: start", "outer: interrupted", "favourite: entry",
                          "favourite: start", "favourite: end with OK", "favourite: exit",
                          "outer: continued"))
      << "an action interrupted from inside its running code, as in the browser, is not resumed";
  EXPECT_FALSE(called) << "an interrupting action is never called, even inside an action call";
}

TEST_F(Loop, ACalledActionTakesItsArgumentsAndEndsWithOkWhenTheyRunOut) {
  Probe inner(module, "inner", {length_row, part_row});
  bool called = false;
  inner.at_init = [&] { called = loop.vn_call_action_active_p(); };
  Value result;
  Probe outer(module, "outer", {length_row, run("call", [&] {
                                  loop.begin_action_call();
                                  // The list holds two keyword and value pairs, so both rows are
                                  // served from it. After plate nothing is left, and at that point
                                  // the called action must end with OK where an ordinary one would
                                  // wait.
                                  result = inner.start({length, 12.5, part, plate});
                                  loop.end_action_call();
                                })});
  inner.share_log(outer);
  // The pair length and 3.0 is still unread while inner runs. It shows that the two actions'
  // arguments are kept apart: inner takes 12.5 from its own list, and outer takes 3 only after the
  // call has returned.
  outer.start({Keyword{"call"}, length, 3.0});
  EXPECT_TRUE(called) << "an action started inside an action call is called";
  EXPECT_THAT(outer.log(),
              ElementsAre("outer: entry", "outer: start", "inner: entry", "inner: start",
                          "inner: length took 12.5", "inner: part picked 1", "inner: end with OK",
                          "inner: exit", "outer: length took 3"))
      << "a called action takes objects as picks, runs at once to its end, ends with OK when "
         "its arguments run out, and leaves its caller's arguments alone";
  EXPECT_EQ(result, inner.result) << "eval_action_terminateal gives the called action's result";
  EXPECT_THAT(inner.last_picks, ElementsAre(plate));
}

TEST_F(Loop, AnActionCallOpenedWhileNoActionRunsMakesTheNextActionCalled) {
  Probe inner(module, "inner", {length_row});
  bool called = false;
  inner.at_init = [&] { called = loop.vn_call_action_active_p(); };
  // The begin and end calls bracket the start directly, with no dialog around them. The end call
  // must come before the second start further down, which relies on the action call being closed.
  loop.begin_action_call();
  const Value result = inner.start({length, 2.0});
  loop.end_action_call();
  EXPECT_TRUE(called) << "an action started while an action call is open is called, also when no "
                         "action runs";
  EXPECT_EQ(result, inner.result);
  EXPECT_THAT(inner.log(), ElementsAre("inner: entry", "inner: start", "inner: length took 2",
                                       "inner: end with OK", "inner: exit"))
      << "a called action takes its arguments and ends with OK when they run out, without waiting";

  inner.log().clear();
  // The same probe is started again without arguments. Its hook runs once more and overwrites the
  // flag, so the check that follows speaks of this second start and not of the first.
  EXPECT_EQ(inner.start(), Value()) << "once the action call has ended, the next action waits";
  EXPECT_FALSE(called) << "... and is not called";
}

TEST_F(Loop, AnInterruptWhileAnActionCallIsOpenAndNoActionRunsIsNotCalled) {
  Probe favourite(module, "favourite", {}, false);
  // As the expected value is false, the flag begins as true to prove that the hook has run.
  bool called = true;
  favourite.at_init = [&] { called = loop.vn_call_action_active_p(); };
  loop.begin_action_call();
  favourite.interrupt();
  loop.end_action_call();
  EXPECT_FALSE(called) << "an interrupting action is never called, also when it starts while an "
                          "action call is open and no action runs, as at the question of a "
                          "procedure: the user gives its input";
}

TEST_F(Loop, AStartFromRunningCodeOutsideAnActionCallIsRefused) {
  Probe inner(module, "inner", {length_row});
  bool refused = false;
  Probe outer(module, "outer", {length_row, run("call", [&] {
                                  // The error is caught inside the row's code. If it escaped, the
                                  // loop would show it and end outer through its exception state,
                                  // and outer could not go on to take its remaining arguments.
                                  try {
                                    inner.start({length, 1.0});
                                  } catch (const Error&) {
                                    refused = true;
                                  }
                                })});
  inner.share_log(outer);
  // The 3.0 waits behind the refused start. That it is taken afterwards shows the refusal left the
  // running action and its input list untouched.
  outer.start({Keyword{"call"}, length, 3.0});
  EXPECT_TRUE(refused) << "eval_action_terminateal throws Error when it meets a running action "
                          "without an open action call";
  EXPECT_THAT(outer.log(), ElementsAre("outer: entry", "outer: start", "outer: length took 3"))
      << "... and starts nothing: the running action goes on";
}

TEST_F(Loop, ACalledActionWhoseOkIsRefusedEndsAtOnceWithoutAResult) {
  Probe inner(module, "inner", {length_row});
  // The row runs twice in this test, once with an accepted OK and once with a refused one, and the
  // results are collected in that order: first inner's result, then NIL.
  std::vector<Value> results;
  Probe outer(module, "outer", {length_row, run("call", [&] {
                                  loop.begin_action_call();
                                  results.push_back(inner.start({length, 12.5}));
                                  loop.end_action_call();
                                })});
  inner.share_log(outer);
  outer.start({Keyword{"call"}});
  // The refusal is set only after the first call, which must succeed: a result from that call is
  // what could wrongly be returned again. The log is cleared as well, so that the comparison
  // covers the second call alone.
  inner.refuse_ok = 1;
  outer.log().clear();
  // The first input makes the call, during which inner has its OK refused. The other two go to
  // outer and must not be used up by inner, which would happen if inner waited for the user after
  // the refusal.
  host->user({typed(Keyword{"call"}), typed(length), typed(3.0)});
  EXPECT_THAT(outer.log(),
              ElementsAre("outer: resume at pers::top-prompt", "inner: entry", "inner: start",
                          "inner: length took 12.5", "inner: OK refused", "inner: exit",
                          "outer: resume at pers::top-prompt",
                          "outer: resume at kx-catalog-modul::length", "outer: length took 3"))
      << "a called action whose OK is refused ends at once, as one cancelled: it neither waits "
         "nor is given OK again, and its caller goes on with its own inputs";
  EXPECT_THAT(results, ElementsAre(inner.result, Value()))
      << "eval_action_terminateal gives NIL for a called action whose OK was refused, which set "
         "no result, also after an earlier call of the dialog gave one";
}

TEST_F(Loop, ASelectionOfSeveralKeepsItsPicksInTheirOrderEachOnce) {
  const Object spare = object("/rig/spare");
  Probe outer(module, "outer", {{"parts", Row::Kind::select_several}});
  Probe favourite(module, "favourite", {}, false);
  outer.start({Keyword{"parts"}});
  // This pick leaves the selection open, so the interrupt that follows falls in the middle of it
  // with one object already taken.
  host->user({picked_more(spare)});
  favourite.interrupt();
  // The second pick of spare must neither add an entry nor move the first one: the sequence spare,
  // plate, spare gives spare, plate.
  host->user({picked_more(plate), picked_more(spare), {Kind::ok}});
  EXPECT_THAT(outer.log(), Contains("outer: resume at kx-catalog-modul::parts after an interrupt"));
  EXPECT_THAT(outer.picks_at_end, ElementsAre(spare, plate))
      << "last_transf_result holds a selection's picks in the order picked, each once; entering "
         "the state again after an interrupt keeps them, and OK in the middle gives them";
}

TEST_F(Loop, TheLoopShowsWhatEscapesAndEndsTheActionThroughItsExceptionState) {
  const auto fail = [] { throw Error("the probe fails"); };
  // This is the sequence for failures in a row's code: the machine has started, so entry and start
  // come first. A case that fails earlier needs a log of its own.
  const Texts through_the_machine = {"outer: entry", "outer: start", "outer: exception",
                                     "outer: exit"};
  // An empty function means that nothing fails at that point. The errors field counts each failure
  // that must be shown: the last case has two, one from the row and one from the exception state
  // entered because of it.
  const struct {
    const char* contract;
    std::function<void()> row, entry, exception;
    Texts log;
    int errors;
  } cases[] = {
      {"an Error that escapes the machine is shown", fail, {}, {}, through_the_machine, 1},
      {"a std::exception that is not Error is shown as well",
       [] { throw std::out_of_range("the probe is out of range"); },
       {},
       {},
       through_the_machine,
       1},
      {"an Error that escapes the _entry transition is shown, and the machine is not started",
       {},
       fail,
       {},
       {"outer: exception", "outer: exit"},
       1},
      {"what escapes the exception state is shown too, and the action ends all the same",
       fail,
       {},
       fail,
       through_the_machine,
       2},
  };
  for (const auto& [contract, row, entry, exception, log, errors] : cases) {
    Probe outer(module, "outer", {run("fail", row)});
    // The failing procedure takes the place of the one that logs the entry, so "outer: entry" is
    // missing from that case's log. It has to be set after the probe is built and before the
    // start, and the next pass, which expects the entry line again, depends on a new probe
    // bringing its own procedure.
    if (entry) module.framework.set_transition("pers::conformance-outer-dialog_entry", entry);
    outer.at_exception = exception;
    const int before = host->errors_shown();
    outer.start({Keyword{"fail"}});
    EXPECT_EQ(outer.log(), log) << contract
                                << "; then the machine's exception state, and the action ends";
    EXPECT_EQ(host->errors_shown(), before + errors) << contract;
  }

  Probe outer(module, "outer", {length_row});
  outer.start();
  // Abort ends the action without any failure in the dialog's code and without an OK or cancel
  // line, yet it takes the same path through the exception state and the exit.
  host->user({{Kind::abort}});
  EXPECT_THAT(outer.log(),
              ElementsAre("outer: entry", "outer: start", "outer: exception", "outer: exit"))
      << "abort calls the waiting machine for its exception state, and the action ends";
  EXPECT_TRUE(outer.ended());
}

TEST_F(Loop, TheTransitionsThatTheLoopRunsFailAsTheMachineDoesAndTheLoopGoesOn) {
  // A prefix of the two transition keys that belong to the waiting dialog. Adding
  // "interrupt-by-iaction)" completes the key, closing parenthesis included, as
  // (kx-catalog-modul::conformance-outer-dialog frame2::action-interrupt-by-iaction).
  const std::string outer_key = "(kx-catalog-modul::conformance-outer-dialog frame2::action-";
  const Texts started = {"outer: entry", "outer: start"};
  // The logs hold only what comes after outer's entry and start. In each case exactly one line is
  // absent, that of the replaced transition: "favourite: exit", "outer: interrupted" or "outer:
  // continued". The lines after the gap show that the loop carried on.
  const struct {
    const char* contract;
    std::string key;
    Texts log;
  } cases[] = {
      {"a failed _exit of an interrupting action is shown; the action ends all the same, and the "
       "interrupted one is continued and resumed",
       "pers::conformance-favourite-dialog_exit",
       {"outer: interrupted", "favourite: entry", "favourite: start", "favourite: end with OK",
        "outer: continued", "outer: resume at pers::top-prompt after an interrupt"}},
      {"a failed (D frame2::action-interrupt-by-iaction) is shown, and the interrupting action "
       "starts all the same",
       outer_key + "interrupt-by-iaction)",
       {"favourite: entry", "favourite: start", "favourite: end with OK", "favourite: exit",
        "outer: continued", "outer: resume at pers::top-prompt after an interrupt"}},
      {"a failed (D frame2::action-continue-from-iaction) is shown, and D is resumed all the same",
       outer_key + "continue-from-iaction)",
       {"outer: interrupted", "favourite: entry", "favourite: start", "favourite: end with OK",
        "favourite: exit", "outer: resume at pers::top-prompt after an interrupt"}},
  };
  for (const auto& [contract, key, log] : cases) {
    Probe outer(module, "outer", {length_row});
    Probe favourite(module, "favourite", {}, false);
    favourite.share_log(outer);
    // The replacement is made once both probes exist, because the key may belong to either of
    // them, and it must be in place before the interrupt that triggers it.
    module.framework.set_transition(key, [] { throw Error("the probe's transition fails"); });
    outer.start();
    const int errors = host->errors_shown();
    EXPECT_NO_THROW(favourite.interrupt()) << contract;
    Texts expected = started;
    expected.insert(expected.end(), log.begin(), log.end());
    EXPECT_EQ(outer.log(), expected) << contract;
    EXPECT_EQ(host->errors_shown(), errors + 1) << contract;
    // The resumed dialog is waiting again at this point. It is cancelled so that the next pass
    // starts with no action left over, whose cancelling would add to the log or the error count.
    host->user({{Kind::cancel, {}}});
  }

  Probe outer(module, "outer", {length_row});
  module.framework.set_transition("pers::conformance-outer-dialog_exit",
                                  [] { throw Error("the probe's transition fails"); });
  outer.start();
  const int errors = host->errors_shown();
  EXPECT_NO_THROW(host->user({{Kind::ok, {}}}))
      << "a failed _exit is shown, and the action ends all the same";
  EXPECT_EQ(host->errors_shown(), errors + 1);
  // With no action waiting, the host has nobody to give the OK to and throws. The second OK
  // therefore tells an ended action from one that merely reported its error and still waits.
  EXPECT_THROW(host->user({{Kind::ok, {}}}), Error)
      << "the action whose _exit failed has ended: nothing waits for another OK";
}

TEST_F(Loop, AnActionsHighlightsEndWithIt) {
  const Object spare = object("/rig/spare");
  Highlights& highlights = module.highlights;
  for (const auto& [end, how] : {std::pair{Kind::ok, "OK"}, std::pair{Kind::cancel, "cancel"},
                                 std::pair{Kind::abort, "abort"}}) {
    Probe outer(module, "outer", {length_row});
    // These highlights belong to outer because its action is the topmost one when the hook runs.
    // Ownership by action is what the interrupts below put to the test.
    outer.at_init = [&] { highlights.persistent_hilite_variable({plate, spare}); };
    Probe favourite(module, "favourite", {}, false);
    // The nut is highlighted for this action alone and must vanish with it. The attempt to remove
    // spare's highlight must have no effect, as that highlight belongs to the waiting action
    // below.
    favourite.at_init = [&] {
      highlights.persistent_hilite_variable({object("/bought/nut")});
      highlights.persistent_unhilite_variable({spare}, {});
    };
    Probe clearing(module, "clearing", {}, false);
    clearing.at_init = [&] { highlights.hilite_clear_all(); };
    outer.start();
    // The second list names the objects still assigned. Of plate and spare only plate loses its
    // highlight, which leaves spare as the mark to watch through both interrupts.
    highlights.persistent_unhilite_variable({plate, spare}, {spare});
    EXPECT_THAT(host->highlighted(), ElementsAre(spare))
        << "persistent_hilite_variable highlights until the action ends, and "
           "persistent_unhilite_variable spares the objects still assigned";
    favourite.interrupt();
    clearing.interrupt();
    EXPECT_THAT(host->highlighted(), ElementsAre(spare))
        << "the highlights of an interrupting action end with it, and those of the action below "
           "stay: persistent_unhilite_variable and hilite_clear_all touch the topmost action's "
           "alone";
    host->user({{end}});
    EXPECT_TRUE(outer.ended());
    EXPECT_THAT(host->highlighted(), testing::IsEmpty())
        << "an action's highlights end with it, here by " << how;
  }
}

TEST_F(Loop, HandleTransitionAndCancelInTheMiddleOfAState) {
  bool returned = false;
  int ran = 0;
  // The order inside this row matters: the checks before cancel() need the arguments length and
  // 5.0 still unread, and the same questions are asked again afterwards to see the answers turn
  // around.
  Probe outer(module, "outer", {length_row, run("stop", [&] {
                                  EXPECT_FALSE(loop.input_buffer_is_empty_p())
                                      << "arguments wait, so the input buffer is not empty";
                                  EXPECT_TRUE(loop.handle_transition({}, false, "ran"))
                                      << "handle_transition runs the stored procedure and gives "
                                         "true while the action goes on";
                                  EXPECT_TRUE(loop.handle_transition({}, false, "no-procedure"))
                                      << "a key without a procedure is harmless";
                                  loop.cancel();
                                  // Set directly after the cancel, this would stay false if
                                  // cancel() left the row by an exception, in which case the
                                  // checks that follow it would be skipped unnoticed.
                                  returned = true;
                                  EXPECT_TRUE(loop.input_buffer_is_empty_p())
                                      << "cancel drops the remaining arguments";
                                  EXPECT_TRUE(loop.match_terminate_transition())
                                      << "after cancel the action is ending";
                                  EXPECT_FALSE(loop.handle_transition({}, false, "ran"))
                                      << "handle_transition gives false when the action is ending";
                                })});
  // The procedure counts its runs. Of the two requests for "ran", the one before the cancel must
  // reach it and the one after must not, hence a count of 1.
  module.framework.set_transition("ran", [&] { ++ran; });
  outer.start({Keyword{"stop"}, length, 5.0});
  EXPECT_TRUE(returned) << "cancel returns to its caller";
  EXPECT_EQ(ran, 1) << "handle_transition runs nothing when the action is ending";
  EXPECT_THAT(outer.log(),
              ElementsAre("outer: entry", "outer: start", "outer: end cancelled", "outer: exit"));
}

TEST_F(Loop, CheckpointsHoldUntilTheOutermostActionEnds) {
  Object spare = object("/rig/spare");
  Checkpoint checkpoint;
  Probe inner(module, "inner", {}, false);
  Probe outer(module, "outer", {run("change", [&] {
                // The deletion comes after the checkpoint, so returning to it brings spare back.
                // The called action in between ends completely before the return, and would break
                // it if the end of any action, and not just the outermost, dropped the
                // checkpoints.
                checkpoint = modelling.vn_set_model_checkpoint();
                modelling.delete_3d(spare);
                loop.begin_action_call();
                inner.start();
                loop.end_action_call();
                modelling.vn_return_to_model_checkpoint(checkpoint);
                EXPECT_TRUE(inquiries.exists(spare))
                    << "a checkpoint holds while the outermost action runs, "
                       "also after a called action has ended";
                // Spare is deleted a second time and not restored, so that it is gone when the
                // outermost action ends and its handle is a candidate for reuse in the loop below.
                modelling.delete_3d(spare);
              })});
  outer.start({Keyword{"change"}});
  host->user({{Kind::ok}});
  ASSERT_TRUE(outer.ended());
  // The module returns only to a checkpoint that holds, so the suite asks nothing of a return to
  // one that the loop has forgotten.
  for (int i = 0; i < 3; ++i) {
    EXPECT_NE(modelling.create_multiple_pa(plate, "copy" + std::to_string(i), object("/rig")),
              spare)
        << "a handle is never reused, also after the checkpoints are forgotten";
  }
  // A look at the old handle after several new objects have been made: had one of them received
  // it, the deleted object would seem to exist again.
  EXPECT_FALSE(inquiries.exists(spare));
}

TEST_F(Loop, AQueuedLineIsTheNextInputOnceThePresentOneIsHandled) {
  // The code refers to outer inside outer's own initializer. That is sound because it is only
  // stored here and runs after start(), when the probe is fully built.
  Probe outer(module, "outer", {run("queue", [&] {
                EXPECT_TRUE(loop.input_buffer_is_empty_p());
                // A bare name, as the module queues one, read where the user's commands are.
                loop.put_buffer("conformance-queued");
                EXPECT_FALSE(loop.input_buffer_is_empty_p())
                    << "a queued line waits, so the input buffer is not empty";
                // Written after put_buffer() returns, this line must come before the command's own
                // line in the log. The opposite order would mean that the queued line was run at
                // once and not after the present input.
                outer.log().push_back("queued");
              })});
  module.runtime.MFnew("kx-catalog-modul::conformance-queued", {0, 0}, [&](const List&) {
    outer.log().push_back("the queued command ran");
    return Value();
  });
  // The function is defined under kx-catalog-modul, whereas the queued text is a bare name read in
  // pux. The import makes that name lead to the function there.
  module.runtime.shadowing_import("kx-catalog-modul::conformance-queued", "pux");
  outer.start();
  host->user({typed(Keyword{"queue"})});
  EXPECT_THAT(outer.log(),
              ElementsAre("outer: entry", "outer: start", "outer: resume at pers::top-prompt",
                          "queued", "the queued command ran"))
      << "put_buffer queues a command line that the host reads as its next input, once the "
         "present one has been handled, reading a bare name in pux";
}

TEST_F(Loop, TheTokenAfterASubactionAcceptsEveryValueButNil) {
  const std::pair<Value, Value> tokens[] = {
      {plate, token_ok},
      {List{plate, object("/rig/spare")}, token_ok},
      {Vec3{1, 2, 3}, token_ok},
      {Value(), top_prompt_input},
  };
  // The comparisons sit in code that runs only if the dialog reaches the row. The counter proves
  // that it did and that the whole table was covered, so the 4 checked at the end must change
  // along with the number of entries.
  int asked = 0;
  Probe outer(module, "outer", {run("token", [&] {
                for (const auto& [value, token] : tokens) {
                  EXPECT_EQ(module.subactions.get_after_subaction_transition_token(value), token)
                      << "get_after_subaction_transition_token gives token_ok for every value "
                         "and top_prompt_input for NIL: "
                      << describe(value);
                  ++asked;
                }
              })});
  outer.start({Keyword{"token"}});
  EXPECT_EQ(asked, 4);
}

}  // namespace
}  // namespace catalog::conformance
