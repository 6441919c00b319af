#include <sys/stat.h>

#include <tuple>

#include "desk.h"
#include "standin/host/model_file.h"

namespace standin {
namespace {

// The umask for the length of a test, since a replaced file's mode is told from what it leaves.
class Umask {
 public:
  explicit Umask(mode_t mask) : before_(umask(mask)) {}
  Umask(const Umask&) = delete;
  Umask& operator=(const Umask&) = delete;
  ~Umask() { umask(before_); }

 private:
  mode_t before_;
};

mode_t mode_of(const Path& file) {
  struct stat status {};
  EXPECT_EQ(stat(file.c_str(), &status), 0) << file;
  return status.st_mode & 07777;
}

// Each of the files that a session replaces, with an input that changes it each time it is given:
// the --save file, which the end writes, is saved here as the end saves it.
struct Replaced {
  const char* name;
  std::string input;
};
const Replaced replaced[] = {
    {"saved.lisp", ""},
    {"home/store.lisp", "DefaultsStandardPart :use-ansi ok\nDefaultsStandardPart :use-din ok\n"},
    {"home/favorites.lisp", "RemoveFavoriteStandardPart :favorite \"firma/pin\" ok\n" + load_pin +
                                pick({"h1.top"}) + "ok\nAddFavoriteStandardPart\nyes\n"},
};

// Gives the errors and warnings of the change.
std::string change(Desk& desk, const Replaced& file) {
  if (!file.input.empty()) return desk.type(file.input);
  try {
    const std::string note =
        save_model(desk.host().model, desk.files() / file.name, desk.host().faults);
    return note.empty() ? "" : "warning: " + note + "\n";
  } catch (const Error& error) {
    return "error: " + std::string(error.what()) + "\n";
  }
}

// A replaced file is made with no more permission than the one it replaces, so where its mode
// then cannot be given, as a network drive may refuse it, it is not readable by more than before;
// where it is left with less, a warning says so and what to do.
TEST(Write, AReplacedFileIsNeverMoreReadableThanBefore) {
  const Umask mask(022);
  for (const Replaced& file : replaced) {
    SCOPED_TRACE(file.name);
    Desk desk;
    const Path path = desk.files() / file.name;
    // Made as the change makes it.
    desk.files().write("saved.lisp", "(model)");
    desk.run("DefaultsStandardPart :use-jis ok\n" + load_pin + pick({"h1.top"}) +
             "ok\nAddFavoriteStandardPart\nyes\n");
    for (const mode_t mode : {mode_t{0600}, mode_t{0664}}) {
      SCOPED_TRACE(mode);
      ASSERT_EQ(chmod(path.c_str(), mode), 0);
      desk.fail("change mode", 2);
      const std::string errors = change(desk, file);
      EXPECT_EQ(mode_of(path), mode & ~mode_t{022});
      if (mode == 0600) {
        EXPECT_EQ(errors, "");
      } else {
        EXPECT_THAT(errors, HasSubstr("warning: " + path.string() +
                                      " has the mode 644, not 664, which it could not be given "
                                      "(Input/output error), so some who are to read or change it "
                                      "may not be able to: have it given that mode (chmod 664 " +
                                      shell_word(path.string()) + ")\n"));
      }
    }
  }
}

// Once a file has its new name it is written, also where the flush of its folder then fails: the
// warning says that it may not be on the disk yet, and the change counts as made. So a part is
// stored, and storing it again finds the entry. Where the file's own flush fails, before the
// rename, nothing is written, and that is an error.
TEST(Write, AFileWhoseFolderCouldNotBeFlushedIsWritten) {
  std::vector<Replaced> written(std::begin(replaced), std::end(replaced));
  written.push_back({"home/catalog/firma/plate.entry",
                     "StoreStandardPart (pick \"/rig/sub/plate\") :gr \"firma\" ok\n"});
  for (const Replaced& file : written) {
    for (const char* flush : {"flush folder", "flush file"}) {
      SCOPED_TRACE(file.name + std::string(", ") + flush);
      Desk desk;
      desk.files().write("saved.lisp", "(model)");
      desk.files().write("home/favorites.lisp", "(favorites \"firma/pin\")");
      const std::string before =
          is_present(desk.files() / file.name) ? read_file(desk.files() / file.name) : "";
      desk.fail(flush, 10);
      const std::string errors = change(desk, file);
      if (flush == std::string_view("flush folder")) {
        EXPECT_THAT(errors,
                    HasSubstr(file.name + std::string(" is written, but may not be on the disk "
                                                      "yet: its folder could not be flushed "
                                                      "(Input/output error), so a power cut "
                                                      "could still undo it\n")));
        EXPECT_THAT(errors, Not(HasSubstr("error:")));
        EXPECT_THAT(read_file(desk.files() / file.name), Not(testing::StartsWith("(model)")));
      } else {
        EXPECT_THAT(errors, HasSubstr("error: "));
        EXPECT_THAT(errors, HasSubstr(file.name + std::string(": cannot be written: "
                                                              "Input/output error")));
        EXPECT_THAT(errors, Not(HasSubstr("is written")));
        EXPECT_EQ(is_present(desk.files() / file.name) ? read_file(desk.files() / file.name) : "",
                  before);
      }
    }
  }
  Desk desk;
  desk.fail("flush folder");
  desk.type(written.back().input);
  EXPECT_THAT(desk.output(), HasSubstr("Stored firma/plate."));
  EXPECT_THAT(desk.type(written.back().input), HasSubstr("the catalogue already has"));
}

// A folder is made once it has its name, as a file is written once it has its: where the flush of
// the folder that holds it then fails, a warning says so, and the new home, its catalogue and the
// sample's groups are there all the same, so the start says that it made the home.
TEST(Write, AFolderWhoseParentCouldNotBeFlushedIsMade) {
  struct Start {
    const char* home;
    bool default_home;  // whose missing parents are made as well
    bool there;         // but for the sample's group jis_parts
    // What is named as made; the outermost of the missing parents takes those in it along.
    Texts made;
  };
  const Start starts[] = {
      {"home", false, false, {"home", "home/catalog"}},
      {"deep/er/home", true, false, {"deep", "deep/er/home", "deep/er/home/catalog"}},
      {"home", false, true, {}},
  };
  for (const Start& start : starts) {
    SCOPED_TRACE(start.home + std::string(start.there ? ", there" : ""));
    const Scratch files;
    const Options options{.module = BUILD_DIR "/CATALOG.so",
                          .home = files / start.home,
                          .default_home = start.default_home};
    const Path catalogue = options.home / "catalog";
    std::ostringstream out;
    std::ostringstream errors;
    if (start.there) {
      Workstation(options, out, errors).activate();
      std::filesystem::remove_all(catalogue / "jis_parts");
    }
    Workstation workstation(options, out, errors);
    workstation.host.faults.hook = [](std::string_view operation) {
      if (operation == "flush folder") throw Error("flush folder failed");
    };
    errors.str("");
    EXPECT_EQ(workstation.activate(), !start.there);
    for (const std::string& made : start.made) {
      EXPECT_THAT(errors.str(), HasSubstr("warning: " + (files / made).string() +
                                          " is made, but may not be on the disk yet: its folder "
                                          "could not be flushed (Input/output error), so a power "
                                          "cut could still undo it\n"));
    }
    EXPECT_THAT(errors.str(), HasSubstr("warning: the sample's group jis_parts is copied in to " +
                                        catalogue.string() +
                                        ", but may not be on the disk yet: its folders could not "
                                        "all be flushed, so a power cut could still undo it\n"));
    EXPECT_THAT(errors.str(), Not(HasSubstr("cannot be")));
    EXPECT_TRUE(is_folder(catalogue / "jis_parts/screws"));
  }
}

// A lock guards the file that is written only where the folder that the write holds open is the
// one that the lock lies in: one swapped between the two is told.
TEST(Write, ALockGuardsOnlyTheFolderThatItLiesIn) {
  const Scratch files;
  const Path file = files.write("group/part.entry", "(part \"part\")");
  const FileLock lock(file);
  EXPECT_TRUE(lock.guards(Landing(file)));
  std::filesystem::rename(files / "group", files / "moved");
  files.write("group/part.entry", "(part \"part\")");
  EXPECT_FALSE(lock.guards(Landing(file)));
}

}  // namespace
}  // namespace standin
