/*
 * Checks through typed commands how the dialogs keep a user's defaults and favourites, and how
 * administration commands are refused. Each test builds its own Desk, feeds it command text and
 * compares the replies with what the store, the favourites file and the add-on's state then hold.
 * A dialog left without ok or cancel stays open for the next call, so some tests change files
 * between two calls. Restarts separate what is read back from disk from what the session merely
 * remembers.
 */
#include "addon/variables.h"
#include "desk.h"

namespace standin {
namespace {

// Gives the record as printed text, so that one comparison covers the fields, their order and
// their values. Where there is no record, the empty Value prints as nil.
std::string stored_defaults(Desk& desk) {
  return print(desk.host()
                   .store.vn_get_persistent_data("Quorvantis", "Quorvantis_standard_parts")
                   .value_or(Value()));
}

TEST(Defaults, SurviveARestartAndChangeTheMainGroup) {
  Desk desk;
  desk.run("DefaultsStandardPart :use-jis cancel");
  EXPECT_EQ(stored_defaults(desk), "nil");
  // Of two standards the later wins, so :use-chinese followed by :use-ansi stores "ANSI". :v_ver
  // gives :exact_models t, and :meld :off gives :message_unknown_material nil.
  desk.run("DefaultsStandardPart :use-chinese :use-ansi :v_ver :meld :off ok");
  EXPECT_EQ(desk.addon().browser.main_group(), "ansi_parts");

  desk.restart();
  EXPECT_EQ(
      stored_defaults(desk),
      R"((:default_material "steel" :message_unknown_material nil :exact_models t :standards "ANSI"))");
  EXPECT_THAT(
      desk.run("DefaultsStandardPart (panel)"),
      testing::AllOf(HasSubstr("(*) ANSI"), HasSubstr("(*) Simplified"), HasSubstr("[ ] Warn")));
  // Goes on in the dialog that the call before left open.
  EXPECT_THAT(desk.run(":use-chinese (panel) ok"), HasSubstr("( ) ANSI"));
  EXPECT_EQ(desk.addon().browser.main_group(), "chinese_parts");
}

// Another host that shares the home stores its defaults after this one started: before the dialog
// opens, and while it is open. Only what this one's user changes is written over them, and not the
// add-on's material, which no user chose.
TEST(Defaults, KeepWhatAnotherHostStoredMeanwhile) {
  Desk desk;
  const auto another_stores = [&](const std::string& defaults) {
    // Replaces the whole file. The last three parentheses close the property list, the record and
    // the store, so callers pass bare fields.
    desk.files().write("home/store.lisp",
                       R"((store (record "other" "key" (1)) (record "Quorvantis" )"
                       R"("Quorvantis_standard_parts" (:default_material "oak" )" +
                           defaults + ")))");
  };
  another_stores(R"(:message_unknown_material t :exact_models nil :standards "ANSI")");
  EXPECT_THAT(desk.run("DefaultsStandardPart (panel)"),
              testing::AllOf(HasSubstr("(*) ANSI"), HasSubstr("(*) Exact"), HasSubstr("[x] Warn")));
  // The panel shows a stored :exact_models nil as Exact, and :v_ver turns it to t.
  desk.run(":v_ver ok");
  EXPECT_EQ(
      stored_defaults(desk),
      R"((:default_material "oak" :message_unknown_material t :exact_models t :standards "ANSI"))");
  EXPECT_EQ(desk.addon().browser.main_group(), "ansi_parts");

  // The dialog opens with exact models t and ANSI, and only the warning is changed. The file then
  // changes under it, so ok has to merge: the warning becomes nil, while exact models nil and JIS
  // come from the file.
  desk.run("DefaultsStandardPart :meld :off");
  another_stores(R"(:message_unknown_material t :exact_models nil :standards "JIS")");
  desk.run("ok");
  EXPECT_EQ(
      stored_defaults(desk),
      R"((:default_material "oak" :message_unknown_material nil :exact_models nil :standards "JIS"))");
  EXPECT_EQ(desk.addon().browser.main_group(), "jis_parts");
  EXPECT_THAT(read_file(desk.files() / "home/store.lisp"), HasSubstr("other"));
}

// The session's, or stored by another host, as one of another version would. The session's is
// not written, since its user chose no standard.
TEST(Defaults, AnUnknownOrUninstalledStandardCannotBeChosenButSurvives) {
  Desk desk;
  std::filesystem::remove_all(desk.files() / "home/catalog/jis_parts");
  for (const char* standard : {"JIS", "GOST"}) {
    for (const bool stored : {false, true}) {
      SCOPED_TRACE(std::string(standard) + (stored ? " stored" : " of the session"));
      // Without this, the JIS record of one pass would still be there when GOST is tried as the
      // session's, where nil is expected.
      std::filesystem::remove(desk.files() / "home/store.lisp");
      if (stored) {
        desk.files().write("home/store.lisp",
                           R"((store (record "Quorvantis" "Quorvantis_standard_parts" )"
                           R"((:standards ")" +
                               std::string(standard) + "\")))");
      } else {
        desk.host().environment.set(variable::kx_catalog_standards_name, standard);
      }
      EXPECT_THAT(desk.type("DefaultsStandardPart :use-jis ok"),
                  HasSubstr("JIS (:use-jis) is disabled"));
      // A stored record keeps :standards alone: the OK adds neither a material nor switches.
      EXPECT_EQ(stored_defaults(desk),
                stored ? "(:standards " + print(Value(standard)) + ")" : std::string("nil"));
      EXPECT_EQ(desk.host().environment.symbol_value(variable::kx_catalog_standards_name),
                Value(standard));
    }
  }
}

TEST(Favorites, AnyKeyIsAddedInTheMiddleOfASelectionAndRemovedAgain) {
  Desk desk;
  const std::string key = "firma/Maß \"1\\2\" (alt)";
  desk.files().write("home/catalog/" + key + ".entry", "(part \"odd\")");
  // The favourite question interrupts the open load dialog twice, answered no and then yes. The
  // pick of h2 comes after both, so the two seats expected below show that the selection survived.
  desk.run("LoadStandardPart (choose " + print(key) +
           ") (pick \"/rig/sub/plate:h1.top\" :more t) AddFavoriteStandardPart no "
           "AddFavoriteStandardPart yes" +
           pick({"h2.top"}) + "ok");
  EXPECT_THAT(desk.seats(0, key), ElementsAre("20 20 10 up", "80 20 10 up"));

  desk.restart();
  // Nothing is loaded after the restart, so both the part and its favourite must come from disk.
  EXPECT_THAT(desk.type("AddFavoriteStandardPart"), HasSubstr("a favourite already"));
  desk.run(
      "LoadStandardPart (choose \"normteile/screws/din933\" 1) ok LoadStandardPart "
      "AddFavoriteStandardPart yes (choose)");
  EXPECT_THAT(desk.addon().favorites.keys(), ElementsAre(key, "normteile/screws/din933"));
  EXPECT_THAT(desk.run("RemoveFavoriteStandardPart :favorite (choose " + print(key) + ") ok"),
              HasSubstr("  " + key));
  // As after another host removed it.
  EXPECT_THAT(desk.type("RemoveFavoriteStandardPart :favorite \"absent\" ok"),
              HasSubstr("\"absent\" is no favourite, so none is removed"));
  EXPECT_THAT(desk.addon().favorites.keys(), ElementsAre("normteile/screws/din933"));
  desk.expect_at_rest();
}

TEST(Favorites, NothingIsWrittenWithoutAKeyOrOverADamagedFile) {
  Desk desk;
  EXPECT_THAT(desk.type("AddFavoriteStandardPart"), HasSubstr("no catalogue entry"));
  desk.host().environment.set(variable::kx_catalog_g_typ, "PART");
  EXPECT_THAT(desk.type("AddFavoriteStandardPart"), HasSubstr("no catalogue entry"));

  desk.run(load_pin + "ok RemoveFavoriteStandardPart :favorite \"a\"");
  // The text breaks off inside a string while the remove dialog is open, so its ok and a new add
  // both meet the damage.
  const Path file = desk.files().write("home/favorites.lisp", "(favorites \"a\" \"b");
  for (const char* input : {"ok", "AddFavoriteStandardPart"})
    EXPECT_THAT(desk.type(input),
                testing::AllOf(HasSubstr("favorites.lisp:1: "),
                               HasSubstr("; no favourite is kept or shown until the file is "
                                         "mended or removed")));
  // Nor by a caller that writes without reading first.
  desk.host().tables.create("mine", {"object"}, {{"c"}});
  EXPECT_THROW(desk.addon().favorites.kx_cat_uict_write_favorites("mine"), Error);
  // Had the table's row been written, "c" would have replaced the text that the user is asked to
  // mend.
  EXPECT_EQ(read_file(file), "(favorites \"a\" \"b");
  desk.expect_at_rest();
}

TEST(Administration, SaysThatItIsNotAvailableAndAnOpenDialogGoesOn) {
  Desk desk;
  for (const char* input : {"kx_catalog_adm", "DefaultsStandardPart :install_examples",
                            "kx-catalog-verwaltung-dialog", "UpdateStandardPart"}) {
    EXPECT_THAT(desk.type(input), HasSubstr("is not available")) << input;
  }
  // The defaults dialog was opened by the second input above, and the refusals after it must not
  // have closed it.
  desk.run(":use-ansi ok");
  EXPECT_THAT(stored_defaults(desk), HasSubstr("ANSI"));
}

}  // namespace
}  // namespace standin
