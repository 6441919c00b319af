// What a host answers where the add-on's other modules are absent and it implements `src/addon/`
// in their place: the start-up, the other modules' commands, the couplings and the administration.
#include "addon/couplings.h"
#include "addon/startup.h"
#include "addon/variables.h"
#include "host/runtime.h"
#include "suite.h"

// Runs the add-on in a host without its other modules and pins down how each call into them ends:
// a quiet return, a fixed answer or a thrown Error. The fixture skips the tests where those
// modules run, and its start_up makes the activation calls in order. Two tests begin with
// start_up; the third asks the couplings and the administration directly. Counts of the errors
// shown, taken before and after, prove that a call which throws displays nothing as well.
CATALOG_CONFORMANCE_FILE(without_modules_test)

namespace catalog::conformance {
namespace {

class WithoutModules : public HostCase {
 protected:
  // GoogleTest leaves out the body of a test whose SetUp has called GTEST_SKIP, so a host with the
  // modules reports a skip and not a failure.
  void SetUp() override {
    if (host->has_other_modules())
      GTEST_SKIP() << "the add-on's other modules run in this host, and give their own answers";
  }

  // The other modules' share of activation, each step as `kx-catalog-activate` calls it.
  void start_up() {
    Startup& startup = module.startup;
    // The file name is joined on without a separator, so the variable has to end in a slash: "/a/"
    // gives "/a/dictonary/english.csl", and an empty text leaves a relative path.
    const std::string dictionary =
        module.get(variable::kx_catalog_verzeichnis).text_or_empty() + "dictonary/english.csl";
    // The calls run in the order of the entries. The lambdas hold startup and dictionary by
    // reference, so the table must not outlive this function.
    const std::pair<const char*, std::function<void()>> steps[] = {
        {"kx_catalog_define_language_dependent_columns_substitute",
         [&] { startup.kx_catalog_define_language_dependent_columns_substitute(); }},
        {"kx_cat_uict_create_parts_win_dir", [&] { startup.kx_cat_uict_create_parts_win_dir(); }},
        {"kx_cat_uict_copy_all_groups_to_user_dir",
         [&] { startup.kx_cat_uict_copy_all_groups_to_user_dir(); }},
        {"kx_catalog_define_einbau_dialogs", [&] { startup.kx_catalog_define_einbau_dialogs(); }},
        {"kx_catalog_define_akt_dialogs", [&] { startup.kx_catalog_define_akt_dialogs(); }},
        {"kx_catalog_check_init", [&] { startup.kx_catalog_check_init(); }},
        {"kx_catalog_define_migr_dialogs", [&] { startup.kx_catalog_define_migr_dialogs(); }},
        {"kx_catalog_define_migr_examples_dialogs",
         [&] { startup.kx_catalog_define_migr_examples_dialogs(); }},
        {"kx_catalog_init_cancelled_standards",
         [&] { startup.kx_catalog_init_cancelled_standards(); }},
        {"kx_catalog_loesche_auslieferungsumfang_ltab",
         [&] { startup.kx_catalog_loesche_auslieferungsumfang_ltab(); }},
        {"kx_catalog_define_avail_cmds", [&] { startup.kx_catalog_define_avail_cmds(); }},
        {"kx_catalog_read_csl_file",
         [&] { startup.kx_catalog_read_csl_file("kx-catalog-dictonary", dictionary); }},
        {"kx_catalog_read_attr_csl_files", [&] { startup.kx_catalog_read_attr_csl_files(); }},
        {"kx_catalog_read_sid_csl_files", [&] { startup.kx_catalog_read_sid_csl_files(); }},
        {"kx_catalog_read_release_parts_file",
         [&] { startup.kx_catalog_read_release_parts_file(); }},
        {"kx_cat_uict_init_last_input_ltab", [&] { startup.kx_cat_uict_init_last_input_ltab(); }},
        {"kx_catalog_check_installed_standards",
         [&] { startup.kx_catalog_check_installed_standards(); }},
        {"kx_catalog_ui_browser_init", [&] { startup.kx_catalog_ui_browser_init(700, 500); }},
        {"kx_catalog_define_ui_browser_dialogs",
         [&] { startup.kx_catalog_define_ui_browser_dialogs(); }},
    };
    // A failed expectation does not leave the loop, so one step that throws does not hide the
    // steps after it.
    for (const auto& [name, step] : steps) {
      EXPECT_NO_THROW(step()) << "Startup::" << name
                              << " does what it can without the other modules, or nothing, and "
                                 "returns: an Error would end the activation";
    }
  }
};

TEST_F(WithoutModules, TheStartUpReturnsAndItsBrowserReturnsT) {
  start_up();
  // Declared outside the macro, which runs its statement in a block of its own. Should the call
  // throw, this keeps its default, NIL, and the next check fails as well.
  Value opened;
  EXPECT_NO_THROW(opened = module.startup.kx_catalog_open_ui_browser_after_startup());
  EXPECT_TRUE(opened.is_true())
      << "kx_catalog_open_ui_browser_after_startup opens nothing and returns T, which is what "
         "kx-catalog-activate returns; it gives "
      << describe(opened);
}

TEST_F(WithoutModules, TheOtherModulesCommandsThrowAndShowNothing) {
  // These steps define the commands, so they have to come before the calls.
  start_up();
  // The five that the module names: on the classic menu's buttons, and queued by the defaults
  // dialog, which is read in pux.
  for (const char* command :
       {"kx-catalog-einbau-festlegen-dialog", "kx-catalog-einbau-erz-aesatz-dialog",
        "kx-catalog-aktualisieren-dialog", "kx-cat-uict-call-verw-window",
        "library_parts_migration_examples"}) {
    // Five commands under two package names each make ten calls.
    for (const std::string& procedure :
         {std::string("kx-catalog-modul::") + command, std::string("pux::") + command}) {
      // Counted anew for each call, so that an error shown during start_up or by an earlier
      // command is not held against this one.
      const int errors = host->errors_shown();
      EXPECT_THROW(module.runtime.funcall(procedure, {}), Error)
          << procedure << " is defined by the start-up step that names it, visible in pux, and "
          << "throws Error saying that it is not available";
      EXPECT_EQ(host->errors_shown(), errors)
          << procedure << " shows nothing itself: the host shows its Error as it shows any "
          << "command's failure";
    }
  }
}

TEST_F(WithoutModules, TheCouplingsAndTheAdministrationAnswerThatTheyAreNotThere) {
  Couplings& couplings = module.couplings;
  // Taken once for the whole test: the comparison at the end covers the mode loop, the browser
  // call and the refused calls together.
  const int errors = host->errors_shown();
  // Work management is asked for by the integer 1 or 2; any other value couples nothing here.
  const struct {
    // The type matters as well as the number, so 1, 1.0 and "1" are separate rows. The rows 11, 21
    // and 52 contain a 1 or a 2 and still expect false, which catches a check that looks at digits
    // and not at the whole value.
    Value integration;
    const char* as;
    bool work_management;
  } modes[] = {{Value(), "NIL", false},
               {0, "0", false},
               {1, "1", true},
               {2, "2", true},
               {1.0, "the real 1.0", false},
               {"1", "the text \"1\"", false},
               {11, "11", false},
               {21, "21", false},
               {52, "52", false}};
  for (const auto& [integration, as, work_management] : modes) {
    // The setting outlasts the loop, so the calls further down run with the last value, 52.
    module.set(variable::kx_catalog_qj_integration, integration);
    const std::string given = std::string(" with kx_catalog_qj_integration ") + as;
    EXPECT_EQ(couplings.kx_catalog_get_qj_loesung(), work_management)
        << "kx_catalog_get_qj_loesung is true just when work management is asked for" << given;
    // The opposite of the answer above: 2 gives true there and false here, 11 gives false there
    // and true here.
    EXPECT_EQ(couplings.kx_catalog_activate_qj_kopp(), !work_management)
        << "kx_catalog_activate_qj_kopp is false just when work management is asked for" << given;
    // From here to the end of the loop the expected answers are the same for all nine values.
    EXPECT_TRUE(couplings.kx_catalog_activate_qd_kopp())
        << "kx_catalog_activate_qd_kopp is true, as the module checks model management itself"
        << given;
    EXPECT_FALSE(couplings.kx_catalog_get_qd_loesung()) << given;
    EXPECT_FALSE(couplings.kx_catalog_qde_check_release_field_in_qd("RELEASE_STATE"))
        << "no release field is there" << given;
  }

  Administration& administration = module.administration;
  EXPECT_NO_THROW(administration.kx_catalog_browser_init(700, 500))
      << "kx_catalog_browser_init returns, doing nothing";
  const PartNumber number{};
  const Refused refused[] = {
      {"kx_catalog_init_qd_list", [&] { couplings.kx_catalog_init_qd_list(); }},
      {"kx_catalog_set_akt_bgr_name", [&] { couplings.kx_catalog_set_akt_bgr_name(); }},
      {"kx_catalog_get_tnr_for_part", [&] { couplings.kx_catalog_get_tnr_for_part(); }},
      {"kx_catalog_lade_qj_normteil", [&] { couplings.kx_catalog_lade_qj_normteil({}); }},
      {"kx_catalog_lade_jvxe_normteil",
       [&] { couplings.kx_catalog_lade_jvxe_normteil(number, {}, {}, {}); }},
      {"kx_catalog_lade_qde_normteil", [&] { couplings.kx_catalog_lade_qde_normteil(number, {}); }},
      {"kx_catalog_owner_aendern", [&] { couplings.kx_catalog_owner_aendern({}, "/"); }},
      {"kx_catalog_load_part_from_vornith",
       [&] { couplings.kx_catalog_load_part_from_vornith("bolt"); }},
      {"kx_catalog_verwaltung", [&] { administration.kx_catalog_verwaltung(); }},
      {"kx_catalog_activate_adm_menu", [&] { administration.kx_catalog_activate_adm_menu(); }},
  };
  for (const auto& [call, run] : refused) {
    // A plain return fails this check, and so does an exception of another type.
    EXPECT_THROW(run(), Error) << call << " throws Error that names what is not available";
  }
  EXPECT_EQ(host->errors_shown(), errors)
      << "none of the couplings' and the administration's calls shows anything itself";
}

}  // namespace
}  // namespace catalog::conformance
