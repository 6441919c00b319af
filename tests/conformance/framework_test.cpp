// The checks that the dialog framework and the selection make for the module.
#include "host/subactions.h"
#include "suite.h"

namespace catalog::conformance {
namespace {

class Checks : public HostCase {
 protected:
  DialogFramework& framework = module.framework;
  const std::string dialog = "kx-catalog-modul::conformance-checks-dialog";
};

TEST_F(Checks, TheFrameworkRefusesWhatTheContractsName) {
  EXPECT_THROW(framework.get_dialog_title(dialog), Error)
      << "get_dialog_title fails for a dialog that was never registered";
  framework.set_dialog_ui_data(dialog, {.dialog_title = "Checks", .panel_name = "checks"});
  EXPECT_EQ(framework.get_dialog_title(dialog), "Checks");

  const VariableState missing{.keyword = "missing"};
  const std::pair<VariableState, bool> must[] = {
      {missing, true},
      {{.keyword = "given", .has_value = true}, false},
      {{.keyword = "optional", .optional = true}, false},
      {{.keyword = "disabled", .enabled = false}, false},
      {{.keyword = "hidden", .visible = false}, false},
  };
  for (const auto& [variable, refused] : must) {
    EXPECT_EQ(framework.check_must_variables(dialog, {variable}).has_value(), refused)
        << "check_must_variables names a variable without a value, and skips optional, disabled "
           "and hidden ones: :"
        << variable.keyword;
  }
  const VariableState given{.keyword = "given", .has_value = true};
  EXPECT_FALSE(framework.check_must_exclusions(dialog, {given, missing}));
  EXPECT_TRUE(framework.check_must_exclusions(dialog, {given, missing, given}))
      << "check_must_exclusions refuses a group of which more than one member holds a value";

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
  const SelectionFilter single{.general_focus = Focus::part};
  const SelectionFilter several{.general_focus = Focus::part, .single_selection = false};
  const SelectionFilter picky{.general_focus = Focus::part,
                              .satisfies = [&](Object object) -> Refusal {
                                if (object == spare) return "not the spare";
                                return {};
                              }};
  Subactions& subactions = module.subactions;
  EXPECT_FALSE(subactions.select_subaction_check(single, {plate}));
  EXPECT_FALSE(subactions.select_subaction_check(several, {plate, spare}));
  EXPECT_FALSE(subactions.select_subaction_check(picky, {plate}));

  const std::pair<const char*, Refusal> refused[] = {
      {"several for a single selection", subactions.select_subaction_check(single, {plate, spare})},
      {"an object of another type", subactions.select_subaction_check(single, {rig})},
      {"one that `satisfies` refuses", subactions.select_subaction_check(picky, {spare})},
      {"an object that is gone",
       [&] {
         module.modelling.delete_3d(spare);
         return subactions.select_subaction_check(several, {plate, spare});
       }()},
  };
  for (const auto& [what, refusal] : refused) {
    EXPECT_TRUE(refusal) << "select_subaction_check must refuse " << what;
  }
}

}  // namespace
}  // namespace catalog::conformance
