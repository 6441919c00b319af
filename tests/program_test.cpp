#include <fcntl.h>
#include <poll.h>
#include <pty.h>
#include <sched.h>
#include <sys/mount.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <array>
#include <chrono>
#include <csignal>
#include <cstdlib>
#include <fstream>
#include <thread>

#include "desk.h"

namespace standin {
namespace {

namespace fs = std::filesystem;

// The status of a child that `prepare` could not prepare.
constexpr int unprepared = AsAUser::unprepared;

// The real program, run in a scratch directory.
struct Program : testing::Test {
  // `prepare` runs in the child before the program starts, and is false when it failed.
  int run(const std::string& arguments, const std::string& input = "",
          const std::function<bool()>& prepare = {}) {
    files.write("input", input);
    // Another user may have to make them anew; a link, as to a full device, stays.
    for (const char* name : {"output", "errors"}) {
      if (fs::is_regular_file(fs::symlink_status(files / name))) fs::remove(files / name);
    }
    const std::string command =
        "cd " + shell_word((files / "").string()) + " && XDG_STATE_HOME=\"$PWD/state\" exec " +
        shell_word(program.string()) + " " + arguments + " " + standard_input + " >output 2>errors";
    const pid_t child = fork();
    if (child == 0) {
      if (prepare && !prepare()) _exit(unprepared);
      execl("/bin/sh", "sh", "-c", command.c_str(), nullptr);
      _exit(127);
    }
    int status = 0;
    rusage usage{};
    if (child < 0 || wait4(child, &status, 0, &usage) != child) return -1;
    peak_kilobytes = usage.ru_maxrss;
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  }
  std::string text(const std::string& name) { return read_file(files / name); }

  // The same with a pipe as standard input, and `meanwhile` done once the program has run the
  // input, as its answer to a last line shows; then the input ends.
  int run_meanwhile(const std::string& arguments, const std::function<void()>& meanwhile,
                    const std::function<bool()>& prepare = {}, const std::string& input = "") {
    const Path pipe = files / "pipe";
    if (!is_present(pipe)) {
      EXPECT_EQ(mkfifo(pipe.c_str(), 0666), 0);
      // Whoever runs the program must open it, whatever the umask.
      EXPECT_EQ(chmod(pipe.c_str(), 0666), 0);
    }
    standard_input = "<pipe";
    // What an earlier run printed would pass for this one's answer.
    if (fs::is_regular_file(fs::symlink_status(files / "output"))) fs::remove(files / "output");
    std::thread user([&] {
      // Opened for reading too, which does not wait for a reader, so that a program that never
      // starts cannot keep the test waiting here.
      const int typed = open(pipe.c_str(), O_RDWR | O_CLOEXEC);
      EXPECT_GE(typed, 0);
      const std::string typing = input + "(panel)\n";
      EXPECT_EQ(write(typed, typing.data(), typing.size()), static_cast<ssize_t>(typing.size()));
      const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
      // The program may not have made its output file yet.
      const auto answered = [&] {
        std::error_code missing;
        return fs::exists(files / "output", missing) &&
               text("output").find("No panel is open.") != std::string::npos;
      };
      while (!answered() && std::chrono::steady_clock::now() < deadline) {
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
      }
      meanwhile();
      close(typed);
    });
    const int status = run(arguments, "", prepare);
    user.join();
    standard_input = "<input";
    return status;
  }

  // Lets nobody run the program in the scratch folder, which all may enter, and gives the way to
  // become nobody there.
  AsAUser open_to_others() {
    AsAUser user(files);
    program = user.program();
    fs::permissions(files / "", fs::perms::all);
    return user;
  }

  // A home with an extrusion, a favourite and the defaults stored, and a model whose profile
  // differs from the stored one, so that each change that follows writes something: one that
  // changes nothing writes nothing.
  void store_a_home_to_change() {
    files.write("model", "(model (workplane \"sketch\" (profile (0 0) (20 0) (0 20))))");
    ASSERT_EQ(run("--home home --model model",
                  "DefaultsStandardPart :use-din ok\n"
                  "StoreWpExtrusion :wp (pick \"/sketch\") :gr \"firma\" ok\n"),
              0);
    files.write("home/favorites.lisp", "(favorites \"firma/bolt\")");
    files.write("model", "(model (workplane \"sketch\" (profile (0 0) (30 0) (0 30))))");
  }

  Scratch files;
  Path program = BUILD_DIR "/catalog-host";
  std::string standard_input = "<input";  // its redirection
  long peak_kilobytes = 0;                // of the program that ran last
};

TEST_F(Program, RunsEveryExampleWithoutAnError) {
  for (const auto& script : std::filesystem::directory_iterator(EXAMPLES_DIR "/scripts")) {
    EXPECT_EQ(run("--model " + shell_word(EXAMPLES_DIR "/rig.lisp") + " --settings " +
                  shell_word(EXAMPLES_DIR "/settings.lisp") + " --save saved " +
                  shell_word(script.path().string())),
              0)
        << script.path() << text("errors");
    EXPECT_THAT(text("saved"), Not(HasSubstr("KX-")));
    // Each ends with a view, which is echoed as any input is, so that its output can be matched.
    EXPECT_THAT(text("output"),
                testing::AnyOf(HasSubstr("> (model)\n"), HasSubstr("> (catalog)\n")));
  }
  EXPECT_TRUE(is_present(files / "state/catalog-host/catalog/firma/bolt.entry"));
}

TEST_F(Program, SavesAfterErrorsAndCancelsAnOpenDialog) {
  const std::string load = "LoadStandardPart\n(choose \"firma/bolt\")\n";
  EXPECT_EQ(run("--save saved", load + "ok\nno-such-command :neu :on\n" + load), 1);
  EXPECT_EQ(text("errors"),
            "error: stdin:4: there is no command no-such-command; (menu) lists the commands, help "
            "the input\n"
            "error: stdin:6: the input ended while Load standard part was open; it is cancelled\n");
  EXPECT_THAT(text("saved"), testing::AllOf(HasSubstr("\"bolt\""), Not(HasSubstr("bolt.1")),
                                            Not(HasSubstr("KX-"))));
  EXPECT_EQ(run("", "LoadStandardPart"), 1);
}

// The rest of a command's line is typed ahead of what follows: the browser that the command opens
// takes it first, and says at once, at that line, what it does not take.
TEST_F(Program, SaysAtOnceWhatTheRestOfACommandsLineIsNot) {
  const std::string refused =
      " is not expected here; give (choose \"group/name\"), (catalog) to list, (choose) to close\n";
  const std::string errors = "error: stdin:1: :foo" + refused + "error: stdin:1: :bar" + refused +
                             "error: stdin:1: 12" + refused;
  const std::string line = "LoadStandardPart :foo :bar 12";
  EXPECT_EQ(run("", line), 1);
  EXPECT_EQ(text("errors"), errors +
                                "error: stdin:1: the input ended while \"Choose a part, in "
                                "normteile or elsewhere\" was open; it is cancelled\n");
  EXPECT_EQ(run("", line + "\n(choose \"firma/bolt\")\ncancel\n"), 1);
  EXPECT_EQ(text("errors"), errors);
}

// Also when the model could not be saved at the end: then the session's work would be lost.
TEST_F(Program, SavesNothingWhenItCannotStart) {
  namespace fs = std::filesystem;
  files.write("broken", "(model\n(part");
  files.write("unknown", "(:ribon t)");
  fs::permissions(files.write("locked", "(model)"), fs::perms::owner_read);
  fs::create_directory(files / "folder");
  for (const char* arguments :
       {"--frob", "a b", "missing", "--model missing", "--model broken", "--settings broken",
        "--settings unknown", "--home input/x", "--model", "--save nowhere/saved",
        "--save input/saved", "--save locked", "--save folder", "--home input",
        "--home nowhere/home"}) {
    EXPECT_EQ(run(std::string("--save saved ") + arguments), 2) << arguments;
    EXPECT_THAT(text("errors"), testing::StartsWith("error: "));
    EXPECT_FALSE(is_present(files / "saved"));
    EXPECT_FALSE(is_present(files / "state")) << arguments;
    EXPECT_FALSE(is_present(files / "nowhere")) << arguments;
  }
  EXPECT_EQ(text("locked"), "(model)");
  EXPECT_EQ(text("errors"),
            "error: nowhere/home: cannot be made, since nowhere does not exist; check --home, or "
            "make that folder first\n");
  EXPECT_EQ(run("--save nowhere/saved"), 2);
  EXPECT_EQ(text("errors"),
            "error: --save nowhere/saved: cannot be written: nowhere does not exist; nothing has "
            "run: give --save a file that may be written\n");
  EXPECT_EQ(run("--help"), 0);
  EXPECT_THAT(text("output"), HasSubstr("--settings FILE"));

  // As a shared drive that is not mounted leaves it.
  fs::create_directories(files / "unmounted");
  fs::create_symlink("drive/catalog", files / "unmounted/catalog");
  EXPECT_EQ(run("--save saved --home unmounted"), 2);
  EXPECT_THAT(text("errors"), HasSubstr("unmounted/catalog is a link to drive/catalog, which leads "
                                        "nowhere: mount the drive"));
  EXPECT_FALSE(is_present(files / "saved"));
}

// One from which no input can come: the program would run an empty session, or wait for ever where
// a closed one left its number to the next pipe that it opens.
TEST_F(Program, RefusesAStandardInputThatCannotBeRead) {
  fs::create_directory(files / "folder");
  const auto in_time = [] {
    alarm(20);
    return true;
  };
  for (const auto& [redirection, cause] : {std::pair{"<folder", "a folder, which cannot be read"},
                                           {"<&-", "closed, or open only for writing"},
                                           {"0>written", "closed, or open only for writing"}}) {
    SCOPED_TRACE(redirection);
    standard_input = redirection;
    EXPECT_EQ(run("--save saved", "", in_time), 2);
    EXPECT_EQ(text("errors"), "error: the standard input is " + std::string(cause) +
                                  "; give the input in a file or a pipe, or name a SCRIPT\n");
    EXPECT_FALSE(is_present(files / "saved"));
  }
  // A SCRIPT needs none.
  files.write("script", "(menu)\n");
  EXPECT_EQ(run("--save saved script", "", in_time), 0) << text("errors");
  EXPECT_TRUE(is_present(files / "saved"));
}

// A model piped in, or given as the script or the settings, would be written over by the empty
// model of the session; --model is how a model is edited in place. The home's own files would be
// found damaged by the next session, also one that is yet to be made where the program makes it.
TEST_F(Program, RefusesToSaveOverItsOwnInput) {
  const std::string model = "(model (part \"a\"))\n";
  const Texts own = {"home/store.lisp", "home/favorites.lisp", "home/.store.lisp.lock",
                     "home/catalog/firma/bolt.entry", "state/catalog-host/favorites.lisp"};
  for (const std::string& file : own) files.write(file, file);
  fs::create_symlink("home/store.lisp", files / "link");
  fs::create_hard_link(files / "home/catalog/firma/bolt.entry", files / "hard");
  fs::create_directories(files / "fresh");
  const std::string input =
      " as well, which the saved model would write over; give --save "
      "another file, or the model with --model; nothing has run";
  const auto in = [](const std::string& home) {
    return " of the home " + home +
           ", which the program keeps for itself; give --save a file of your own; nothing has run";
  };
  struct Case {
    std::string arguments;
    std::string error;
    const char* input = "<input";
  };
  const Case cases[] = {
      {"--save saved", "saved is the standard input" + input, "<saved"},
      {"--save saved saved", "saved is the SCRIPT" + input},
      {"--settings saved --save saved", "saved is the --settings file" + input},
      {"--home home --save home/store.lisp",
       "home/store.lisp is the persistent store" + in("home")},
      {"--home home --save home/catalog/../favorites.lisp",
       "home/catalog/../favorites.lisp is the favourites file" + in("home")},
      {"--home home --save link", "link is the persistent store" + in("home")},
      {"--home home --save home/.store.lisp.lock",
       "home/.store.lisp.lock is the lock file of the persistent store" + in("home")},
      {"--home home --save home/catalog/firma/bolt.entry",
       "home/catalog/firma/bolt.entry lies in the catalogue" + in("home")},
      {"--home home --save hard", "hard lies in the catalogue" + in("home")},
      {"--home home --save home/catalog/firma/new.entry",
       "home/catalog/firma/new.entry lies in the catalogue" + in("home")},
      {"--home fresh --save fresh/store.lisp",
       "fresh/store.lisp is the persistent store" + in("fresh")},
      {"--save state/catalog-host/favorites.lisp",
       "state/catalog-host/favorites.lisp is the favourites file" +
           in((files / "state/catalog-host").string())},
  };
  for (const auto& [arguments, error, redirection] : cases) {
    SCOPED_TRACE(arguments);
    files.write("saved", model);
    standard_input = redirection;
    EXPECT_EQ(run(arguments), 2);
    EXPECT_EQ(text("errors"), "error: --save " + error + "\n");
    EXPECT_EQ(text("saved"), model);
    for (const std::string& file : own) EXPECT_EQ(text(file), file);
    EXPECT_FALSE(is_present(files / "home/catalog/firma/new.entry"));
    EXPECT_FALSE(is_present(files / "fresh/store.lisp"));
  }
  standard_input = "<input";
  EXPECT_EQ(run("--model saved --save saved"), 0) << text("errors");
  // The home may hold the user's own files as well.
  EXPECT_EQ(run("--home fresh --save fresh/mine.lisp"), 0) << text("errors");
  EXPECT_TRUE(is_present(files / "fresh/mine.lisp"));
}

// A link made at the --save name while the session runs, or in its folder's place, would lead the
// end's save onto the favourites. The model goes to a new file in the temporary folder instead.
TEST_F(Program, RefusesAtTheEndToSaveWhereALinkNowLeadsIntoTheHome) {
  files.write("home/favorites.lisp", "(favorites \"firma/pin\")");
  fs::create_directories(files / "temporary");
  const std::pair<const char*, std::function<void()>> cases[] = {
      {"saved.lisp", [&] { fs::create_symlink("home/favorites.lisp", files / "saved.lisp"); }},
      {"folder/favorites.lisp",
       [&] {
         fs::rename(files / "folder", files / "old");
         fs::create_directory_symlink("home", files / "folder");
       }},
  };
  for (const auto& [save, link] : cases) {
    SCOPED_TRACE(save);
    fs::create_directories(files / "folder");
    const int status = run_meanwhile(
        "--home home --model " + shell_word(EXAMPLES_DIR "/rig.lisp") + " --save " + save, link,
        [&] { return setenv("TMPDIR", (files / "temporary").c_str(), 1) == 0; });
    EXPECT_EQ(status, 1);
    EXPECT_EQ(text("home/favorites.lisp"), "(favorites \"firma/pin\")");
    const std::string errors = text("errors");
    EXPECT_THAT(errors, testing::MatchesRegex(
                            "error: --save " + std::string(save) +
                            " now is the favourites file of the home home, which the program keeps "
                            "for itself, so nothing is saved there; the model of this session is "
                            "saved in .*/temporary/catalog-host-model-[0-9a-f]{16}\\.lisp "
                            "instead, readable by this user alone, from where it can be moved to "
                            "a file of your own\n"));
    const std::string saved = errors.substr(errors.find(" saved in ") + 10);
    EXPECT_THAT(read_file(saved.substr(0, saved.find(" instead"))), HasSubstr("(part \"plate\""));
    fs::remove(files / "saved.lisp");
    fs::remove(files / "folder");
    fs::remove_all(files / "old");
  }
}

// The end's save looks at the --save file's folder and writes in it through one handle, so a folder
// that is swapped for a link into the home after the look is not where the model goes: it goes to
// the folder that was looked at. A link made at the file's name after the look is not written
// through, and the model goes to a new file in the temporary folder. The favourites of the home
// stay as they were.
TEST_F(Program, WritesAtTheEndInTheFolderThatItLookedAt) {
  files.write("home/favorites.lisp", "(favorites \"firma/pin\")");
  fs::create_directories(files / "temporary");
  const Options options{.module = BUILD_DIR "/CATALOG.so",
                        .home = files / "home",
                        .model = EXAMPLES_DIR "/rig.lisp",
                        .save = files / "folder/favorites.lisp"};
  const char* before = std::getenv("TMPDIR");
  const std::string temporary_folder = before ? before : "";
  setenv("TMPDIR", (files / "temporary").c_str(), 1);
  const std::pair<std::function<void()>, std::string> swaps[] = {
      {[&] {
         fs::rename(files / "folder", files / "old");
         fs::create_directory_symlink("home", files / "folder");
       },
       "old/favorites.lisp"},
      {[&] { fs::create_symlink(files / "home/favorites.lisp", files / "folder/favorites.lisp"); },
       ""},
  };
  for (const auto& [swap, saved] : swaps) {
    SCOPED_TRACE(saved);
    fs::create_directories(files / "folder");
    std::ostringstream out;
    std::ostringstream errors;
    Workstation workstation(options, out, errors);
    workstation.activate();
    workstation.host.faults.hook = [&](std::string_view operation) {
      if (operation == "save model") swap();
    };
    save_at_the_end(workstation.host, options);
    EXPECT_EQ(text("home/favorites.lisp"), "(favorites \"firma/pin\")");
    if (!saved.empty()) {
      EXPECT_EQ(errors.str(), "");
      EXPECT_THAT(text(saved), HasSubstr("(part \"plate\""));
    } else {
      EXPECT_THAT(errors.str(),
                  testing::MatchesRegex("error: .*/folder/favorites.lisp: cannot be written: "
                                        "not a regular file; the model of this session is saved "
                                        "in .*/temporary/catalog-host-model-[0-9a-f]{16}\\.lisp "
                                        "instead, readable by this user alone, from where it can "
                                        "be moved to a file of your own\n"));
      const std::string rescue = errors.str().substr(errors.str().find(" saved in ") + 10);
      EXPECT_THAT(read_file(rescue.substr(0, rescue.find(" instead"))),
                  HasSubstr("(part \"plate\""));
    }
    // A link to the home goes, not the home.
    fs::remove_all(files / "folder");
    fs::remove_all(files / "old");
  }
  if (before) {
    setenv("TMPDIR", temporary_folder.c_str(), 1);
  } else {
    unsetenv("TMPDIR");
  }
}

// The model that the end saves in the temporary folder in place of the --save file, a folder where
// every user of the machine may look, is readable by its owner alone, whatever the umask. Where the
// size limit of files stops it there as well, the error says so and what to do.
TEST_F(Program, TheRescuedModelIsItsOwnersAlone) {
  ASSERT_EQ(run("--home home"), 0);
  fs::create_directories(files / "temporary");
  const std::string arguments =
      "--home home --model " + shell_word(EXAMPLES_DIR "/rig.lisp") + " --save saved.lisp";
  // A folder put at the file's name stops the end's write.
  const auto in_the_way = [&] { fs::create_directories(files / "saved.lisp"); };
  const auto rescue_in_temporary = [&] {
    return setenv("TMPDIR", (files / "temporary").c_str(), 1) == 0;
  };
  for (const mode_t mask : {mode_t{0}, mode_t{0277}}) {
    SCOPED_TRACE(mask);
    const int status = run_meanwhile(arguments, in_the_way, [&] {
      umask(mask);
      return rescue_in_temporary();
    });
    EXPECT_EQ(status, 1);
    const std::string errors = text("errors");
    EXPECT_THAT(errors, HasSubstr("error: saved.lisp: cannot be written: it is a directory; the "
                                  "model of this session is saved in "));
    const std::string rescue = errors.substr(errors.find(" saved in ") + 10);
    const Path rescued = rescue.substr(0, rescue.find(" instead"));
    struct stat made {};
    ASSERT_EQ(stat(rescued.c_str(), &made), 0) << errors;
    EXPECT_EQ(made.st_mode & 07777, 0600);
    EXPECT_THAT(read_file(rescued), HasSubstr("(part \"plate\""));
    fs::remove(rescued);
    fs::remove(files / "saved.lisp");
  }

  // As `ulimit -f 1` sets it, in bytes: less than the model.
  EXPECT_EQ(run_meanwhile(arguments, in_the_way,
                          [&] {
                            const rlimit one_block{1024, 1024};
                            return setrlimit(RLIMIT_FSIZE, &one_block) == 0 &&
                                   rescue_in_temporary();
                          }),
            1);
  EXPECT_THAT(text("errors"),
              HasSubstr("error: saved.lisp: cannot be written: it is a directory; the model of "
                        "this session is not saved: the size limit of files (ulimit -f) stopped "
                        "its write to a new file in " +
                        (files / "temporary").string() +
                        "; raise the limit (ulimit -f unlimited), or ask an administrator "
                        "to, and run the session again\n"));
  EXPECT_TRUE(fs::is_empty(files / "temporary"));
}

// A sticky folder lets only a file's owner replace it. A --save file of another user's there is
// refused before anything runs; where another user makes it there meanwhile, and where the home's
// files lie in such a folder, which this user may write but another owns, the error of the write
// names the cause and what to do.
TEST_F(Program, SaysWhereAStickyFolderStopsAWrite) {
  if (geteuid() != 0) GTEST_SKIP() << "only root may become another user";
  ASSERT_NO_FATAL_FAILURE(store_a_home_to_change());
  files.write("shared/other.lisp", "(model)");
  fs::create_directories(files / "temporary");
  const AsAUser user = open_to_others();
  for (const char* folder : {"home", "home/catalog/firma", "shared", "temporary"})
    EXPECT_EQ(chmod((files / folder).c_str(), 01777), 0);
  for (const char* file : {"home/store.lisp", "home/.store.lisp.lock", "home/favorites.lisp",
                           "home/catalog/firma/sketch.entry", "shared/other.lisp"})
    EXPECT_EQ(chmod((files / file).c_str(), 0666), 0) << file;
  const auto as_nobody = [&] {
    user.become();
    return setenv("TMPDIR", (files / "temporary").c_str(), 1) == 0;
  };
  const auto sticky = [](const std::string& folder, const std::string& file) {
    return folder + "/" + file + ": cannot be written: " + folder +
           " is a sticky folder, which lets only a file's owner replace it, and " + file +
           " belongs to root: ask an administrator to give it to this user (chown nobody " +
           folder + "/" + file + "), or the folder's owner to take the sticky bit off (chmod -t " +
           folder + ")";
  };

  const int status = run("--home home --model model --save shared/other.lisp", "", as_nobody);
  if (const std::string reason = AsAUser::reason_to_skip(status, files); !reason.empty())
    GTEST_SKIP() << reason;
  EXPECT_EQ(status, 2);
  EXPECT_EQ(text("errors"), "error: --save " + sticky("shared", "other.lisp") +
                                "; nothing has run: give --save a file that may be written\n");
  EXPECT_EQ(text("shared/other.lisp"), "(model)");

  EXPECT_EQ(run_meanwhile(
                "--home home --model model --save shared/new.lisp",
                [&] { chmod(files.write("shared/new.lisp", "(model)").c_str(), 0666); }, as_nobody,
                "DefaultsStandardPart :use-ansi ok\n"
                "RemoveFavoriteStandardPart :favorite (choose \"firma/bolt\") ok\n"
                "StoreWpExtrusion :wp (pick \"/sketch\") :gr (choose \"firma/sketch\") ok\n"),
            1);
  const std::string errors = text("errors");
  EXPECT_THAT(errors, HasSubstr("stdin:1: " + sticky("home", "store.lisp")));
  EXPECT_THAT(errors, HasSubstr("stdin:2: " + sticky("home", "favorites.lisp")));
  EXPECT_THAT(errors, HasSubstr("stdin:3: " + sticky("home/catalog/firma", "sketch.entry")));
  EXPECT_THAT(errors, HasSubstr("error: " + sticky("shared", "new.lisp") +
                                "; the model of this session is saved in "));
  EXPECT_EQ(text("shared/new.lisp"), "(model)");
}

// As when the model management that the settings couple lacks the field that it needs.
TEST_F(Program, ARefusedCommandIsAnInputThatFailed) {
  files.write("settings", R"((:integration 11 :license-free-modules ("Tessalorn")))");
  EXPECT_EQ(run("--settings settings", "LoadStandardPart\n(panel)\n"), 1);
  EXPECT_EQ(text("errors"),
            "error: stdin:1: Model management has no field \"RELEASE_STATE\". Ask its "
            "administrator to add the field.\n");
  EXPECT_THAT(text("output"), HasSubstr("No panel is open."));
}

// Where a tree passes its 200 levels, one assembly to a line below the model's own.
std::string deep_model(bool shared) {
  std::string model = "(model\n";
  for (int level = 0; level < 201; ++level) {
    const std::string name = "\"a" + std::to_string(level) + "\"";
    const std::string below = "\"a" + std::to_string(level - 1) + "\"";
    model += shared ? "(assembly " + name + " :contents " + name +
                          (level > 0 ? " (assembly \"x\" :contents " + below + ")" : "") + ")\n"
                    : "(assembly " + name + "\n";
  }
  return model + (shared ? "" : std::string(201, ')')) + ")\n";
}

TEST_F(Program, SaysWhyAModelIsRefused) {
  const std::pair<std::string, std::string> cases[] = {
      {"", "model:1: the file is empty"},
      {"; mine\n\n", "model:1: the file holds no form, only comments and blank space"},
      {"(model :current-part \"/a\" (assembly \"a\"))",
       "model:1: model has :current-part \"/a\", which is an assembly, not a part"},
      {"(model :current-part \"a/b\" (assembly \"a\" (part \"b\")))",
       "model:1: model has no such :current-part: \"a/b\"; paths begin with \"/\", as in \"/a/b\""},
      {deep_model(false), "model:201: assembly \"a199\" is nested more than 200 deep"},
      {deep_model(true),
       "model:201: assembly \"x\" shares \"a198\", and with it is nested more than 200 deep"},
  };
  for (const auto& [model, error] : cases) {
    files.write("model", model);
    EXPECT_EQ(run("--model model"), 2);
    EXPECT_EQ(text("errors"), "error: " + error + "\n");
  }
}

// A model, settings or a script given where another kind is expected is named for what it looks
// like, and nothing runs or is saved.
TEST_F(Program, SaysWhichKindOfFileStandsInTheWrongPlace) {
  files.write("model", "(model (part \"a\"))");
  files.write("settings", "(:ribbon t)");
  files.write("script", "LoadStandardPart\n(choose \"firma/bolt\")\n");
  const std::string model = "; it looks like a model, which is given with --model FILE";
  const std::string settings = "; it looks like settings, which are given with --settings FILE";
  const std::string script = "; it looks like a script, which is given as the last argument";
  const std::pair<const char*, std::string> cases[] = {
      {"--model script", "script:2: only one form is expected in this file" + script},
      {"--settings script", "script:2: only one form is expected in this file" + script},
      {"--model settings", "settings:1: (:ribbon t) stands where a form is expected" + settings},
      {"--settings model", "model:1: the settings list cannot hold model" + model},
      {"model", "model is no script" + model + "; nothing has run"},
      {"settings", "settings is no script" + settings + "; nothing has run"},
  };
  for (const auto& [arguments, error] : cases) {
    EXPECT_EQ(run(std::string("--save saved ") + arguments), 2) << arguments;
    EXPECT_EQ(text("errors"), "error: " + error + "\n");
    EXPECT_FALSE(is_present(files / "saved")) << arguments;
  }

  // Piped in, a model is one input.
  EXPECT_EQ(run("", text("model")), 1);
  EXPECT_EQ(text("errors"),
            "error: stdin:1: (model) takes no argument; a model file is given with --model FILE\n");
}

// What the user did wrong, with what to do, at the input that did it.
TEST_F(Program, SaysWhatIsWrongAndWhatToDo) {
  const std::string store = "StoreStandardPart (pick \"/plate\") :gr (choose \"firma\") ok\n";
  const std::string extrusion = "StoreWpExtrusion :wp (pick \"/bolt\") :gr (choose \"firma";
  const std::string angle = extrusion + "\") :name \"angle\" ok\n";
  const std::string no_dynamic_modelling =
      "StoreDynStandardPart is not available now: it needs one of the dynamic-modelling modules "
      "DYNAMIC_PARAMETRICS and DYN_RELATIONS, and neither is active; the settings make one active, "
      "as :modules (\"DYNAMIC_PARAMETRICS\") does";
  const struct {
    std::string input;
    std::string error;
    std::string output;  // what shows that the session went on as the remedy says
  } cases[] = {
      {"LoadStandardPart\n(choose \"normteile/screws/din933\" \"M99\")\n(choose "
       "\"normteile/screws/din933\" 2)\n:pospkt (0 0 0) ok\n",
       "stdin:2: \"normteile/screws/din933\" has no row \"M99\"; give one of the rows \"M6x20\" "
       "\"M8x25\" \"M10x30\", or its number, after its path",
       "(part \"din933-m8x25\""},
      {"StoreStandardPart (pick \"/plate\")\n:gr (choose \".hidden\")\n:gr (choose \"firma\") ok\n",
       "stdin:2: \".hidden\" is a reserved name: names that begin with a dot are kept for the "
       "catalogue's own files; choose another group",
       "Stored firma/plate."},
      {"LoadStandardPart\n(choose \".hidden/x\")\n(choose \"firma/bolt\")\n:pospkt (0 0 0) ok\n",
       "stdin:2: \".hidden\" is a reserved name: names that begin with a dot are kept for the "
       "catalogue's own files; (catalog) lists what the catalogue has",
       "(part \"bolt.1\""},
      // Where the host's button would be disabled; typed in the browser, it leaves that open.
      {"StoreDynStandardPart\n" + store, "stdin:1: " + no_dynamic_modelling, "Stored firma/plate."},
      {"LoadStandardPart\nStoreDynStandardPart\n(choose \"firma/bolt\")\n:pospkt (0 0 0) ok\n",
       "stdin:2: " + no_dynamic_modelling, "(part \"bolt.1\""},
      {store + store,
       "stdin:2: the catalogue already has \"firma/plate\", so nothing is stored: store it into "
       "another group, or give the part another name in a model file, as --save writes one, and "
       "store it from a session that starts with that --model",
       "Stored firma/plate."},
      // Only an extrusion can be chosen to be replaced by another.
      {extrusion + "\") ok\n" + angle,
       "stdin:1: the catalogue already has \"firma/bolt\", so nothing is stored: give it another "
       "name, or store it into another group",
       "Stored firma/angle."},
      // The console makes no group.
      {"StoreStandardPart (pick \"/plate\") :gr \"firma/new\" ok\n" + store,
       "stdin:1: the catalogue has no group \"firma/new\", so nothing is stored: store it into a "
       "group that (catalog) lists, or make the group first as a folder of the catalogue (mkdir -p "
       "home/catalog/firma/new)",
       "Stored firma/plate."},
      {"StoreWpExtrusion :wp (pick \"/bolt\") :gr \"firma/new\" ok\n" + angle,
       "stdin:1: the catalogue has no group or extrusion \"firma/new\", so nothing is stored: "
       "store "
       "it into a group that (catalog) lists, or over an extrusion that it lists, or make the "
       "group "
       "first as a folder of the catalogue (mkdir -p home/catalog/firma/new)",
       "Stored firma/angle."},
      {angle + angle + extrusion + "/angle\") ok\n",
       "stdin:2: the catalogue already has \"firma/angle\", so nothing is stored: give it another "
       "name, or choose that extrusion to replace it",
       "Stored firma/angle."},
      {"RemoveFavoriteStandardPart :favorite\n(choose \"firma/bolt\")\ncancel\n",
       "stdin:2: \"firma/bolt\" is no favourite; there is none to remove, and cancel ends the "
       "dialog",
       "My favourites: none"},
      {"RemoveFavoriteStandardPart :favorite \"firma/bolt\" ok\n",
       "stdin:1: \"firma/bolt\" is no favourite, so none is removed; :favorite shows the "
       "favourites to choose from",
       "My favourites: none"},
      {"LoadStandardPart\n(choose \"firma/bolt\")\n(pick \"plate\")\n:pospkt (0 0 0) ok\n",
       "stdin:3: \"plate\" is no path: paths begin with \"/\", as in \"/plate\"",
       "(part \"bolt.1\""},
      // Piped in, in place of --settings.
      {"; settings\n(:ribbon t\n :modules (\"DYNAMIC_PARAMETRICS\"))\n",
       "stdin:2: there is no input (:ribbon t :modules (\"DYNAMIC_PARAMETRICS\")); it looks like "
       "settings, which are given with --settings FILE",
       "> (model)\n(model"},
  };
  for (const auto& [input, error, output] : cases) {
    SCOPED_TRACE(input);
    fs::remove_all(files / "home");
    files.write("home/catalog/.hidden/x.entry", "(part \"x\")");
    files.write("model",
                "(model (part \"plate\") (workplane \"bolt\" (profile (0 0) (9 0) (0 9))))");
    EXPECT_EQ(run("--home home --model model --save saved", input + "(model)\n"), 1);
    EXPECT_EQ(text("errors"), "error: " + error + "\n");
    EXPECT_THAT(text("output") + text("saved"), HasSubstr(output));
  }
}

// The command that a message gives the user to run runs as it says, also where the home's path
// holds what a shell takes for its own, as a space and a `;`: here the folder of a missing group.
TEST_F(Program, ACommandThatAMessageGivesRunsAsItSays) {
  const std::string home = shell_word("my home;x");
  files.write("model", "(model (part \"plate\"))");
  const std::string store = "StoreStandardPart (pick \"/plate\") :gr \"firma/new one\" ok\n";
  EXPECT_EQ(run("--home " + home + " --model model", store), 1);
  const std::string errors = text("errors");
  const std::size_t start = errors.find("(mkdir -p ");
  ASSERT_NE(start, std::string::npos) << errors;
  const std::string command = errors.substr(start + 1, errors.rfind(')') - start - 1);
  const std::string in_files = "cd " + shell_word((files / "").string()) + " && " + command;
  EXPECT_EQ(std::system(in_files.c_str()), 0) << command;
  EXPECT_TRUE(is_folder(files / "my home;x/catalog/firma/new one")) << command;
  EXPECT_FALSE(is_present(files / "my")) << command;
  EXPECT_EQ(run("--home " + home + " --model model", store), 0) << text("errors");
}

// A dialog that another command ends, or the question or browser in which it waits, is named.
TEST_F(Program, SaysWhichDialogACommandCancels) {
  EXPECT_EQ(run("--home home",
                "LoadStandardPart\n(choose \"firma/bolt\")\nAddFavoriteStandardPart\n"
                "StoreStandardPart\nLoadStandardPart\nDefaultsStandardPart\ncancel\n"),
            0)
      << text("errors");
  const std::string output = text("output");
  for (const char* notice :
       {"\"Add the last part to the favourites?\" is cancelled, since StoreStandardPart starts.\n",
        "Load standard part is cancelled, since Store part starts.\n",
        "Store part is cancelled, since Load standard part starts.\n",
        "\"Choose a part, in normteile or elsewhere\" is cancelled, since DefaultsStandardPart "
        "starts.\n"}) {
    EXPECT_THAT(output, HasSubstr(notice));
  }
}

// What cannot be read of the store is said where the user misses it, and a link that leads
// nowhere once, with its target; the end names what is not kept, since it was kept till then.
TEST_F(Program, SaysWhyTheStoreIsOfNoUse) {
  fs::create_directories(files / "home");
  files.write("home/store.lisp", "(store (record");
  EXPECT_EQ(run("--home home", "LoadLastStandardPart\n"), 1);
  const std::string damage =
      "home/store.lisp:1: the input ends before this \"(\" is closed; the stored settings are not "
      "used until the file is mended or removed";
  const std::string kept = ", and this session keeps its changes to write them then";
  EXPECT_EQ(text("errors"), "error: " + damage + kept +
                                "\nerror: stdin:1: the last part is not known, since the stored "
                                "settings cannot be read: " +
                                damage + kept + "\n");

  fs::remove(files / "home/store.lisp");
  fs::create_symlink("../drive/store.lisp", files / "home/store.lisp");
  EXPECT_EQ(run("--home home",
                "DefaultsStandardPart :use-ansi ok\nLoadStandardPart\n(choose \"firma/bolt\")\n"
                ":pospkt (0 0 0) ok\n"),
            1);
  const std::string nowhere =
      "error: home/store.lisp is a link to ../drive/store.lisp, which leads nowhere: mount the "
      "drive that holds it, or mend or remove the link";
  EXPECT_EQ(text("errors"), nowhere +
                                "; until then the stored settings are not used, and this session "
                                "keeps its changes to write them there\n" +
                                nowhere +
                                "; so home/store.lisp does not keep "
                                "\"Quorvantis_last_standard_part\" (the last part), "
                                "\"Quorvantis_standard_parts\" (the defaults) "
                                "of this session\n");
  EXPECT_FALSE(is_present(files / "drive"));
}

TEST_F(Program, SkipsTheInputWithANumberOutOfRangeAndGoesOn) {
  files.write("script",
              "LoadStandardPart 1e400\n(1\n 12abc) ok\n1e-400\nLoadStandardPart\n(choose "
              "\"firma/bolt\")\nok\n");
  EXPECT_EQ(run("--save saved script"), 1);
  const std::string skipped = "; the input that holds it is skipped to the end of its line\n";
  const std::string out_of_range = " is out of the range of numbers" + skipped;
  EXPECT_EQ(text("errors"), "error: script:1: 1e400" + out_of_range + "error: script:3: 12abc" +
                                " is not a number" + skipped + "error: script:4: 1e-400" +
                                out_of_range);
  EXPECT_THAT(text("saved"), testing::AllOf(HasSubstr("\"bolt\""), Not(HasSubstr("bolt.1"))));
}

TEST_F(Program, RunsNothingOfAMalformedScript) {
  files.write("script", "LoadStandardPart\n(choose \"firma/bolt\")\nok\n(pick \"/a\"");
  files.write("model", "(model) ; mine");
  EXPECT_EQ(run("--model model --save model script"), 1);
  EXPECT_THAT(text("errors"), HasSubstr("error: script:4: "));
  EXPECT_THAT(text("errors"), HasSubstr("; so none of script is run\n"));
  EXPECT_THAT(text("errors"), HasSubstr("error: model is left as it was: the model of this session "
                                        "is not saved, since the script is malformed"));
  EXPECT_EQ(text("model"), "(model) ; mine");
  EXPECT_FALSE(is_present(files / "state"));

  // A stream cannot be checked beforehand, so it stops at the fault.
  EXPECT_EQ(run("--model model --save model", "LoadStandardPart (choose \"firma/bolt\")\n)\nok"),
            1);
  EXPECT_THAT(text("errors"), HasSubstr("error: stdin:2: "));
  EXPECT_THAT(text("errors"), HasSubstr("error: model is left as it was: the model of this session "
                                        "is not saved, since the input broke off"));
  EXPECT_THAT(text("output"), Not(HasSubstr("> ok")));
  EXPECT_EQ(text("model"), "(model) ; mine");
}

// A person at a terminal sees that a form left open by Return still waits for its end.
TEST(Terminal, ShowsThatTheInputGoesOn) {
  const Scratch files;
  std::istringstream input("LoadStandardPart\n(choose\n\n\"firma/bolt\")\n:pospkt (0 0 0)\nok\n");
  std::ostringstream out;
  std::ostringstream errors;
  EXPECT_EQ(run_program({.module = BUILD_DIR "/CATALOG.so", .home = files / "home"}, input,
                        Console::User::person, out, errors),
            0)
      << errors.str();
  EXPECT_THAT(out.str(), HasSubstr("> ... ... "));
  EXPECT_EQ(out.str().find("... "), out.str().rfind("... ") - 4);
}

// Input whose memory runs out once, in the middle of a line.
class ShortOfMemoryOnce : public std::streambuf {
 public:
  ShortOfMemoryOnce(std::string text, std::size_t at) : text_(std::move(text)), at_(at) {}

 private:
  int underflow() override {
    if (next_ == text_.size()) return traits_type::eof();
    if (next_ == at_ && !thrown_) {
      thrown_ = true;
      throw std::bad_alloc();
    }
    setg(&text_[next_], &text_[next_], &text_[next_] + 1);
    ++next_;
    return traits_type::to_int_type(text_[next_ - 1]);
  }

  std::string text_;
  std::size_t at_;
  std::size_t next_ = 0;
  bool thrown_ = false;
};

// The line that the memory did not hold is dropped whole: its rest is no input of its own.
TEST(Terminal, DropsTheLineForWhichTheMemoryRanOut) {
  const Scratch files;
  ShortOfMemoryOnce text("LoadStandardPart :neu :on\n(menu)\n", 6);
  std::istream input(&text);
  std::ostringstream out;
  std::ostringstream errors;
  EXPECT_EQ(run_program({.module = BUILD_DIR "/CATALOG.so", .home = files / "home"}, input,
                        Console::User::person, out, errors),
            1);
  EXPECT_THAT(errors.str(), HasSubstr("the memory ran out while reading the input"));
  EXPECT_THAT(errors.str(), Not(HasSubstr("andard")));
  EXPECT_THAT(out.str(), HasSubstr("Katalog: Standard parts"));
}

TEST_F(Program, SavesThroughALinkAndKeepsThePermissions) {
  fs::permissions(files.write("real", "(model (part \"a\"))"), fs::perms::owner_all);
  fs::create_symlink("real", files / "link");
  EXPECT_EQ(run("--model link --save link"), 0);
  EXPECT_THAT(text("real"), HasSubstr(":contents"));
  EXPECT_EQ(fs::status(files / "real").permissions(), fs::perms::owner_all);

  // A link whose file is yet to be made leads there as well.
  fs::create_symlink("later", files / "ahead");
  EXPECT_EQ(run("--model link --save ahead"), 0);
  EXPECT_TRUE(fs::is_symlink(files / "ahead"));
  EXPECT_THAT(text("later"), HasSubstr("(part \"a\""));
}

// A number that nobody changed is saved as it was read, also one that no integer or real of the
// program holds exactly, in a profile's points, an instance's situation, a frame and a hole alike.
TEST_F(Program, SavesTheNumbersOfAModelAsTheyWereRead) {
  const char* numbers[] = {
      "18446744073709551617", "-9223372036854775809", "-0.0", "1.10", "+5", "1e3", "1.0"};
  std::string model = "(model";
  std::string points;
  for (const char* number : numbers) {
    model.append("\n  (part \"").append(number).append("\" :contents \"").append(number);
    model.append("\" :origin (0 0 ").append(number).append(") :situation ").append(number);
    model.append(")");
    points.append(" (").append(number).append(" 1)");
  }
  model.append("\n  (part \"holed\" :contents \"holed\" :u (0 1.0 0) :v (-1 0 -0.0)");
  model.append("\n    (reference :origin (0 0 1.10))\n    (situation :v (0 -1.0 0))");
  model.append("\n    (hole \"h\" :diameter 6.60 :depth 1e1 :countersink 12.60))");
  model.append("\n  (workplane \"w\"\n    (profile (0 0)").append(points).append(")))\n");
  files.write("m.lisp", model);
  EXPECT_EQ(run("--model m.lisp --save m.lisp"), 0) << text("errors");
  EXPECT_EQ(text("m.lisp"), model);
}

TEST_F(Program, SaysWhatItMayNotReadAndGoesOn) {
  files.write("model", "(model (workplane \"sketch\" (profile (0 0) (20 0) (0 20))))");
  ASSERT_EQ(run("--home home", "(catalog)"), 0);
  std::string listing = text("output");
  listing.erase(listing.find("  firma/bolt\n"), 13);
  listing.erase(0, listing.find("> (catalog)"));
  const std::pair<const char*, std::string> cases[] = {
      {"firma", "(catalog)"},
      {"firma", "StoreWpExtrusion :wp (pick \"/sketch\") :gr \"firma\" ok"},
      {"ansi_parts/screws", "DefaultsStandardPart :use-ansi ok"},
  };
  const AsAUser user(files);
  program = user.program();
  for (const auto& [folder, input] : cases) {
    SCOPED_TRACE(input);
    for (const auto& file : fs::recursive_directory_iterator(files / ""))
      fs::permissions(file, fs::perms::all);
    fs::permissions(files / "", fs::perms::all);
    const Path unreadable = files / "home/catalog" / folder;
    fs::permissions(unreadable, fs::perms::none);
    const int status = run("--home home --model model", input, [&] {
      user.become();
      return true;
    });
    fs::permissions(unreadable, fs::perms::owner_all);
    if (const std::string reason = AsAUser::reason_to_skip(status, files); !reason.empty())
      GTEST_SKIP() << reason;

    EXPECT_EQ(status, 1);
    const std::string cause =
        input.starts_with("Store")
            ? "\"firma/sketch\" cannot be looked at: Permission denied"
            : "home/catalog/" + std::string(folder) + ": cannot be listed: Permission denied";
    EXPECT_THAT(text("errors"), HasSubstr(cause));
    if (input == "(catalog)") {
      EXPECT_EQ(text("output"), listing);
    }
  }
}

// A store that cannot be read now is no damage: each record that cannot be written says so, and
// the session's end names what it does not keep.
TEST_F(Program, TakesAStoreThatCannotBeReadNowForNoDamage) {
  ASSERT_EQ(run("--home home", "DefaultsStandardPart :use-din ok"), 0);
  for (const auto& file : fs::recursive_directory_iterator(files / ""))
    fs::permissions(file, fs::perms::all);
  fs::permissions(files / "", fs::perms::all);
  fs::permissions(files / "home/store.lisp", fs::perms::none);
  const AsAUser user(files);
  program = user.program();
  const int status = run(
      "--home home", "DefaultsStandardPart :use-ansi ok\nDefaultsStandardPart :use-jis ok\n", [&] {
        user.become();
        return true;
      });
  fs::permissions(files / "home/store.lisp", fs::perms::owner_all);
  if (const std::string reason = AsAUser::reason_to_skip(status, files); !reason.empty())
    GTEST_SKIP() << reason;

  EXPECT_EQ(status, 1);
  const std::string errors = text("errors");
  EXPECT_THAT(errors, Not(HasSubstr("mended")));
  EXPECT_THAT(errors,
              HasSubstr("home/store.lisp: cannot be read: Permission denied; the stored settings "
                        "are not used until it can be read: " +
                        std::string(geteuid() == 0 ? "ask its owner, root, or an administrator to "
                                                     "let this user read it (chmod o+r"
                                                   : "give it a read bit (chmod u+r") +
                        " home/store.lisp)\n"));
  EXPECT_THAT(errors, testing::ContainsRegex("stdin:1: [^\n]*store.lisp: cannot be read: "
                                             "Permission denied"));
  EXPECT_THAT(errors, testing::ContainsRegex("stdin:2: [^\n]*store.lisp: cannot be read: "
                                             "Permission denied"));
  EXPECT_THAT(errors, HasSubstr("store.lisp does not keep"));
  EXPECT_THAT(text("home/store.lisp"), HasSubstr(":standards \"DIN\""));
}

// Makes the folder a read-only mount, in a mount namespace of the process's own.
bool mount_read_only(const Path& folder) {
  return unshare(CLONE_NEWNS) == 0 &&
         mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) == 0 &&
         mount(folder.c_str(), folder.c_str(), nullptr, MS_BIND, nullptr) == 0 &&
         mount(nullptr, folder.c_str(), nullptr, MS_REMOUNT | MS_BIND | MS_RDONLY, nullptr) == 0;
}

// Listing and loading need no write: a catalogue that may only be read, on a read-only mount or
// for a user outside the group that may write it, goes without the sample's missing group, and
// only what writes into it fails.
TEST_F(Program, UsesACatalogueThatItMayOnlyRead) {
  if (geteuid() != 0) GTEST_SKIP() << "only root may mount a folder or become another user";
  files.write("model", "(model (part \"a\"))");
  ASSERT_EQ(run("--home home"), 0);
  const Path catalogue = files / "home/catalog";
  fs::remove_all(catalogue / "jis_parts");
  const AsAUser user = open_to_others();
  fs::permissions(files / "home", fs::perms::all);
  const std::pair<std::string, std::function<bool()>> readers[] = {
      {"Read-only file system", [&] { return mount_read_only(catalogue); }},
      {"Permission denied",
       [&] {
         user.become();
         return true;
       }},
  };
  int ran = 0;
  for (const auto& [cause, reader] : readers) {
    SCOPED_TRACE(cause);
    const int status = run("--home home --model model",
                           "(catalog)\nStoreStandardPart (pick \"/a\") :gr \"firma\" ok\n"
                           "DefaultsStandardPart :use-jis cancel\n",
                           reader);
    if (!AsAUser::reason_to_skip(status, files).empty()) continue;
    ++ran;
    EXPECT_EQ(status, 1);
    const std::string errors = text("errors");
    EXPECT_THAT(errors,
                HasSubstr("warning: the catalogue home/catalog cannot be written: " + cause +
                          ", so the sample's group jis_parts is not copied in; the rest "
                          "of the catalogue can still be listed and loaded\n"));
    EXPECT_THAT(errors, testing::ContainsRegex("stdin:2: [^\n]*a.entry: cannot be written"));
    EXPECT_THAT(errors,
                HasSubstr("stdin:3: JIS (:use-jis) is disabled at the moment: the "
                          "catalogue has no part in jis_parts, that standard's group: a start "
                          "copies the group in where it is missing and the catalogue may be "
                          "written; where it may not, have the catalogue made writable, or have "
                          "whoever may write it copy the group in\n"));
    EXPECT_THAT(text("output"), HasSubstr("  normteile/screws/din933  with"));
    EXPECT_FALSE(is_present(catalogue / "jis_parts"));
  }
  if (ran == 0)
    GTEST_SKIP() << "the program can neither run on a read-only mount nor as another user";
}

// A home in which this user may not write, as another user's or one on a read-only mount, is named
// with what to do, where it is locked for a change and where a new one is made in it.
TEST_F(Program, SaysWhatToDoWithAHomeThatItMayNotWrite) {
  if (geteuid() != 0) GTEST_SKIP() << "only root may mount a folder or become another user";
  ASSERT_EQ(run("--home home"), 0);
  const AsAUser user = open_to_others();
  const std::string denied =
      "this user may not write in home: ask its owner or an administrator "
      "for write permission ";
  const std::string elsewhere = ", or give --home a folder of your own";
  const std::string read_only =
      "home lies on a read-only file system: give --home a folder that may be written";
  const struct {
    std::string cause;
    std::string locked;  // what to do where the store is locked for a change
    std::string made;    // and where a new home is made in it
    std::function<bool()> prepare;
  } writers[] = {
      {"Permission denied", denied + "to it and its files" + elsewhere,
       denied + "there" + elsewhere,
       [&] {
         user.become();
         return true;
       }},
      {"Read-only file system", read_only, read_only,
       [&] { return mount_read_only(files / "home"); }},
  };
  int ran = 0;
  for (const auto& [cause, locked, made, prepare] : writers) {
    SCOPED_TRACE(cause);
    const int status = run("--home home", "DefaultsStandardPart :use-din ok\n", prepare);
    if (!AsAUser::reason_to_skip(status, files).empty()) continue;
    ++ran;
    EXPECT_EQ(status, 1);
    EXPECT_THAT(text("errors"), HasSubstr("error: stdin:1: home/store.lisp: cannot be locked for a "
                                          "change: home/.store.lisp.lock: " +
                                          cause + "; " + locked +
                                          "; this session keeps the change, and writes it with "
                                          "its next record that can be written, or at its end\n"));
    EXPECT_EQ(run("--home home/new", "", prepare), 2);
    EXPECT_EQ(text("errors"), "error: home/new: cannot be created: " + cause + "; " + made + "\n");
  }
  if (ran == 0)
    GTEST_SKIP() << "the program can neither run on a read-only mount nor as another user";
}

// In a home that a group of users shares, in a folder without the setgid bit, a member's change
// keeps the group and mode of each file that it replaces, so that the next member can still change
// it. Where the group cannot be given, or a lock cannot be opened, the message says what to do.
TEST_F(Program, AChangeKeepsTheGroupOfTheFilesThatItReplaces) {
  if (geteuid() != 0) GTEST_SKIP() << "only root may give files another group";
  constexpr gid_t office = 4242;  // nobody's second group, and no one else's
  ASSERT_NO_FATAL_FAILURE(store_a_home_to_change());
  fs::remove(files / "home/.store.lisp.lock");
  const AsAUser user = open_to_others();
  constexpr uid_t nobody = AsAUser::nobody;
  const auto give = [&](const std::string& name, uid_t owner, gid_t group, mode_t mode) {
    EXPECT_EQ(chown((files / name).c_str(), owner, group), 0) << name;
    EXPECT_EQ(chmod((files / name).c_str(), mode), 0) << name;
  };
  give("home", 0, office, 0775);
  give("home/catalog/firma", 0, office, 0775);
  const Texts shared = {"home/store.lisp", "home/favorites.lisp",
                        "home/catalog/firma/sketch.entry"};
  for (const std::string& name : shared) give(name, 0, office, 0664);

  const auto change = [](const char* standard) {
    return "DefaultsStandardPart :use-" + std::string(standard) +
           " ok\n"
           "RemoveFavoriteStandardPart :favorite (choose \"firma/bolt\") ok\n"
           "StoreWpExtrusion :wp (pick \"/sketch\") :gr (choose \"firma/sketch\") ok\n";
  };
  const int status = run("--home home --model model", change("ansi"), [&] {
    user.become({office});
    return true;
  });
  if (const std::string reason = AsAUser::reason_to_skip(status, files); !reason.empty())
    GTEST_SKIP() << reason;
  EXPECT_EQ(status, 0) << text("errors");
  // The locks let only those open them who may write the files.
  const std::vector<std::pair<std::string, mode_t>> kept = {{shared[0], 0664},
                                                            {shared[1], 0664},
                                                            {shared[2], 0664},
                                                            {"home/.store.lisp.lock", 0660},
                                                            {"home/.favorites.lisp.lock", 0660}};
  for (const auto& [name, mode] : kept) {
    struct stat file {};
    ASSERT_EQ(stat((files / name).c_str(), &file), 0) << name;
    EXPECT_EQ(file.st_uid, nobody) << name;
    EXPECT_EQ(file.st_gid, office) << name;
    EXPECT_EQ(file.st_mode & 07777, mode) << name;
  }
  EXPECT_THAT(text("home/store.lisp"), HasSubstr(":standards \"ANSI\""));
  EXPECT_EQ(text("home/favorites.lisp"), "(favorites)\n");

  // A user outside the group who may still write the files, as their owner: the store cannot keep
  // its group, and a lock that another user made only for themselves cannot be opened until it is
  // given the file's owner as well.
  give("home", 0, office, 0777);
  files.write("home/favorites.lisp", "(favorites \"firma/bolt\")");
  give("home/favorites.lisp", nobody, office, 0664);
  give("home/.favorites.lisp.lock", 0, 0, 0644);
  EXPECT_EQ(run("--home home --model model", change("jis"),
                [&] {
                  user.become();
                  return true;
                }),
            1);
  const std::string errors = text("errors");
  EXPECT_THAT(errors, HasSubstr("home/store.lisp now belongs to the group "));
  EXPECT_THAT(errors, HasSubstr(", not to 4242, which this user may not give it"));
  EXPECT_THAT(errors, HasSubstr("home/.favorites.lisp.lock: Permission denied; whoever may write "
                                "the file must be able to open its lock: an administrator can "
                                "give it the file's owner, group and permissions (chown "
                                "nobody:4242 home/.favorites.lisp.lock; chmod 660 "
                                "home/.favorites.lisp.lock)"));

  // A lock that root makes is the file's owner's as well.
  fs::remove(files / "home/.favorites.lisp.lock");
  EXPECT_EQ(
      run("--home home --model model", "RemoveFavoriteStandardPart :favorite \"firma/bolt\" ok\n"),
      0);
  struct stat lock {};
  ASSERT_EQ(stat((files / "home/.favorites.lisp.lock").c_str(), &lock), 0);
  EXPECT_EQ(lock.st_uid, nobody);
  EXPECT_EQ(lock.st_gid, office);
  files.write("home/favorites.lisp", "(favorites \"firma/bolt\")");
  give("home/favorites.lisp", nobody, office, 0664);
  EXPECT_EQ(run("--home home --model model", change("ansi"),
                [&] {
                  user.become();
                  return true;
                }),
            0)
      << text("errors");
  EXPECT_EQ(text("home/favorites.lisp"), "(favorites)\n");
}

// A member who cannot give a replaced file back its owner becomes the owner, who must still be able
// to read and change it, also where the owner had given themselves less than the group.
TEST_F(Program, AMemberWhoBecomesTheOwnerMayChangeTheFileAgain) {
  if (geteuid() != 0) GTEST_SKIP() << "only root may give files another group";
  constexpr gid_t office = 4242;
  ASSERT_EQ(run("--home home", "DefaultsStandardPart :use-din ok\n"), 0);
  fs::remove(files / "home/.store.lisp.lock");
  const AsAUser user = open_to_others();
  ASSERT_EQ(chown((files / "home").c_str(), 0, office), 0);
  ASSERT_EQ(chmod((files / "home").c_str(), 0775), 0);
  ASSERT_EQ(chown((files / "home/store.lisp").c_str(), 0, office), 0);
  ASSERT_EQ(chmod((files / "home/store.lisp").c_str(), 0464), 0);
  const auto member = [&] {
    user.become({office});
    return true;
  };
  for (const char* standard : {"ansi", "din"}) {
    const int status =
        run("--home home", std::string("DefaultsStandardPart :use-") + standard + " ok\n", member);
    if (const std::string reason = AsAUser::reason_to_skip(status, files); !reason.empty())
      GTEST_SKIP() << reason;
    EXPECT_EQ(status, 0) << standard << ": " << text("errors");
  }
  struct stat store {};
  ASSERT_EQ(stat((files / "home/store.lisp").c_str(), &store), 0);
  EXPECT_EQ(store.st_uid, AsAUser::nobody);
  EXPECT_EQ(store.st_gid, office);
  EXPECT_EQ(store.st_mode & 07777, 0664);
  EXPECT_THAT(text("home/store.lisp"), HasSubstr(":standards \"DIN\""));
}

// A home that every user may write in holds files of another user, with no locks yet, as after a
// copy, or with the locks that their owner made. A user who may only read them makes no lock that
// their owner could not open, and what fails names the file that this user may not write.
TEST_F(Program, AUserWhoMayNotWriteAFileLeavesNoLockBehind) {
  if (geteuid() != 0) GTEST_SKIP() << "only root may become another user";
  files.write("model",
              "(model (part \"plate\" (hole \"h1\" :origin (20 20 10) :diameter 6.6 "
              ":depth 10)))");
  ASSERT_EQ(run("--home home"), 0);
  files.write("home/favorites.lisp", "(favorites)");
  const AsAUser user = open_to_others();
  fs::permissions(files / "home", fs::perms::all);
  const Texts names = {"store.lisp", "favorites.lisp"};
  for (const bool locked : {false, true}) {
    SCOPED_TRACE(locked ? "with the owner's locks" : "without locks");
    for (const std::string& name : names) {
      const Path lock = files / ("home/." + name + ".lock");
      fs::remove(lock);
      if (locked) files.write(lock.lexically_relative(files / "").string(), "");
    }
    const int status = run("--home home --model model",
                           "LoadStandardPart (choose \"firma/bolt\") (pick \"/plate:h1.top\")\nok\n"
                           "AddFavoriteStandardPart\nyes\n",
                           [&] {
                             user.become();
                             return true;
                           });
    if (const std::string reason = AsAUser::reason_to_skip(status, files); !reason.empty())
      GTEST_SKIP() << reason;
    EXPECT_EQ(status, 1);
    const std::string errors = text("errors");
    for (const std::string& name : names) {
      struct stat lock {};
      const bool present = stat((files / ("home/." + name + ".lock")).c_str(), &lock) == 0;
      EXPECT_EQ(present, locked) << name;
      EXPECT_TRUE(!present || lock.st_uid == 0) << name << " is the owner's lock";
      EXPECT_THAT(errors, HasSubstr("home/" + name + ": cannot be written: Permission denied"));
    }
    EXPECT_THAT(errors, Not(HasSubstr("may not write in"))) << errors;
  }
}

// A user who may only read a file of the home cannot open its lock, which would let them take a
// read lock and so hold off its owner's every change.
TEST_F(Program, AUserWhoMayOnlyReadAFileCannotOpenItsLock) {
  if (geteuid() != 0) GTEST_SKIP() << "only root may become another user";
  ASSERT_NO_FATAL_FAILURE(store_a_home_to_change());
  const Texts shared = {"home/store.lisp", "home/favorites.lisp",
                        "home/catalog/firma/sketch.entry"};
  Texts locks;
  for (const std::string& name : shared) {
    const fs::path file(name);
    locks.push_back((file.parent_path() / ("." + file.filename().string() + ".lock")).string());
    fs::remove(files / locks.back());
  }
  ASSERT_EQ(run("--home home --model model",
                "DefaultsStandardPart :use-ansi ok\n"
                "RemoveFavoriteStandardPart :favorite (choose \"firma/bolt\") ok\n"
                "StoreWpExtrusion :wp (pick \"/sketch\") :gr (choose \"firma/sketch\") ok\n",
                [] {
                  umask(022);
                  return true;
                }),
            0)
      << text("errors");
  const AsAUser user = open_to_others();
  for (std::size_t at = 0; at < shared.size(); ++at) {
    SCOPED_TRACE(locks[at]);
    const pid_t child = fork();
    if (child == 0) {
      user.become();
      const int file = open((files / shared[at]).c_str(), O_RDONLY | O_CLOEXEC);
      const int lock = open((files / locks[at]).c_str(), O_RDONLY | O_CLOEXEC);
      _exit(file < 0 ? 2 : lock >= 0 ? 1 : errno == EACCES ? 0 : 3);
    }
    int status = 0;
    ASSERT_EQ(waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFEXITED(status));
    if (const std::string reason = AsAUser::reason_to_skip(WEXITSTATUS(status), files);
        !reason.empty())
      GTEST_SKIP() << reason;
    EXPECT_EQ(WEXITSTATUS(status), 0) << "2: the file cannot be read, 1: the lock can be opened";
  }
}

// A member of a file's group may write it, but replacing it would give it to them: where its
// owner is no member of that group, and so could no longer change it, nothing is replaced, and
// the error names the owner and what would let both write it.
TEST_F(Program, AChangeNeverShutsTheOwnerOutOfTheirFile) {
  if (geteuid() != 0) GTEST_SKIP() << "only root may become another user";
  constexpr gid_t office = 4242;     // nobody's second group
  constexpr uid_t colleague = 4243;  // a user of no group that this machine knows
  ASSERT_NO_FATAL_FAILURE(store_a_home_to_change());
  const AsAUser user = open_to_others();
  fs::permissions(files / "home", fs::perms::all);
  const Texts shared = {"home/store.lisp", "home/favorites.lisp"};
  std::vector<std::string> before;
  // Their locks are as an administrator makes them, since no lock that nobody makes would let
  // the owner in.
  for (const std::string& name : shared) {
    fs::remove(files / ("home/." + fs::path(name).filename().string() + ".lock"));
    ASSERT_EQ(chown((files / name).c_str(), colleague, office), 0) << name;
    ASSERT_EQ(chmod((files / name).c_str(), 0664), 0) << name;
    const FileLock made(files / name);
    before.push_back(text(name));
  }
  const int status = run("--home home --model model",
                         "DefaultsStandardPart :use-ansi ok\n"
                         "RemoveFavoriteStandardPart :favorite (choose \"firma/bolt\") ok\n",
                         [&] {
                           user.become({office});
                           return true;
                         });
  if (const std::string reason = AsAUser::reason_to_skip(status, files); !reason.empty())
    GTEST_SKIP() << reason;
  EXPECT_EQ(status, 1);
  const std::string errors = text("errors");
  for (std::size_t at = 0; at < shared.size(); ++at) {
    const std::string& name = shared[at];
    struct stat file {};
    ASSERT_EQ(stat((files / name).c_str(), &file), 0) << name;
    EXPECT_EQ(file.st_uid, colleague) << name;
    EXPECT_EQ(text(name), before[at]) << name;
    EXPECT_THAT(errors, HasSubstr(name + ": cannot be written: it belongs to 4243, who could no "
                                         "longer change it once this user replaced it"));
  }
}

// A listing holds one folder open at a time, and an entry no more than it shows of it.
TEST_F(Program, ListsADeepCatalogueAndALargeEntryWithLittle) {
  std::string deep = "home/catalog/firma";
  for (int level = 0; level < 30; ++level) deep += "/d";
  files.write(deep + "/last.entry", "(part \"last\")");
  ASSERT_EQ(run("--home home", "(catalog)"), 0);
  const std::string listing = text("output");
  const long usual = peak_kilobytes;
  EXPECT_THAT(listing, HasSubstr("/d/last\n  jis_parts/"));

  // Fewer than the levels; the shell keeps its own above 10.
  const auto few_descriptors = [] {
    for (int descriptor = 3; descriptor < 1024; ++descriptor) close(descriptor);
    const rlimit few{16, 16};
    return setrlimit(RLIMIT_NOFILE, &few) == 0;
  };
  EXPECT_EQ(run("--home home", "(catalog)", few_descriptors), 0)
      << text("errors") << text("output");
  EXPECT_EQ(text("output"), listing);

  {
    // Written as it goes, since the child starts with the memory of this process.
    std::ofstream large(files / "home/catalog/firma/large.entry");
    large << "(part \"large\"\n";
    for (int hole = 0; hole < 200000; ++hole)
      large << "  (hole \"h" << hole << "\" :origin (1 2 10) :diameter 6 :depth 9)\n";
    large << ")\n";
  }
  EXPECT_EQ(run("--home home", "(catalog)"), 0) << text("errors");
  EXPECT_THAT(text("output"), HasSubstr("  firma/d/\n"));
  EXPECT_THAT(text("output"), HasSubstr("  firma/large\n"));
  // Far less than the entry's text.
  EXPECT_LT(peak_kilobytes - usual, 4096);
}

TEST_F(Program, SaysWhatItCouldNotDo) {
  EXPECT_EQ(run("--home home"), 0);
  EXPECT_EQ(text("output"), "A new home is made: home\n");
  EXPECT_EQ(run("--home home"), 0);
  EXPECT_EQ(text("output"), "");

  // Over the file-size limit a write fails as any other does, and names the limit with what to do:
  // the session goes on, and leaves no temporary file behind.
  std::string holes;
  for (int hole = 0; hole < 60; ++hole)
    holes += "(hole \"h" + std::to_string(hole) + "\" :origin (" + std::to_string(hole) +
             " 0 0) :diameter 6.6 :depth 10)";
  files.write("big", "(model (part \"big\" " + holes + "))");
  ASSERT_GT(fs::file_size(files / "big"), 3000);
  EXPECT_EQ(run("--home home --model big --save saved",
                "StoreStandardPart (pick \"/big\") :gr (choose \"firma\") ok\n(panel)\n",
                [] {
                  // As `ulimit -f 2` sets it, in bytes.
                  const rlimit two_blocks{2048, 2048};
                  return setrlimit(RLIMIT_FSIZE, &two_blocks) == 0;
                }),
            1);
  EXPECT_THAT(text("errors"),
              HasSubstr("error: stdin:1: home/catalog/firma/big.entry: cannot be written: File too "
                        "large; the size limit of files (ulimit -f) stopped it, which holds while "
                        "this session runs: raise the limit (ulimit -f unlimited), or ask an "
                        "administrator to, before the next session\n"));
  // No other file could take the model, since the limit holds for each of them.
  EXPECT_THAT(
      text("errors"),
      HasSubstr("error: saved: cannot be written: File too large; the model of this session "
                "is not saved: the size limit of files (ulimit -f) stopped it, and it "
                "holds for every other file that could take the model as well; raise the "
                "limit (ulimit -f unlimited), or ask an administrator to, and run the "
                "session again\n"));
  EXPECT_FALSE(is_present(files / "saved"));
  EXPECT_THAT(text("output"), HasSubstr("No panel is open."));
  for (const Path& folder : {files / "", files / "home/catalog/firma"}) {
    for (const auto& file : fs::directory_iterator(folder))
      EXPECT_FALSE(file.path().filename().string().starts_with('.')) << file.path();
  }

  // Output that a full device swallowed is an error, and the model is still saved.
  fs::remove(files / "output");
  fs::create_symlink("/dev/full", files / "output");
  EXPECT_EQ(run("--home home --save saved", "(model)"), 1);
  EXPECT_EQ(read_file(files / "errors"),
            "error: the standard output could not be written: No space left on device; what was "
            "printed from there on is lost\n");
  EXPECT_EQ(read_file(files / "saved"), "(model)\n");
}

// A goal that the Makefile lacks, such as a folder's name, which make would take for done, fails
// and names those that it has; make alone still builds.
TEST(Makefile, RefusesAGoalThatItLacks) {
  const Scratch files;
  const auto make = [&](const std::string& goals) {
    // Not as a part of the make that may run the tests.
    const std::string unmade = "env -u MAKEFLAGS -u MFLAGS -u MAKELEVEL make ";
    const std::string command = "cd " + shell_word(EXAMPLES_DIR "/..") + " && " + unmade + goals +
                                " >" + shell_word((files / "output").string()) + " 2>&1";
    const int status = std::system(command.c_str());
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  };
  for (const char* goals : {"tests", "docs", "src examples", "test no-such-goal"}) {
    SCOPED_TRACE(goals);
    ASSERT_EQ(make(goals), 2);
    EXPECT_THAT(read_file(files / "output"),
                HasSubstr("its targets are build, run, test, sanitize, bench, format, "
                          "check-format, tidy, clean"));
  }
  EXPECT_THAT(read_file(files / "output"), HasSubstr("has no target no-such-goal;"));
  ASSERT_EQ(make("-n"), 0);
  EXPECT_THAT(read_file(files / "output"), HasSubstr("cmake --build --preset default --target"));
}

// The program at the other end of a pipe or a terminal, so that it can be sent signals.
class Running {
 public:
  Running(const Scratch& files, const std::string& arguments, bool terminal) {
    const std::string command = "cd " + shell_word((files / "").string()) + " && exec " +
                                shell_word(BUILD_DIR "/catalog-host") + " " + arguments +
                                " 2>errors";
    std::array<int, 2> input{};
    std::array<int, 2> output{};
    if (terminal) {
      child_ = forkpty(&input[1], nullptr, nullptr, nullptr);
      output[0] = input[1];
    } else if (pipe(input.data()) == 0 && pipe(output.data()) == 0) {
      child_ = fork();
      if (child_ == 0) {
        dup2(input[0], STDIN_FILENO);
        dup2(output[1], STDOUT_FILENO);
      }
    }
    if (child_ == 0) {
      // As a shell starts it, whatever the tests were started with.
      for (const int signal : {SIGINT, SIGTERM, SIGHUP}) std::signal(signal, SIG_DFL);
      execl("/bin/sh", "sh", "-c", command.c_str(), nullptr);
      _exit(127);
    }
    in_ = input[1];
    out_ = output[0];
    if (!terminal) {
      close(input[0]);
      close(output[1]);
    }
  }
  Running(const Running&) = delete;
  Running& operator=(const Running&) = delete;
  ~Running() {
    if (child_ > 0 && !ended_) {
      kill(child_, SIGKILL);
      status();
    }
    close(in_);
    if (out_ != in_) close(out_);
  }

  void type(const std::string& text) {
    ASSERT_EQ(write(in_, text.data(), text.size()), static_cast<ssize_t>(text.size()));
  }
  // Whether its output shows the text within some seconds, after what it showed before.
  bool shows(const std::string& text) {
    const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    while (shown_.find(text, looked_) == std::string::npos) {
      pollfd ready{out_, POLLIN, 0};
      std::array<char, 4096> buffer{};
      if (std::chrono::steady_clock::now() > until || poll(&ready, 1, 1000) < 0) {
        ADD_FAILURE() << "it shows\n" << shown_.substr(looked_);
        return false;
      }
      const ssize_t count =
          (ready.revents & (POLLIN | POLLHUP)) != 0 ? read(out_, buffer.data(), buffer.size()) : 0;
      if (count < 0 || (count == 0 && (ready.revents & POLLHUP) != 0)) return false;
      shown_.append(buffer.data(), static_cast<std::size_t>(count));
    }
    looked_ = shown_.find(text, looked_) + text.size();
    return true;
  }
  void send(int signal) { kill(child_, signal); }
  // Its exit status, or -1 when it ended by a signal or did not end within some seconds.
  int status() {
    int status = 0;
    for (int tick = 0; tick < 200 && !ended_; ++tick) {
      ended_ = waitpid(child_, &status, WNOHANG) == child_;
      if (!ended_) usleep(100000);
    }
    return ended_ && WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  }

 private:
  pid_t child_ = -1;
  int in_ = -1;
  int out_ = -1;
  std::string shown_;
  std::size_t looked_ = 0;
  bool ended_ = false;
};

// An error is seen when it is shown, not when the session ends.
TEST(Terminal, ShowsEachErrorAtOnce) {
  const Scratch files;
  Running program(files, "--home home", false);
  program.type("no-such-command\n(panel)\n");
  ASSERT_TRUE(program.shows("No panel is open."));
  EXPECT_THAT(read_file(files / "errors"), HasSubstr("no-such-command"));
}

// Then the session ends as at the end of its input: an open dialog is cancelled and the model
// saved.
TEST(Signals, EndTheSessionAsTheEndOfTheInputDoes) {
  const std::string load = "LoadStandardPart\n(choose \"firma/bolt\")\n";
  const struct {
    int signal;
    const char* name;
    bool in_dialog;
  } cases[] = {{SIGTERM, "SIGTERM", true},
               {SIGHUP, "SIGHUP", true},
               {SIGINT, "SIGINT", true},
               {SIGTERM, "SIGTERM", false}};
  for (const auto& [signal, name, in_dialog] : cases) {
    SCOPED_TRACE(name);
    const Scratch files;
    Running program(files, "--home home --save saved", false);
    program.type(load + ":pospkt (0 0 0)\nok\n(panel)\n" + (in_dialog ? load : ""));
    ASSERT_TRUE(program.shows("No panel is open."));
    if (in_dialog) {
      ASSERT_TRUE(program.shows("> (choose \"firma/bolt\")\n"));
    }
    program.send(signal);
    EXPECT_TRUE(program.shows(std::string(name) + " ends the session here"));
    EXPECT_EQ(program.status(), in_dialog ? 1 : 0);
    EXPECT_EQ(read_file(files / "errors"),
              in_dialog ? "error: stdin:7: " + std::string(name) +
                              " ended the session while Load standard part was open; it is "
                              "cancelled\n"
                        : "");
    const std::string saved = read_file(files / "saved");
    EXPECT_THAT(saved, HasSubstr("(part \"bolt\""));
    EXPECT_THAT(saved, Not(HasSubstr("bolt.1")));
  }
}

// At a terminal it is the host's Escape key.
TEST(Signals, CtrlCAtATerminalDropsTheLineAndCancelsTheDialog) {
  const Scratch files;
  Running program(files, "--home home --save saved", true);
  ASSERT_TRUE(program.shows("Ctrl-D ends."));
  // The terminal echoes it, and a fresh prompt follows.
  const std::string cancelled = "^C\r\n> ";
  program.type("(model\n");
  ASSERT_TRUE(program.shows("... "));
  program.type("\x03");
  ASSERT_TRUE(program.shows(cancelled));
  // Each error names its line, as in a script, since standard error may go to a file.
  program.type("no-such-command\n");
  ASSERT_TRUE(program.shows("> "));
  program.type("LoadStandardPart\n(choose \"firma/bolt\")\n");
  ASSERT_TRUE(program.shows("Pick a circular edge"));
  program.type(":pospkt (0 0\x03");
  // What it cancels is named, as what ends the session is.
  ASSERT_TRUE(program.shows("^C\r\nLoad standard part is cancelled by Ctrl-C.\r\n> "));
  program.type("(panel)\n");
  EXPECT_TRUE(program.shows("No panel is open."));
  // A question or browser is named. The dialog whose code asked it may end with it, and is named
  // then; a procedure's question leaves a dialog that waits as it was.
  const std::string browser =
      "^C\r\n\"Choose a part, in normteile or elsewhere\" is cancelled by Ctrl-C.\r\n";
  const struct {
    std::string typed;
    std::string before;  // what shows before the question does
    std::string shown;
  } questions[] = {
      {"LoadStandardPart\n", "", browser + "Load standard part is cancelled with it.\r\n> "},
      {"LoadStandardPart\n(choose \"firma/bolt\")\nkx-catalog-modul::kx-catalog-laden-nach-neu 1\n",
       "Pick a circular edge", browser + "Pick a circular edge"},
      {"cancel\nkx-catalog-modul::kx-catalog-laden-nach-neu 1\n", "", browser + "> "},
  };
  for (const auto& [typed, before, shown] : questions) {
    program.type(typed);
    ASSERT_TRUE(program.shows(before) && program.shows("Choose a part"));
    program.type("\x03");
    ASSERT_TRUE(program.shows(shown)) << typed;
  }
  program.type("(choose \"firma/bolt\")\n\x04");
  EXPECT_EQ(program.status(), 1);
  EXPECT_EQ(read_file(files / "errors"),
            "error: stdin:2: there is no command no-such-command; (menu) lists the commands, help "
            "the input\n"
            "error: stdin:12: (choose \"firma/bolt\") needs an open dialog; (menu) lists the "
            "commands\n");
  EXPECT_EQ(read_file(files / "saved"), "(model)\n");
}

// Ctrl-D ends the input wherever it is typed: what is open is cancelled and named, and the model
// is saved, as at any end.
TEST(Terminal, CtrlDEndsTheSessionAtEveryPrompt) {
  const std::string load = "LoadStandardPart\n(choose \"firma/bolt\")\n";
  const std::string placed = load + ":pospkt (0 0 0) ok\n";
  const struct {
    const char* prompt;
    std::string typed;
    std::string shown;  // before Ctrl-D
    std::string error;
    bool kept;  // the bolt in the saved model
  } prompts[] = {
      {"browser", "LoadStandardPart\n", "Choose a part",
       "stdin:1: the input ended while \"Choose a part, in normteile or elsewhere\" was open; it "
       "is cancelled",
       false},
      {"question", placed + "AddFavoriteStandardPart\n", "favourites? [yes, no]\r\n> ",
       "stdin:4: the input ended while \"Add the last part to the favourites?\" was open; it is "
       "cancelled",
       true},
      {"row", load, "Pick a circular edge",
       "stdin:2: the input ended while Load standard part was open; it is cancelled", false},
      {"top", placed + "(panel)\n", "No panel is open.", "", true},
  };
  for (const auto& [prompt, typed, shown, error, kept] : prompts) {
    SCOPED_TRACE(prompt);
    const Scratch files;
    Running program(files, "--home home --save saved", true);
    program.type(typed);
    ASSERT_TRUE(program.shows(shown));
    program.type("\x04");
    EXPECT_EQ(program.status(), error.empty() ? 0 : 1);
    EXPECT_EQ(read_file(files / "errors"), error.empty() ? "" : "error: " + error + "\n");
    EXPECT_EQ(read_file(files / "saved").find("(part \"bolt\"") != std::string::npos, kept);
    EXPECT_FALSE(is_present(files / "home/favorites.lisp"));
  }
}

// What ends the session starts on a line of its own, not after what the person has typed.
TEST(Signals, EndTheSessionOnALineOfItsOwnAtATerminal) {
  const Scratch files;
  Running program(files, "--home home", true);
  ASSERT_TRUE(program.shows("Ctrl-D ends."));
  ASSERT_TRUE(program.shows("> "));
  program.type("LoadStand");
  ASSERT_TRUE(program.shows("LoadStand"));
  program.send(SIGTERM);
  EXPECT_TRUE(program.shows("\r\nSIGTERM ends the session here"));
  EXPECT_EQ(program.status(), 0);
}

}  // namespace
}  // namespace standin
