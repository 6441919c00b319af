#include <cstdlib>
#include <limits>
#include <map>
#include <regex>

#include "addon/message_texts.h"
#include "addon/variables.h"
#include "desk.h"
#include "host/revision.h"
#include "standin/host/constant_block.h"

namespace standin {
namespace {

// Adds the package to the name, so tests give the bare procedure name. An Error that the procedure
// raises reaches the caller.
Value call(Desk& desk, const std::string& name, const List& arguments = {}) {
  return desk.host().environment.funcall("kx-catalog-modul::" + name, arguments);
}

// Unlike call, this passes the name on as it stands, without a package.
Value value(Desk& desk, const char* name) { return desk.host().environment.symbol_value(name); }

// After entry alone the exports and the command path exist, but the dialog is no procedure yet and
// the home folder has not been created. Only activate() brings the rest.
TEST(Entry, DefinesAndExportsButDoesNothingElse) {
  const Scratch files;
  std::ostringstream out;
  const Options options{.module = BUILD_DIR "/CATALOG.so", .home = files / "home"};
  Workstation loaded(options, out, out);
  Environment& lisp = loaded.host.environment;

  EXPECT_EQ(lisp.exports("kx-catalog-modul").size(), 33 + 7);
  EXPECT_EQ(lisp.symbol_value("*kx-catalog-qel-kommando*"),
            Value((files / "home/plomvekpc.exe").string()));
  EXPECT_FALSE(lisp.is_bound("*kx-cat-uict-pixel-postfix*"));
  EXPECT_FALSE(lisp.is_procedure("kx-catalog-laden-dialog"));
  EXPECT_FALSE(is_present(files / "home"));

  loaded.activate();
  for (const std::string& name : lisp.exports("kx-catalog-modul")) {
    // A leading star marks a variable, which must be bound; any other name must be a procedure.
    // The comparison is with false for kx-catalog-laden-l-dialog, so that export has to stay
    // undefined, and defining it fails the test too.
    EXPECT_EQ(name.starts_with('*') ? lisp.is_bound(name) : lisp.is_procedure(name),
              name != "kx-catalog-laden-l-dialog")
        << name;
  }
  EXPECT_THAT(
      loaded.addon.suite.steps(),
      testing::Contains("kx-catalog-dictonary " + (files / "home/dictonary/english.csl").string()));

  Desk hp_ux(rig_model, "(:hp-ux t)");
  EXPECT_THAT(value(hp_ux, "*kx-catalog-userinterface-save*").text_or_empty(),
              testing::EndsWith("/plomsor"));
}

// Entry with a constant block of a single form throws and must leave no procedure and no command
// path behind. The same addon.module is then initialized with the module's own block, which shows
// that the failure left nothing in the way.
TEST(Entry, AFailedEntryDefinesNothingAndMayBeCalledAgain) {
  const Scratch files;
  std::ostringstream out;
  Host host(files / "home", out, out);
  Addon addon(host, apply_settings(host, {}, {}));
  const ModuleFile module_file(BUILD_DIR "/CATALOG.so");
  EXPECT_THROW(
      module_file.initialize(addon.module, pack_constants("((in-package kx-catalog-modul))")),
      Error);
  EXPECT_THAT(host.environment.procedures("kx-catalog-modul"), IsEmpty());
  EXPECT_FALSE(host.environment.is_bound("kx-catalog-modul::*kx-catalog-qel-kommando*"));

  // The second call shows that entry may also be repeated after it has succeeded.
  module_file.initialize(addon.module);
  module_file.initialize(addon.module);
  // Activation needs no package of the module's to be current.
  host.environment.set_VV_data(pack_constants("((in-package pux))"));
  host.environment.funcall("kx-catalog-modul::kx-catalog-activate", {});
  const std::vector<std::string>& exported = host.environment.exports("kx-catalog-modul");
  for (const Value& action : host.environment.symbol_value("pers::*actions*").items()) {
    const std::string& name = action.symbol()->name;
    // Cuts the package off the action's name: "a::b" has its last colon at index 2, so the text
    // from index 3, "b", is looked up. Without a colon rfind gives npos, and npos + 1 is 0, which
    // keeps the whole name.
    EXPECT_THAT(exported, testing::Contains(name.substr(name.rfind(':') + 1)));
  }
}

TEST(Entry, AModuleOfAnotherRevisionOfTheBoundaryIsRefusedBeforeItIsCalled) {
  // Each module is paired with the revision that the message must report: one above the host's for
  // the first, and 1 for the second.
  for (const auto& [module, revision] :
       {std::pair{NEXT_REVISION_MODULE, boundary_revision + 1}, std::pair{NO_REVISION_MODULE, 1}}) {
    try {
      const ModuleFile refused(module);
      // Reached only if the constructor did not throw. As it is the constructor that refuses, no
      // object exists through which initialize could be called.
      ADD_FAILURE() << module << " is loaded";
    } catch (const Error& error) {
      EXPECT_EQ(error.what(), std::string(module) + " is built from revision " +
                                  std::to_string(revision) +
                                  " of the boundary, and this host from revision " +
                                  std::to_string(boundary_revision) +
                                  ": build the module and the host from the same src/host and "
                                  "src/addon");
    }
  }
  // The counterpart: the check must let a module of the host's own revision pass.
  EXPECT_NO_THROW(ModuleFile(BUILD_DIR "/CATALOG.so"))
      << "the module is built from the host's revision";
}

TEST(Activation, SettlesTheStandardAndTheStoredRecords) {
  struct Case {
    const char* settings;
    const char* stored;
    const char* standard;
    bool size_record;
  };
  // In turn: an unknown standard with nothing stored falls back to DIN+DIN-EN; a stored record
  // without a standard leaves JIS in force; a stored GOST beats the setting, though the setting
  // itself could not name it; and with persistence off the stored ANSI is ignored. Only the case
  // with host version 16.99 ends without the size record.
  for (const Case& c :
       {Case{R"((:standard "ISO"))", "", "DIN+DIN-EN", true},
        {R"((:standard "JIS" :host-version 16.99))", ":exact_models t", "JIS", false},
        {R"((:standard "JIS"))", R"(:standards "GOST")", "GOST", true},
        {R"((:standard "JIS" :catalog-persistence nil))", R"(:standards "ANSI")", "JIS", true}}) {
    Desk desk(rig_model, c.settings);
    desk.files().write("home/store.lisp",
                       std::string(R"((store (record "Quorvantis" "Quorvantis_standard_parts" ()") +
                           c.stored + ")))");
    // The store is written after the desk has started, so only a restart lets activation see it.
    desk.restart();
    EXPECT_EQ(value(desk, variable::kx_catalog_standards_name), Value(c.standard));
    EXPECT_EQ(desk.host().store.vn_get_persistent_data("ALL", "KX-CATALOG-MAIN-DS").has_value(),
              c.size_record);
  }
  EXPECT_THAT(
      Desk(rig_model, R"((:standard "ISO"))").type(""),
      HasSubstr("settings.lisp: :standard \"ISO\" is none of DIN DIN-EN DIN+DIN-EN ANSI JIS "
                "CHINESE, so DIN+DIN-EN is used unless one is stored\n"));
}

// The compiler takes a number that is given twice, and a message without a text shows as an empty
// row.
TEST(Activation, GivesEachMessageANumberAndATextOfItsOwn) {
  const std::string header = read_file(EXAMPLES_DIR "/../src/addon/messages.h");
  const List texts = english_message_texts().items();
  std::map<std::size_t, std::string> named;
  const std::regex entry(R"((\w+) = (\d+))");
  for (auto match = std::sregex_iterator(header.begin(), header.end(), entry);
       match != std::sregex_iterator(); ++match) {
    const std::string name = (*match)[1];
    const auto number = static_cast<std::size_t>(std::stoul((*match)[2]));
    // emplace keeps the entry that is already there, so for a number given twice it returns the
    // earlier name, which the failure message then shows beside the new one.
    const auto [earlier, unique] = named.emplace(number, name);
    EXPECT_TRUE(unique) << name << " has the number of " << earlier->second;
    // The bound is tested first, since a number past the end of the texts must not be used as an
    // index.
    EXPECT_TRUE(number < texts.size() && !texts[number].text_or_empty().empty())
        << name << " has no text";
  }
  // Without this the test would pass if the pattern matched nothing in the header.
  EXPECT_GT(named.size(), 100U);
}

// What another module set reaches the windows rounded, and what no screen holds as 0.
TEST(Activation, GivesTheWindowsTheirSizesInWholePixels) {
  const Scratch files;
  std::ostringstream out;
  Workstation loaded({.module = BUILD_DIR "/CATALOG.so", .home = files / "home"}, out, out);
  Environment& lisp = loaded.host.environment;
  // Expected as 300, 21, -16 and 0: halves go away from zero here, and 1e300 is beyond what a
  // window can take.
  const std::array<Value, 4> positioning{300.0, 20.6, -15.5, 1e300};
  // None of these four gives a size: not a number, an infinity, a text, and 2 to the power of 40.
  // All become 0, which equals an empty WindowPlace.
  const std::array<Value, 4> reference{std::numeric_limits<double>::quiet_NaN(),
                                       -std::numeric_limits<double>::infinity(), "wide",
                                       std::int64_t{1} << 40};
  for (std::size_t i = 0; i < 4; ++i) {
    lisp.set(variable::positioning_window.at(i), positioning.at(i));
    lisp.set(variable::reference_window.at(i), reference.at(i));
  }
  // Set before activate(), whose browser step must show them rounded: 730.4 as 730 and 649.5 as
  // 650.
  lisp.set(variable::kx_catalog_ui_browser_width, 730.4);
  lisp.set(variable::kx_catalog_ui_browser_heigth, 649.5);
  loaded.activate();
  EXPECT_EQ(loaded.addon.windows.positioning_place(), (WindowPlace{300, 21, -16, 0}));
  EXPECT_EQ(loaded.addon.windows.reference_place(), WindowPlace{});
  EXPECT_THAT(loaded.addon.suite.steps(), testing::Contains("browser 730 650"));
}

TEST(Activation, AStoredStandardBeatsTheSetterButAMissingOneDoesNot) {
  Desk desk;
  const auto store = [&](List record) {
    desk.host().store.vn_set_persistent_data("Quorvantis", "Quorvantis_standard_parts", record);
  };
  // This record exists but names no standard, so the setter still takes effect.
  store({Keyword{"exact_models"}, true});
  EXPECT_TRUE(call(desk, "kx-catalog-set-standards-name", {"ANSI"}));
  EXPECT_EQ(desk.addon().browser.main_group(), "ansi_parts");

  store({Keyword{"standards"}, "ANSI"});
  EXPECT_FALSE(call(desk, "kx-catalog-set-standards-name", {"JIS"}));
  // With a second argument, here nil, the setter wins over the stored ANSI; with one argument, as
  // for JIS above, it returns false.
  EXPECT_TRUE(call(desk, "kx-catalog-set-standards-name", {"CHINESE", {}}));
  EXPECT_EQ(desk.addon().browser.main_group(), "chinese_parts");
  EXPECT_THROW(call(desk, "kx-catalog-set-standards-name"), Error);
}

TEST(Menus, FollowTheSettingsAndTheEnvironment) {
  struct Case {
    const char* settings;
    std::vector<std::pair<const char*, const char*>> environment;
    Texts present;
    Texts absent;
  };
  // A 1 in either NO_ADMIN variable hides the entries for administration, even while the other
  // holds 0, and 0 alone leaves them. For the beta variable it is enough to be set, even to an
  // empty text.
  const Case cases[] = {
      {"",
       {},
       {"Standard parts 1.0", "[Speichern]", "[Verwaltung]", "[Aendern]", "[Ändern]"},
       {"[TOP]", "ZORAVEX"}},
      {R"((:new-window-ui t :product-name "Veltranix"))", {}, {"[TOP]"}, {"1.0"}},
      {"",
       {{"VELTRANIX_NO_ADMIN", "1"}, {"QUORVANTIS_NO_ADMIN", "0"}},
       {"[Aktualisieren]"},
       {"[Speichern]", "[Einbau]"}},
      {"", {{"QUORVANTIS_NO_ADMIN", "0"}}, {"[Speichern]"}, {}},
      {"(:ribbon t)",
       {},
       {"[ZORAVEX_CATALOG]", "[STORE]", "ShowIcon"},
       {"KX-CATALOG-MENU", "OpenStandardPartBrowser"}},
      {"(:ribbon t)", {{"QUORVANTIS_BETA_MODULES", ""}}, {"OpenStandardPartBrowser"}, {}},
      {"(:ribbon t)",
       {{"QUORVANTIS_BETA_MODULES", "1"}, {"QUORVANTIS_NO_ADMIN", "1"}},
       {"    DefaultsStandardPart"},
       {"[STORE]", "Browser"}},
      {"(:ribbon t :modeling nil)", {}, {"no menu"}, {}},
  };
  for (const Case& c : cases) {
    // The variables must be set before the Desk is built and its menu run, and are removed before
    // the next case, which would otherwise inherit them.
    for (const auto& [name, text] : c.environment) setenv(name, text, 1);
    const std::string menu = Desk(rig_model, c.settings).run("(menu)");
    for (const auto& [name, text] : c.environment) unsetenv(name);
    for (const std::string& text : c.present) EXPECT_THAT(menu, HasSubstr(text));
    for (const std::string& text : c.absent) EXPECT_THAT(menu, Not(HasSubstr(text)));
  }
}

TEST(Menus, EveryEntryStartsItsCommandOrSaysThatItIsNotAvailable) {
  for (const char* settings : {"", "(:ribbon t)"}) {
    Desk desk(rig_model, settings);
    desk.run(load_pin + "ok");
    std::istringstream menu(desk.run("(menu)"));
    for (std::string line; std::getline(menu, line);) {
      // Skips what is no command: lines without the indent of four blanks, separators and the
      // Administration heading.
      if (!line.starts_with("    ") || line.find("--") != std::string::npos ||
          line == "    Administration")
        continue;
      // With the ribbon the line is the command itself; in the other menu a label comes first and
      // the command starts at "kx-".
      const std::string command = line.substr(*settings ? 0 : line.find("kx-"));
      const std::size_t disabled = command.find("  (disabled)");
      // A disabled dialog does nothing, typed as listed too: it takes the words of its line
      // with it, without a word.
      if (disabled != std::string::npos) {
        EXPECT_EQ(desk.type(command.substr(0, disabled)), "") << line;
        continue;
      }
      // The cancel closes a dialog that the command may have opened, so the next entry starts
      // without one. Other messages, such as that a command is not available, are accepted.
      const std::string errors = desk.type(command + "\ncancel");
      EXPECT_THAT(errors,
                  testing::AllOf(Not(HasSubstr("no command")), Not(HasSubstr("not expected"))))
          << line;
    }
  }
}

TEST(Menus, TheDynamicButtonFollowsEitherModule) {
  Desk desk;
  const auto disabled = [&] { return desk.run("(menu)").find("(disabled)") != std::string::npos; };
  EXPECT_TRUE(disabled());
  desk.host().system.activate("DYN_RELATIONS");
  EXPECT_FALSE(disabled());
  // DYN_RELATIONS, which enabled the button, has not been deactivated here; the latest event of
  // either module decides.
  desk.host().system.deactivate("DYNAMIC_PARAMETRICS");
  EXPECT_TRUE(disabled());
}

TEST(ModelManagement, AFailedCheckCancelsTheDialogsThatRunIt) {
  const std::pair<const char*, const char*> cases[] = {
      {"(:integration 1)", "work-management coupling"},
      {"(:integration 12)", "model-management coupling"},
      {"(:integration 22)", "workgroup integration"},
      {R"((:integration 11 :license-free-modules ("Tessalorn")))", "no field \"RELEASE_STATE\""},
      {"(:integration 11)", ""},
      {R"((:integration 22 :modules ("HALVORSK_INTEGRATION")))", ""},
      {R"((:integration 12 :license-free-modules ("Tessalorn") :symbolic-versions t))", ""},
  };
  // An empty reason stands for a check that passes. Every text contains the empty one, so for
  // those settings only the open dialog is tested.
  for (const auto& [settings, reason] : cases) {
    Desk desk(rig_model, settings);
    for (const char* command :
         {"CopyStandardPart", "CopyLinearStandardPart", "CopyRadialStandardPart",
          "ReplaceStandardPart", "StoreStandardPart"}) {
      EXPECT_THAT(desk.type(command), HasSubstr(reason));
      EXPECT_EQ(desk.dialog_is_open(), *reason == '\0') << settings << command;
    }
  }
}

TEST(ModelManagement, MacrosAreLoadedWhenTheirModuleIsActivated) {
  for (const auto& [mode, qde, jvxe] :
       {std::tuple{0, false, false}, {12, true, false}, {22, false, true}, {21, true, true}}) {
    Desk desk(rig_model, "(:integration " + std::to_string(mode) + ")");
    // Both modules are active in every case, so the integration mode alone decides which macros
    // are reached for. Their file names in the messages are the evidence: catqde for 12 and 21,
    // catjvxe for 22 and 21.
    desk.host().system.activate_license_free("Tessalorn");
    desk.host().system.activate("HALVORSK_INTEGRATION");
    const std::string errors = desk.type("");
    EXPECT_EQ(errors.find("catqde") != std::string::npos, qde) << mode;
    EXPECT_EQ(errors.find("catjvxe") != std::string::npos, jvxe) << mode;
  }
}

TEST(NamedProcedures, LoadMoveAndReduceForTheOtherModules) {
  Desk desk;
  // Nothing has been loaded yet, so the result is a pair of empty values.
  EXPECT_EQ(call(desk, "kx-catalog-laden-nach-auswahl"), Value(List(2)));
  desk.run(load_pin + "ok");
  const Value pair = call(desk, "kx-catalog-laden-nach-neu", {{}});
  // Looks the path up anew at each use, so it shows where the part has moved to since.
  const auto path = [&] { return desk.host().model.path(pair.at(1).object().value()); };
  EXPECT_EQ(path(), "/rig/sub/KX-CATPOS-BGR/pin.1");

  // A read-only owner is refused with a message, yet the pair comes back as it was given; the root
  // is then accepted and the path changes.
  EXPECT_EQ(
      call(desk, "kx-catalog-load-new-owner", {desk.object("/bought"), pair.at(0), pair.at(1)}),
      pair);
  EXPECT_THAT(desk.type(""), HasSubstr("/bought is read-only"));
  EXPECT_EQ(call(desk, "kx-catalog-load-new-owner", {Model::root(), pair.at(0), pair.at(1)}), pair);
  EXPECT_EQ(path(), "/KX-CATPOS-BGR/pin.1");

  // An index past the range of int names no situation, so the part is wrapped at its reference
  // system, not at the situation that the index would wrap round to.
  const std::string reference = desk.seats(0).back();
  // If both seats were alike, the check below could not tell the reference system from situation
  // 2.
  ASSERT_NE(reference, desk.seats(2).back());
  desk.host().environment.set(catalog::variable::kx_catalog_part_to_pos, desk.object("/pin"));
  // The shift binds before the or, so the index is 4294967298; cut to 32 bits it would be 2, a
  // situation that exists.
  const Value far = call(desk, "kx-catalog-laden-nach-auswahl", {{}, std::int64_t{1} << 32 | 2});
  EXPECT_EQ(desk.pose(desk.host().model.global(far.at(0).object().value())), reference);

  const auto wall = [&](const std::string& hole) {
    return desk.object("/rig/sub/plate:" + hole + ".wall");
  };
  // The wall face is the fifth element of an entry, and the list of entries is the seventh of the
  // record.
  const auto entry = [&](const std::string& hole) { return List{{}, {}, {}, {}, wall(hole)}; };
  const Value record = List{{}, {}, "P", {}, {}, {}, List{entry("h1"), entry("h3"), entry("h2")}};
  // The record comes back whole, as the comparison made it of the kept faces.
  const std::vector<Object> kept{wall("h2"), wall("h1")};
  // Of h1, h3 and h2 the face of h3 is dropped. The expected record is made from the kept faces in
  // the same order, h2 before h1.
  EXPECT_EQ(call(desk, "kx-catalog-reduce-lb-to-zvx-holes", {wall("h1"), record}),
            Value(List{desk.addon().holes.kx_compare_parts_lochbilder_von_flliste(kept)[0].record,
                       kept}));
  // Starting from h3, the hole that was dropped above, gives two empty values instead of a shorter
  // record.
  EXPECT_EQ(call(desk, "kx-catalog-reduce-lb-to-zvx-holes", {wall("h3"), record}), Value(List(2)));
}

}  // namespace
}  // namespace standin
