// The dialog framework, a panel's values, the selection's checks, and the menus' refusals.
#include "host/menus.h"
#include "host/panels.h"
#include "host/subactions.h"
#include "suite.h"

// Each test calls the host's interfaces directly and hands no user input to the action loop. Two
// kinds of failure are kept apart: a call that breaks its contract throws `Error`, while a check
// on the user's data returns a `Refusal`, which is empty when the data is accepted. The dialog
// tests register a name in the framework first, because titles and panels are looked up by it. The
// selection test works on objects of the model, and the menu test on names that lead nowhere.
CATALOG_CONFORMANCE_FILE(framework_test)

namespace catalog::conformance {
namespace {

// The reference to the framework is bound as soon as the `HostCase` part is constructed, so
// `module` must be usable by then and not only from a later set-up step.
class Checks : public HostCase {
 protected:
  DialogFramework& framework = module.framework;
  // No registration is made here: the first test needs the name unknown at its start, so each test
  // that wants it known registers it itself.
  const std::string dialog = "kx-catalog-modul::conformance-checks-dialog";
};

TEST_F(Checks, TheFrameworkRefusesWhatTheContractsName) {
  // This has to stay ahead of the registrations below, since afterwards the dialog is known and
  // the call no longer throws.
  EXPECT_THROW(framework.get_dialog_title(dialog), Error)
      << "get_dialog_title fails for a dialog that was never registered";
  // The two registrations differ only in the title, so a host that kept the first one would answer
  // "Earlier".
  framework.set_dialog_ui_data(dialog, {.dialog_title = "Earlier", .panel_name = "checks"});
  framework.set_dialog_ui_data(dialog, {.dialog_title = "Checks", .panel_name = "checks"});
  EXPECT_EQ(framework.get_dialog_title(dialog), "Checks")
      << "set_dialog_ui_data replaces an earlier registration";

  // A second name, so that setting the frame type is the first thing the framework hears of this
  // dialog.
  const std::string framed = "kx-catalog-modul::conformance-framed-dialog";
  framework.set_action_frame_type_from_action_definition(framed, FrameType::no_frame);
  // Starts as a text that the host should not give: if the call throws, the title stays "none" and
  // the comparison with "" fails too, where an empty start would let it pass.
  std::string title = "none";
  EXPECT_NO_THROW(title = framework.get_dialog_title(framed))
      << "a dialog registered by its frame type alone is registered";
  EXPECT_EQ(title, "") << "get_dialog_title gives the empty title for a dialog without a panel, "
                          "as one registered by its frame type alone is";
  // The frame type is set again after the title, now to another value; if that call replaced the
  // whole registration, the title would come back empty.
  framework.set_dialog_ui_data(framed, {.dialog_title = "Titled"});
  framework.set_action_frame_type_from_action_definition(framed, FrameType::user_frame);
  EXPECT_EQ(framework.get_dialog_title(framed), "Titled")
      << "get_dialog_title gives the registered title also when the panel name is empty, and "
         "setting the frame type keeps it";

  // Only the keyword is set, so the refusal rests on the defaults of `VariableState`; each later
  // row changes a single field, which alone must turn the refusal off.
  const VariableState missing{.keyword = "missing"};
  const std::pair<VariableState, bool> must[] = {
      {missing, true},
      {{.keyword = "given", .has_value = true}, false},
      {{.keyword = "optional", .optional = true}, false},
      {{.keyword = "disabled", .enabled = false}, false},
      {{.keyword = "hidden", .visible = false}, false},
  };
  for (const auto& [variable, refused] : must) {
    const Refusal refusal = framework.check_must_variables(dialog, {variable});
    EXPECT_EQ(refusal.has_value(), refused)
        << "check_must_variables names a variable without a value, and skips optional, disabled "
           "and hidden ones: :"
        << variable.keyword;
    // For an accepted variable `value_or` falls back to the keyword itself, so this holds
    // trivially; it tests the message only where there is a refusal.
    EXPECT_THAT(refusal.value_or(variable.keyword), testing::HasSubstr(variable.keyword))
        << "check_must_variables names the variable that has no value";
  }
  // With `missing` beside it the group holds one value and passes; listing `given` twice makes two
  // values, which is refused even though the keyword is the same.
  const VariableState given{.keyword = "given", .has_value = true};
  EXPECT_FALSE(framework.check_must_exclusions(dialog, {given, missing}));
  EXPECT_TRUE(framework.check_must_exclusions(dialog, {given, missing, given}))
      << "check_must_exclusions refuses a group of which more than one member holds a value";

  // The first pair spells out its type because the list's element type is deduced from it. 2.0 is
  // refused for being a real although it is whole, and "3" for being text.
  for (const auto& [input, refused] : {std::pair<Value, bool>{1, false},
                                       {12, false},
                                       {0, true},
                                       {-1, true},
                                       {2.0, true},
                                       {"3", true},
                                       {Value(), true}}) {
    EXPECT_EQ(framework.check_positive_integer(input).has_value(), refused)
        << "check_positive_integer refuses anything but an integer above 0: " << describe(input);
  }
}

TEST_F(Checks, TheSelectionCheckRefusesWhatASelectionWouldNotTake) {
  const Object plate = object("/rig/plate");
  const Object spare = object("/rig/spare");
  const Object rig = object("/rig");
  // `single_selection` is left at its default, which must mean one object: the pair refused below
  // is accepted by `several`.
  const SelectionFilter single{.general_focus = Focus::part};
  const SelectionFilter several{.general_focus = Focus::part, .single_selection = false};
  // The lambda holds `spare` by reference, so the filter must not outlive this test; the empty
  // `Refusal` it returns means accepted.
  const SelectionFilter picky{.general_focus = Focus::part,
                              .satisfies = [&](Object object) -> Refusal {
                                if (object == spare) return "not the spare";
                                return {};
                              }};
  Subactions& subactions = module.subactions;
  EXPECT_FALSE(subactions.select_subaction_check(single, {plate}));
  EXPECT_FALSE(subactions.select_subaction_check(several, {plate, spare}));
  EXPECT_FALSE(subactions.select_subaction_check(picky, {plate}));

  // The rows are evaluated from top to bottom while the array is built. The last one deletes
  // `spare`, so it must stay last: before the `satisfies` row, that row could be refused for the
  // missing object instead.
  const std::pair<const char*, Refusal> refused[] = {
      {"several for a single selection", subactions.select_subaction_check(single, {plate, spare})},
      {"an object of another type", subactions.select_subaction_check(single, {rig})},
      {"one that `satisfies` refuses", subactions.select_subaction_check(picky, {spare})},
      {"an object that is gone",
       [&] {
         // The same filter and objects were accepted above, so the deletion alone accounts for the
         // refusal.
         module.modelling.delete_3d(spare);
         return subactions.select_subaction_check(several, {plate, spare});
       }()},
  };
  for (const auto& [what, refusal] : refused) {
    EXPECT_TRUE(refusal) << "select_subaction_check must refuse " << what;
  }
}

TEST_F(Checks, APanelGivesBackWhatWasSentUntilItsExit) {
  Panels& panels = module.panels;
  // The keywords registered here are the ones that rows may use, so this comes before the panel is
  // created.
  framework.set_dialog_ui_data(dialog, {.dialog_title = "Checks",
                                        .panel_name = "checks",
                                        .variables_ui = {{.keyword = "abst"}, {.keyword = "anz"}}});
  bool installed = false;
  panels.enter_dialog_ui(dialog, [&] { installed = true; });
  EXPECT_TRUE(installed) << "enter_dialog_ui runs install before it returns: the rows that the "
                            "dialog sends next need the panel";
  // The same panel is created properly right after this, so the refused call must leave nothing
  // behind that blocks it.
  EXPECT_THROW(panels.create_dialog_ui({dialog, "checks", "Checks", {{.keyword = "none"}}}), Error)
      << "create_dialog_ui fails for a row whose keyword the registered variables_ui lack";
  panels.create_dialog_ui(
      {dialog,
       "checks",
       "Checks",
       {{.keyword = "abst", .name = "abst"}, {.keyword = "anz", .name = "anz"}}});
  EXPECT_EQ(panels.receive_unconverted_variable_value(dialog, "abst"), Value())
      << "receive_unconverted_variable_value gives NIL when nothing was sent";
  // One real and one integer are sent, the integer to a disabled field, which must still give its
  // value back.
  panels.send_to_variable_ui(dialog, "abst", 12.5, {}, true);
  panels.send_to_variable_ui(dialog, "anz", 3, {.enable = false}, false);
  EXPECT_EQ(panels.receive_unconverted_variable_value(dialog, "abst"), Value(12.5));
  EXPECT_EQ(panels.receive_unconverted_variable_value(dialog, "anz"), Value(3))
      << "receive_unconverted_variable_value gives the value last sent, as it was sent: an "
         "integer stays one";
  panels.exit_dialog_ui(dialog);
  EXPECT_EQ(panels.receive_unconverted_variable_value(dialog, "abst"), Value())
      << "exit_dialog_ui removes the values of the panel's symbols";

  const std::string without = "kx-catalog-modul::conformance-no-panel-dialog";
  // Registered, but with empty data and so without a panel name; the calls below must return
  // quietly although no panel was entered or created.
  framework.set_dialog_ui_data(without, {});
  EXPECT_NO_THROW(panels.send_to_variable_ui(without, "abst", 1, {}, true))
      << "a call for a dialog without a panel is harmless";
  EXPECT_NO_THROW(panels.update_variable_ui(without, "abst", {}));
}

TEST_F(Checks, MenusRefuseAParentThatIsNotThere) {
  Menus& menus = module.menus;
  // The calls are stored as lambdas and run only in the loop, so that each throws inside its own
  // `EXPECT_THROW`.
  const Refused refused[] = {
      {"vn_add_menu_button for a mapmenu that is no menu",
       [&] { menus.vn_add_menu_button({.name = "conformance", .mapmenu = "conformance-none"}); }},
      {"vn_fluentui_add_ribbon_group for a tab that does not exist",
       [&] {
         menus.vn_fluentui_add_ribbon_group({.name = "group", .parent = "conformance-none"});
       }},
      {"vn_fluentui_add_ribbon_button for a group that does not exist",
       [&] {
         menus.vn_fluentui_add_ribbon_button(
             {.parent = {"conformance-none", "conformance-none"}, .name = "button"});
       }},
  };
  for (const auto& [contract, call] : refused) {
    EXPECT_THROW(call(), Error) << contract << " fails";
  }
  // Unlike adding to a missing parent, switching a button that does not exist must pass without an
  // error, in both directions.
  EXPECT_NO_THROW(menus.vn_enable_button("CONFORMANCE-NONE-BUTTONID-TB"))
      << "vn_enable_button ignores an id that names no button";
  EXPECT_NO_THROW(menus.vn_disable_button("CONFORMANCE-NONE-BUTTONID-TB"));
}

}  // namespace
}  // namespace catalog::conformance
