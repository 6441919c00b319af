/*
 * Types commands and row inputs at a scripted desk and checks what the dialog engine makes of
 * them: transition keys, panel rows, states, prompts, error lines and the ways a dialog ends. The
 * tests search the result of run for shown output and that of type for errors, then look at the
 * host's loop, panels and framework or at the seats of the placed parts. A desk lives for one
 * test, block or case, so nothing carries over between them. Within one desk the order of inputs
 * counts, since a dialog that one input leaves open takes the next.
 */
#include <algorithm>

#include "desk.h"

namespace standin {
namespace {

// Panel rows and callbacks are looked up by this qualified name, while the dialog is started by
// typing its bare name.
const std::string load_dialog = "kx-catalog-modul::kx-catalog-laden-dialog";

TEST(Registration, GivesEachDialogItsKeysRowsAndStates) {
  struct Case {
    std::string name;
    // Number of transition keys that contain the name anywhere. No name listed below contains
    // another, so a short name does not pick up the keys of a longer one.
    long keys;
    // Stays 0 for a dialog listed with its keys alone; the loop below then does not start it, and
    // its last_input and state go unused.
    int rows;
    // Typed after the name and without ok or cancel, so that the state is read before the dialog
    // is ended.
    std::string last_input;
    int state;
  };
  // The order matters: the expected action list is built from it, so it has to be the order in
  // which the module defines its dialogs.
  const Case dialogs[] = {
      {"kx_catalog_adm", 5},
      {"kx-catpos-part-ersetzen-ex", 26, 4, ":positioning", 22},
      {"kx-catalog-vorgaben", 55, 13, ":meld", 26},
      {"kx-catalog-verwaltung-dialog", 5},
      {"kx-catalog-laden-dialog", 87, 23, ":neu :off :abst", 60},
      {"kx-catalog-laden-linear-dialog", 74, 19, ":neu :off :anzahl", 52},
      {"kx-catalog-laden-radial-dialog", 74, 19, ":neu :off :achse", 48},
      {"kx-catalog-save-wp-extrude-dialog", 29, 3, ":gr", 22},
      {"kx-catalog-save-dialog", 25, 2, ":gr", 20},
      {"kx-catalog-save-dyn-dialog", 25, 2, ":teil", 17},
      {"kx-pnull-ae-ksyst-dialog", 21, 4, ":besitzer", 16},
      {"kx-pnull-dialog", 22, 3, ":rueck", 20},
      {"kx-pnull-dir-dialog", 31, 5, ":rueck", 26},
      {"kx-catalog-add-favorite", 5},
      {"kx-catalog-remove-favorite", 13, 1, ":favorite", 12},
  };
  Desk desk(rig_model, R"((:modules ("DYN_RELATIONS")))");
  // Other tests open dialogs on a fresh desk without this call, so it defines again what is
  // already there. The exact action list and table size below hold only if that leaves no
  // duplicates.
  desk.run(load_pin + "ok\nkx-catalog-modul::kx-catalog-define-dialogs");
  Host& host = desk.host();
  const auto& table = host.framework.transitions();

  List newest_first;
  for (const Case& dialog : dialogs) {
    SCOPED_TRACE(dialog.name);
    const std::string symbol = "kx-catalog-modul::" + dialog.name;
    newest_first.insert(newest_first.begin(), Symbol{symbol});
    EXPECT_EQ(std::ranges::count_if(table,
                                    [&](const auto& entry) {
                                      return entry.first.find(dialog.name) != std::string::npos;
                                    }),
              dialog.keys);
    EXPECT_EQ(host.environment.resolve("wex::" + dialog.name), symbol);
    if (dialog.rows == 0) continue;

    desk.run(dialog.name + " " + dialog.last_input);
    EXPECT_EQ(host.loop.current_state(), dialog.state);
    EXPECT_EQ(std::ranges::count_if(host.framework.registration(symbol).ui.variables_ui,
                                    [&](const VariableUi& variable) {
                                      // A variable without a row gives null here and is not
                                      // counted, so rows may be lower than the number of
                                      // registered variables.
                                      return host.panels.find_row(symbol, variable.keyword) !=
                                             nullptr;
                                    }),
              dialog.rows);
  }
  EXPECT_EQ(host.environment.symbol_value("pers::*actions*"), Value(newest_first));
  // The keys of the cases add up to the same 497, so a key that contains none of the listed names
  // would break the balance and show up here.
  EXPECT_EQ(table.size(), 497);
  for (const char* key :
       {"pers::kx-pnull-dialog_entry", "pers::kx-pnull-dialog->complete-button-focus",
        "pers::kx-pnull-dialog-top-opt->ae", "pers::off-kx-pnull-dialog-rueck->top-prompt",
        "pers::kx-pnull-dialog-ae-cancelled->top-opt",
        "pers::kx-catalog-laden-dialog-abst->indicator-data-input",
        "pers::kx_catalog_adm-top-opt->nil",
        "(kx-catalog-modul::kx-pnull-dialog frame2::action-continue-from-iaction)"}) {
    EXPECT_TRUE(table.contains(key)) << key;
  }
}

TEST(Panel, FollowsThePartAndTheWayItIsSeated) {
  Desk desk;
  // Returns a copy, so each call is a snapshot and has to be made anew after an input. The pointer
  // is not checked: the keyword must name an existing row.
  const auto row = [&](const char* keyword) {
    return *desk.host().panels.find_row(load_dialog, keyword);
  };
  desk.run("kx-catalog-laden-dialog");
  EXPECT_FALSE(row("ka").shown.enabled);
  EXPECT_FALSE(row("umkehren-lb").shown.visible);
  EXPECT_THAT(desk.type(":abst"), HasSubstr("Distance (:abst) is disabled"));

  // Both picked edges are highlighted, and the single :alternative goes on from the first of the
  // pin's two situations to the second, which the title of the row reports.
  desk.run(":neu :on (choose \"firma/pin\")" + pick({"h1.top", "h2.top"}) + ":alternative");
  EXPECT_TRUE(row("abst").shown.enabled);
  EXPECT_EQ(row("alternative").shown.title, "Situation 2 of 2");
  EXPECT_EQ(desk.host().loop.current().highlights.size(), 2);

  desk.run(":con" + pick({"c1.cone"}));
  EXPECT_FALSE(row("ka").indicator_on || row("ka").shown.value);
  EXPECT_TRUE(row("con").indicator_on);
  // Only the cone is left: its highlight replaces those of the two edges instead of joining them.
  EXPECT_THAT(desk.host().loop.current().highlights,
              ElementsAre(desk.object("/rig/sub/plate:c1.cone")));
  // No edge is named here, yet h1.top and 1 more, which is h2.top, are shown: the earlier
  // selection is found again although :con had left the ka row without a value.
  EXPECT_THAT(desk.run(":ka (pick) (panel)"), HasSubstr("/rig/sub/plate:h1.top and 1 more"));

  EXPECT_THAT(desk.type("pers::kx-catalog-laden-dialog-update-dependent-variables :letzte-gruppe"),
              HasSubstr("not one of :tbgr-in-memory :neu"));
}

// Also at the prompt to which an input leads on, where no top prompt has looked at the values.
TEST(Panel, MarksOkJustWhereOkIsTaken) {
  // Cuts the output at its last "+- ", since earlier panels may stand before the one asked for.
  // Without a footer, rfind gives npos and substr throws, which fails the test.
  const auto footer = [](Desk& desk, const std::string& input) {
    const std::string shown = desk.run(input + " (panel)");
    return shown.substr(shown.rfind("+- "));
  };
  const std::string marked = "+- [ok]  cancel  help\n";
  {
    Desk desk;
    EXPECT_EQ(footer(desk, load_pin), marked);
    EXPECT_EQ(footer(desk, ":pospkt" + point(20, 20, 10)), marked);
    desk.run("ok");
    EXPECT_FALSE(desk.dialog_is_open());
    // Just the position is compared, because a point given by :pospkt is what is tested here, not
    // the direction of the seat.
    EXPECT_THAT(desk.seats(), ElementsAre(testing::StartsWith("20 20 10 ")));
  }
  Desk desk;
  // The linear dialog still lacks its direction, so ok stands without brackets, and typing it all
  // the same has to be refused with the name of the missing row.
  EXPECT_EQ(footer(desk, "kx-catalog-laden-linear-dialog :neu :on (choose \"firma/pin\")"),
            "+- ok  cancel  help\n");
  EXPECT_THAT(desk.type("ok"), HasSubstr("OK needs a value for Direction"));
}

// Each case puts one mistake among inputs that are right. The wrong one must be refused without
// closing the input, so that what follows it still seats the pin at 20 20 10. After the refused
// abc, for example, the 0 is taken as the distance and the height stays 10.
TEST(Input, AMistakeIsNamedOnceAndTheInputStaysOpen) {
  const std::pair<std::string, std::string> cases[] = {
      {pick({"top"}) + pick({"h1.top"}), "plate:top is not a circular edge"},
      {pick({"h9.top"}) + pick({"h1.top"}), "the model has no"},
      {"12 " + pick({"h1.top"}), "give (pick"},
      {pick({"h1.top"}) + ":absd ", "give one of :besitzer :ka :con"},
      {":absd " + pick({"h1.top"}), "give (pick \"/path\" ...), or one of the rows :besitzer :ka"},
      {pick({"h1.top"}) + ":abst abc 0 ", "no command abc, and the prompt takes a length in mm;"},
      {pick({"h1.top"}) + ":abst \"far\" 0 ", "give a length"},
      {pick({"h1.top"}) + ":besitzer (pick \"/bought\") (pick \"/\") ", "/bought is read-only"},
      {":ae_flaeche" + pick({"top", "under"}) + pick({"top"}) + point(20, 20, 10), "only one item"},
  };
  for (const auto& [input, error] : cases) {
    Desk desk;
    const std::string errors = desk.type(load_pin + input + "ok");
    EXPECT_THAT(errors, HasSubstr(error));
    // Each error ends its line, so one line break means one error: the mistake has caused no
    // further ones in the inputs after it.
    EXPECT_EQ(std::ranges::count(errors, '\n'), 1) << errors;
    EXPECT_THAT(desk.seats(), ElementsAre("20 20 10 up")) << input;
  }
}

TEST(Input, AFormThatFitsNowhereSaysWhatIsWrong) {
  const std::pair<std::string, std::string> cases[] = {
      {"(model \"/rig/sub/plate\")", "(model) takes no argument"},
      {load_pin + "(panel 1)", "(panel) takes no argument"},
      {"(modle)", "there is no input (modle); help lists the input"},
      {"(pick \"/rig\")", "(pick \"/rig\") needs an open dialog"},
  };
  for (const auto& [input, error] : cases) {
    Desk desk;
    EXPECT_THAT(desk.type(input), HasSubstr(error));
  }
}

// Each command of the module and of the console, at the top prompt after a part was placed, in the
// browser of a load and of a procedure that another module calls, and while a load waits for its
// pick: what the command does not take is named at its line, once. A dialog that refuses to start
// without a word, as the dynamic one does without its module, takes its line with it.
TEST(Input, EveryWordOfACommandsLineIsTakenOrNamed) {
  Texts commands;
  {
    // The list is taken from a running desk, so a command that the module gains later is tested
    // without a change here.
    Desk desk;
    commands = desk.addon().suite.availability_names();
    for (const Value& action : desk.host().environment.symbol_value("pers::*actions*").items()) {
      const std::string& name = action.symbol()->name;
      // Drops the package: kx-catalog-modul::kx-pnull-dialog becomes kx-pnull-dialog. A name
      // without a colon stays whole, since npos + 1 is 0.
      commands.push_back(name.substr(name.rfind(':') + 1));
    }
  }
  for (const char* own :
       {"(model)", "(panel)", "(menu)", "(catalog)", "ok", "cancel", "yes", "no", "help", "abort"})
    commands.emplace_back(own);
  for (const std::string& command : commands) {
    for (const std::string& before :
         {load_pin + pick({"h1.top"}) + "ok", std::string("kx-catalog-laden-dialog :neu :on"),
          std::string("kx-catalog-modul::kx-catalog-laden-nach-neu 1"), load_pin}) {
      SCOPED_TRACE(command + " after " + before);
      Desk desk;
      // The command stands on the second line, which is why the errors searched for begin with
      // input:2. Errors about the first line do not count.
      const std::string errors = desk.type(before + "\n" + command + " :zork 12\n");
      const bool refused = command == "kx-catalog-save-dyn-dialog";
      for (const std::string word : {"\nerror: input:2: :zork ", "\nerror: input:2: 12 "}) {
        // The added line break lets the search, which starts at a line break, also find an error
        // on the very first line.
        const std::string lines = "\n" + errors;
        const auto at = lines.find(word);
        // Exactly one hit is wanted: the second search starts just past the first hit and must
        // find nothing. For the refused dialog there must be no hit at all.
        EXPECT_TRUE(refused
                        ? at == std::string::npos
                        : at != std::string::npos && lines.find(word, at + 1) == std::string::npos)
            << errors;
      }
    }
  }
  Desk desk;
  // The leftover words are named, but they do not spoil the command: the yes on the third line is
  // still taken, and the favourite reaches the file.
  EXPECT_EQ(desk.type(load_pin + pick({"h1.top"}) + "ok\nAddFavoriteStandardPart :zork 12\nyes"),
            "error: input:2: :zork is not expected here; AddFavoriteStandardPart has ended without "
            "taking it\n"
            "error: input:2: 12 is not expected here; AddFavoriteStandardPart has ended without "
            "taking it\n");
  EXPECT_THAT(read_file(desk.files() / "home/favorites.lisp"), HasSubstr("firma/pin"));
}

// Names, keywords, answers and forms, but not strings, which name groups, entries and paths.
TEST(Input, NamesAndKeywordsAreReadWithoutRegardToCase) {
  Desk desk;
  desk.run(
      "KX-CATALOG-LADEN-DIALOG :NEU :ON (CHOOSE \"firma/pin\") (PICK \"/rig/sub/plate:h1.top\") "
      "OK");
  EXPECT_THAT(desk.seats(), ElementsAre("20 20 10 up"));
  EXPECT_EQ(desk.type("KX-CATALOG-MODUL::KX-CATALOG-LADEN-NACH-NEU 1\nABORT"), "");
  // The command is found in capitals, but the entry's name is a string and keeps its case, so it
  // does not match firma/pin.
  EXPECT_THAT(desk.type("LOADSTANDARDPART\n(CHOOSE \"FIRMA/PIN\")\nCANCEL"),
              HasSubstr("no entry \"FIRMA/PIN\""));
}

TEST(Input, HelpOpensTheAnchorOfTheRunningDialog) {
  Desk desk;
  EXPECT_THAT(desk.run("kx-catalog-laden-dialog\nhelp"), HasSubstr("catalog.html#Teile_laden"));
  // The dialog of the line before is still open. Help follows the row in use, so the same dialog
  // now leads to another anchor.
  EXPECT_THAT(desk.run(":tbgr-in-memory help"), HasSubstr("catalog.html#Teile_aendern"));
  EXPECT_THAT(desk.run("kx-pnull-dialog\nhelp"),
              testing::AllOf(HasSubstr("catalog.html#refsyst_abfragen"), HasSubstr("(pick")));
}

TEST(Ending, ARefusedOkRepeatsNothingAndCallbacksCanRefuseIt) {
  Desk desk;
  Value seen;
  // std::exchange stores the new values and returns the old ones. At the first ok seen is still
  // nil, so the callback returns false and refuses; at the second it holds the first values and
  // lets the ok through.
  desk.host().framework.set_callback(
      load_dialog, "pers::before-ok-action",
      [&](const Value& values) { return static_cast<bool>(std::exchange(seen, values)); });
  desk.run(load_pin + pick({"h1.top"}) + ":abst 2 :z30 ok");
  EXPECT_TRUE(desk.dialog_is_open());
  EXPECT_EQ(seen.property("abst"), Value(2));
  desk.run("ok");
  // The height is 10 + 2 and the turn 30. Had the refused ok already applied its values, the
  // second would have brought 14 or 60.
  EXPECT_THAT(desk.seats(), ElementsAre("20 20 12 up turned 30"));
}

TEST(Ending, ARefusedOkEndsADialogThatAProgramCalled) {
  Desk desk;
  desk.host().loop.begin_action_call();
  desk.host().environment.funcall("kx-pnull-dialog", {Keyword{"rueck"}, Keyword{"on"}});
  // Nothing is typed here, so the refused OK comes from the call with :rueck on and not from an
  // input.
  EXPECT_THAT(desk.type(""), HasSubstr("OK needs a value for Part or assembly (:teil_bgr)"));
  desk.expect_at_rest();
}

}  // namespace
}  // namespace standin
