#include <sys/stat.h>

#include <numeric>
#include <tuple>
#include <utility>

#include "desk.h"

namespace standin {
namespace {

const std::string parts =
    R"((part "dyn" :origin (1 2 3) (relations "l = 10") (situation :origin (0 0 2)))
  (assembly "kit" :origin (9 9 9) :v (0 0 1) (reference :origin (0 0 4)) (part "a" :contents "x" :origin (5 0 0)) (part "b" :contents "x")))";
const std::string dynamic = R"((:modules ("DYNAMIC_PARAMETRICS")))";

// Every file under the scratch directory with its text.
std::string all_files(Desk& desk) {
  std::set<std::string> files;
  std::error_code ignored;
  for (const auto& file : std::filesystem::recursive_directory_iterator(desk.files() / "")) {
    files.insert(file.path().string() + (file.is_regular_file(ignored) ? read_file(file) : ""));
  }
  return std::accumulate(files.begin(), files.end(), std::string());
}

TEST(Store, EachKindIsLoadedAndPlacedAfterARestart) {
  Desk desk(rig_model_with(parts), dynamic);
  desk.run("StoreStandardPart (pick \"/kit\") :l 64");
  EXPECT_EQ(desk.addon().windows.icon().value().l, 64);
  desk.run(
      ":gr (choose \"firma\") ok StoreDynStandardPart (pick \"/dyn\") :gr \"normteile/nuts\" ok "
      "StoreWpExtrusion :name \"typed\" :wp (pick \"/sketch\") :gr (choose \"firma\") ok");
  desk.expect_at_rest();

  desk.restart();
  const std::string place = " :besitzer (pick \"/rig\") :ka" + pick({"h1.top"}) + "ok ";
  desk.run("LoadStandardPart (choose \"firma/kit\")" + place +
           "LoadStandardPart (choose \"normteile/nuts/dyn\")" + place +
           "LoadStandardPart (choose \"firma/sketch\" 35)" + place);
  const Model& model = desk.host().model;
  EXPECT_EQ(desk.pose("/rig/kit.1/a"), "25 20 6 up");
  EXPECT_EQ(model.node(desk.object("/rig/kit.1/a")).contents,
            model.node(desk.object("/rig/kit.1/b")).contents);
  EXPECT_EQ(desk.pose("/rig/dyn.1"), "20 20 8 up");
  EXPECT_EQ(model.contents(desk.object("/rig/dyn.1")).relations, Value(List{"l = 10"}));
  EXPECT_EQ(desk.pose("/rig/sketch.1:top"), "20 20 45 up");
}

TEST(Store, ARefusedStoreWritesNothing) {
  // Longer than any file system allows for a name, and a path longer than it allows as a whole.
  const std::string long_name(300, 'x');
  std::string deep_group = "firma";
  for (int level = 0; level < 20; ++level) deep_group += "/" + std::string(240, 'd');
  Desk desk(
      rig_model_with(
          parts +
          R"((part "pin") (part "sly" :attributes ("../../model") (relations "x")) (part ".hidden"))" +
          "(part " + print(long_name) + ")"),
      R"((:company-only t :modules ("DYN_RELATIONS")))");
  std::filesystem::create_directory_symlink(desk.files() / "",
                                            desk.files() / "home/catalog/firma/link");
  std::filesystem::create_directory_symlink("../normteile",
                                            desk.files() / "home/catalog/firma/side");
  std::filesystem::create_symlink("loop", desk.files() / "home/catalog/firma/loop");
  // What a start that was stopped left behind.
  std::filesystem::create_directory(desk.files() / "home/catalog/firma/.copying-1");
  // Links that lead nowhere, out of the catalogue and in it.
  std::filesystem::create_symlink("via.entry", desk.files() / "home/catalog/firma/gone.entry");
  std::filesystem::create_symlink(desk.files() / "outside/gone.entry",
                                  desk.files() / "home/catalog/firma/via.entry");
  std::filesystem::create_symlink(desk.files() / "outside",
                                  desk.files() / "home/catalog/firma/away");
  std::filesystem::create_symlink("../normteile/later", desk.files() / "home/catalog/firma/later");
  const std::string before = all_files(desk);
  const std::string part = "StoreStandardPart (pick \"/kit\") :gr ";
  const std::string extrusion = "StoreWpExtrusion :wp (pick \"/sketch\") ";
  const std::pair<std::string, const char*> cases[] = {
      {part + "\"firma/../..\" ok", "not a path inside"},
      {part + "\"/tmp\" ok", "not a path inside"},
      {part + "\"\" ok", "not a path inside"},
      {part + "\"firma/link\" ok", "not a path inside"},
      {part + "\"firma/none\" ok", "no group"},
      {part + "\"firma/away\" ok", "\"firma/away\" is not a path inside"},
      {part + "\"firma/later\" ok", "no group \"firma/later\""},
      {extrusion + ":gr \"firma/gone\" ok", "\"firma/gone\" is not a path inside"},
      {part + "\"firma/loop\" ok", "\"firma/loop\" cannot be looked at: it is a loop of links"},
      {part + "\"firma/loop/x\" ok", "\"firma/loop/x\" cannot be looked at: it is a loop of links"},
      {extrusion + ":gr \"firma/loop\" ok", "it is a loop of links"},
      {part + "\"firma/a\tb\" ok", "\"firma/a\\x09b\" holds a control character"},
      {part + print("firma/" + long_name) + " ok", "too long for a name: it has 300 bytes"},
      {part + print(deep_group) + " ok", "is too long: its file name has"},
      {"StoreStandardPart (pick " + print("/" + long_name) + ") :gr \"firma\" ok",
       "too long for a name: with \".entry\" it has 306 bytes"},
      {part + "\"normteile\" ok", "only the company's groups"},
      {part + "\"firma/side\" ok", "only the company's groups"},
      {part + "(choose \"normteile\") cancel",
       "not in one of the company's groups, firma, company, jis_company"},
      {"StoreStandardPart (pick \"/pin\") :gr \"firma\" ok", "already has \"firma/pin\""},
      {"StoreDynStandardPart (pick \"/kit\") :gr \"firma\" ok cancel", "no dynamic relation set"},
      {"StoreDynStandardPart (pick \"/sly\") ok cancel", "not a path inside"},
      {extrusion + ":name \"../x\" :gr \"firma\" ok", "cannot be the name"},
      {extrusion + ":name \".copying-1\" :gr \"firma\" ok", "; give the entry another name"},
      {"StoreStandardPart (pick \"/.hidden\") :gr \"firma\" ok",
       "\".hidden\" is a reserved name: names that begin with a dot are kept for the catalogue's "
       "own files; give the part another name in a model file, as --save writes one, and store "
       "it from a session that starts with that --model"},
      {part + "\"firma/.copying-1\" ok", "\".copying-1\" is a reserved name"},
      {extrusion + ":gr \"firma/pin\" ok", "not an extrusion"},
      {extrusion + ":gr \"firma/none\" ok", "no group or extrusion"},
      {part + "\"firma\" ok", "write file failed"},
  };
  desk.fail("write file");
  for (const auto& [input, error] : cases) {
    EXPECT_THAT(desk.type(input), HasSubstr(error)) << input;
    EXPECT_TRUE(all_files(desk) == before) << input;
    desk.expect_at_rest();
  }
}

TEST(Store, OverwritesOnlyTheEntryThatIsMeant) {
  Desk desk(rig_model_with(parts + R"((workplane "wide" (profile (0 0) (99 0) (0 5))))"), dynamic);
  const auto entry = [&](const std::string& path) {
    return read_file(desk.files() / ("home/catalog/" + path + ".entry"));
  };
  desk.run(
      "StoreDynStandardPart (pick \"/dyn\") :gr \"firma\" ok StoreDynStandardPart (pick \"/dyn\") "
      ":gr \"normteile\" ok "
      "LoadStandardPart (choose \"firma/dyn\") :besitzer (pick \"/rig\") ok kx-pnull-dialog "
      ":teil_bgr (pick \"/rig/dyn.1\") ok");
  EXPECT_THAT(desk.run("StoreDynStandardPart (pick \"/rig/dyn.1\") (panel) ok"),
              Not(HasSubstr(":gr ")));
  EXPECT_THAT(entry("firma/dyn"), HasSubstr("(reference"));
  desk.host().model.rename(desk.object("/rig/dyn.1"), "dyn");
  EXPECT_THAT(desk.type("StoreDynStandardPart (pick \"/rig/dyn\") :gr \"normteile\" ok"),
              HasSubstr("already has"));
  EXPECT_THAT(entry("normteile/dyn"), Not(HasSubstr("(reference")));

  desk.run(
      "StoreWpExtrusion :wp (pick \"/sketch\") :gr \"firma\" ok StoreWpExtrusion :wp (pick "
      "\"/wide\") :gr (choose \"firma/sketch\") ok");
  EXPECT_THAT(entry("firma/sketch"), HasSubstr("(99 0)"));
}

// Entries as written by hand, with comments and numbers spelled as their author liked.
const std::string hand_written_clamp =
    "; The clamp, drawn by hand.\n(part \"clamp\"\n  (situation :origin (0 0 -8.0))  ; below its "
    "frame\n  (relations \"l = 10\"))\n";
const std::string load_clamp =
    "LoadStandardPart (choose \"firma/clamp\") :besitzer (pick \"/rig\") ok ";

// What an entry holds is compared, not its text: storing it back unchanged leaves the file as it
// was written, and one that is read-only is no error.
TEST(Store, StoringBackWhatAnEntryHoldsWritesNothing) {
  const std::tuple<std::string, std::string, std::string> cases[] = {
      {"firma/clamp", hand_written_clamp,
       load_clamp + "StoreDynStandardPart (pick \"/rig/clamp\") ok"},
      {"firma/edge", "; Drawn by hand.\n(extrusion \"edge\" (profile (0 0) (9 0) (0 -8.0)))\n",
       "StoreWpExtrusion :wp (pick \"/cut\") :gr (choose \"firma/edge\") ok"},
  };
  for (const auto& [path, text, input] : cases) {
    for (const bool read_only : {false, true}) {
      SCOPED_TRACE(path + (read_only ? ", read-only" : ""));
      Desk desk(rig_model_with("(workplane \"cut\" (profile (0 0) (9 0) (0 -8)))"), dynamic);
      const Path file = desk.files().write("home/catalog/" + path + ".entry", text);
      if (read_only) std::filesystem::permissions(file, std::filesystem::perms::owner_read);
      EXPECT_EQ(desk.type(input), "");
      EXPECT_EQ(read_file(file), text);
      EXPECT_THAT(desk.output(), HasSubstr("Stored " + path + "."));
    }
  }
}

// Another host stored the entry anew after this one loaded its part: storing the part back does
// not undo that newer design in silence. A part that this host stored itself goes on being stored.
TEST(Store, APartIsNotStoredBackOverAnEntryStoredAnewSinceItsLoad) {
  Desk desk(rig_model, dynamic);
  const std::string entry = "home/catalog/firma/clamp.entry";
  desk.files().write(entry, hand_written_clamp);
  desk.run(load_clamp);
  const std::string newer = "(part \"clamp\" (relations \"l = 12\"))\n";
  desk.files().write(entry, newer);
  EXPECT_THAT(desk.type("StoreDynStandardPart (pick \"/rig/clamp\") ok"),
              HasSubstr("\"firma/clamp\" was stored anew after the part was loaded from it, so "
                        "nothing is stored over it: load it again"));
  EXPECT_EQ(read_file(desk.files() / entry), newer);
  EXPECT_THAT(desk.output(), Not(HasSubstr("Stored firma/clamp.")));
  desk.expect_at_rest();

  desk.run(load_clamp);
  Model& model = desk.host().model;
  for (const double height : {1.0, 2.0}) {
    Frame reference;
    reference.origin = {0, 0, height};
    model.set_reference(desk.object("/rig/clamp.1"), reference);
    desk.run("StoreDynStandardPart (pick \"/rig/clamp.1\") ok");
    EXPECT_THAT(read_file(desk.files() / entry),
                HasSubstr("(reference :origin (0 0 " + print_number(height) + "))"));
  }
}

// The two ways in which a store replaces an entry that stands, each with a change: the clamp goes
// back into its entry after it was loaded and moved, and the workplane "cut" replaces the
// extrusion that it is stored into. `newer` is what another host stores there.
struct Replacing {
  std::string path;
  std::string before;
  std::string load;
  std::string store;
  std::string stored;
  std::string newer;
};
const Replacing replacings[] = {
    {"firma/clamp", hand_written_clamp, load_clamp, "StoreDynStandardPart (pick \"/rig/clamp\") ok",
     "(reference :origin (0 0 1))", "(part \"clamp\" (relations \"l = 12\"))\n"},
    {"firma/edge", "(extrusion \"edge\" (profile (0 0) (9 0) (0 -8)))\n", "",
     "StoreWpExtrusion :wp (pick \"/cut\") :gr (choose \"firma/edge\") ok", "(0 -9)",
     "(extrusion \"edge\" (profile (0 0) (7 0) (0 7)))\n"},
};

// The desk, with the entry as it is before and its part loaded and moved. Gives the entry's file.
Path prepare(Desk& desk, const Replacing& replacing) {
  Path file = desk.files().write("home/catalog/" + replacing.path + ".entry", replacing.before);
  if (!replacing.load.empty()) {
    desk.run(replacing.load);
    Frame reference;
    reference.origin = {0, 0, 1};
    desk.host().model.set_reference(desk.object("/rig/clamp"), reference);
  }
  return file;
}

// Another host that stores the entry while this one replaces it, after this one looked at it,
// waits for the entry's lock as every store does: it never stores in between, to be written over
// without a word.
TEST(Store, AnEntryIsReplacedUnderItsLock) {
  for (const Replacing& replacing : replacings) {
    SCOPED_TRACE(replacing.path);
    Desk desk(rig_model_with("(workplane \"cut\" (profile (0 0) (9 0) (0 -9)))"), dynamic);
    const Path file = prepare(desk, replacing);
    bool stored_meanwhile = false;
    desk.host().faults.hook = [&, once = true](std::string_view operation) mutable {
      if (operation != "write file" || !std::exchange(once, false)) return;
      const Held lock(lock_file(file), true);
      if (lock.taken()) stored_meanwhile = write_file(file, replacing.newer, Faults{}).empty();
    };
    EXPECT_EQ(desk.type(replacing.store), "");
    EXPECT_FALSE(stored_meanwhile) << "another host stored the entry, which was then written over";
    EXPECT_THAT(read_file(file), HasSubstr(replacing.stored));
    EXPECT_THAT(desk.output(), HasSubstr("Stored " + replacing.path + "."));
  }
}

// What is written over is what was read and compared: the entry is written through its folder as
// it was opened for the read, so that the group's folder, swapped meanwhile for a link to another
// group, gets nothing, and the entry goes where it was read.
TEST(Store, AnEntryIsWrittenInTheFolderThatItWasReadIn) {
  const Replacing& replacing = replacings[0];
  Desk desk(rig_model, dynamic);
  const Path file = prepare(desk, replacing);
  const Path group = file.parent_path();
  const Path moved = group.string() + "-moved";
  const Path decoy =
      desk.files().write("home/catalog/decoy/" + file.filename().string(), replacing.newer);
  desk.host().faults.hook = [&, once = true](std::string_view operation) mutable {
    if (operation != "read entry" || !std::exchange(once, false)) return;
    std::filesystem::rename(group, moved);
    std::filesystem::create_directory_symlink(decoy.parent_path(), group);
  };
  EXPECT_EQ(desk.type(replacing.store), "");
  EXPECT_EQ(read_file(decoy), replacing.newer);
  EXPECT_THAT(read_file(moved / file.filename()), HasSubstr(replacing.stored));
}

// Where another host holds the entry's lock, nothing is stored, and the error says so and what to
// do.
TEST(Store, AnEntryThatAnotherHostKeepsLockedIsLeftAndSaidSo) {
  Desk desk(rig_model, dynamic);
  const Path file = prepare(desk, replacings[0]);
  const Held lock(lock_file(file));
  EXPECT_THAT(desk.type(replacings[0].store),
              testing::MatchesRegex("[^\n]*clamp.entry: cannot be changed now: another host or "
                                    "process has held its lock [^\n]* for 5 seconds, so nothing "
                                    "is stored, and the model keeps what was to be stored: store "
                                    "it again once that one is done\n"));
  EXPECT_EQ(read_file(file), replacings[0].before);
  EXPECT_THAT(desk.output(), Not(HasSubstr("Stored firma/clamp.")));
  desk.expect_at_rest();
}

TEST(Store, TheDynamicDialogEndsInSilenceWithoutItsModule) {
  Desk desk;
  desk.addon().windows.kx_catpos_store_all_window_placements();
  desk.addon().windows.kx_catalog_icon_erz_fenster({}, {});
  desk.run("kx-catalog-save-dyn-dialog");
  EXPECT_FALSE(desk.dialog_is_open());
  EXPECT_FALSE(desk.addon().windows.is_at_rest())
      << "the placements of an earlier dialog came back";
}

// The home's catalogue is a link to `shared`. The sample is copied in at the start, and a part is
// stored there; gives the errors and every temporary that lay neither in `shared` nor beside the
// home's own files when it was written.
std::pair<std::string, Texts> fill_and_store_into(const Scratch& files, const Path& shared) {
  namespace fs = std::filesystem;
  fs::create_directories(files / "home");
  fs::create_directory_symlink(shared, files / "home/catalog");
  std::ostringstream out;
  std::ostringstream errors;
  Workstation workstation({.module = BUILD_DIR "/CATALOG.so",
                           .home = files / "home",
                           .model = files.write("model.lisp", rig_model)},
                          out, errors);
  Texts misplaced;
  int beside = 0;
  workstation.host.faults.hook = [&](std::string_view operation) {
    if (operation != "write file") return;
    for (const Path& tree : {files / "", shared}) {
      for (const auto& file : fs::recursive_directory_iterator(tree)) {
        if (!file.path().filename().string().starts_with(".writing-")) continue;
        if (file.path().lexically_relative(shared).begin()->string() != "..") {
          ++beside;
        } else if (file.path().parent_path() != files / "home") {
          misplaced.push_back(file.path().string());
        }
      }
    }
  };
  workstation.activate();
  Console console(workstation, Console::User::script);
  std::istringstream input(R"(StoreStandardPart (pick "/rig/sub/plate") :gr (choose "firma") ok
    (catalog))");
  Reader reader(input, "input");
  console.run(reader);

  EXPECT_GT(beside, 5);
  EXPECT_TRUE(is_present(shared / "firma/plate.entry"));
  EXPECT_TRUE(is_present(shared / "normteile/screws"));
  EXPECT_THAT(out.str(), Not(HasSubstr(".copying")));
  return {errors.str(), misplaced};
}

TEST(Store, WritesIntoTheCatalogueStageBesideTheirTargets) {
  const Scratch files;
  const Scratch shared;
  // What an interrupted start left is no group.
  shared.write(".copying-1/firma/left.entry", "(part \"left\")");
  EXPECT_EQ(fill_and_store_into(files, shared / ""), std::pair(std::string(), Texts()));
}

TEST(Store, ACatalogueOnAnotherFileSystemIsFilledAndStoredInto) {
  const Scratch files(std::filesystem::temp_directory_path());
  struct stat here {};
  struct stat there {};
  if (stat("/dev/shm", &there) != 0 || stat((files / "").c_str(), &here) != 0 ||
      here.st_dev == there.st_dev) {
    GTEST_SKIP() << "no second file system at hand";
  }
  const Scratch shared("/dev/shm");
  EXPECT_EQ(fill_and_store_into(files, shared / ""), std::pair(std::string(), Texts()));
}

}  // namespace
}  // namespace standin
