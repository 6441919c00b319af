#include <grp.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <fstream>

#include "desk.h"

namespace standin {
namespace {

namespace fs = std::filesystem;

// The status of a child that `prepare` could not prepare.
constexpr int unprepared = 99;

// The real program, run in a scratch directory.
struct Program : testing::Test {
  // `prepare` runs in the child before the program starts, and is false when it failed.
  int run(const std::string& arguments, const std::string& input = "",
          const std::function<bool()>& prepare = {}) {
    files.write("input", input);
    const std::string command = "cd " + (files / "").string() +
                                " && XDG_STATE_HOME=$PWD/state exec " BUILD_DIR "/catalog-host " +
                                arguments + " <input >output 2>errors";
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

  Scratch files;
  long peak_kilobytes = 0;  // of the program that ran last
};

TEST_F(Program, RunsEveryExampleWithoutAnError) {
  for (const auto& script : std::filesystem::directory_iterator(EXAMPLES_DIR "/scripts")) {
    EXPECT_EQ(run("--model " EXAMPLES_DIR "/rig.lisp --settings " EXAMPLES_DIR
                  "/settings.lisp --save saved " +
                  script.path().string()),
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
            "error: stdin:6: the input ended while a dialog was open; it is cancelled\n");
  EXPECT_THAT(text("saved"), testing::AllOf(HasSubstr("\"bolt\""), Not(HasSubstr("bolt.1")),
                                            Not(HasSubstr("KX-"))));
  EXPECT_EQ(run("", "LoadStandardPart"), 1);
  EXPECT_EQ(run("--save nowhere/saved"), 1);
}

TEST_F(Program, SavesNothingWhenItCannotStart) {
  files.write("broken", "(model\n(part");
  files.write("unknown", "(:ribon t)");
  for (const char* arguments :
       {"--frob", "a b", "missing", "--model missing", "--model broken", "--settings broken",
        "--settings unknown", "--home input/x", "--model"}) {
    EXPECT_EQ(run(std::string("--save saved ") + arguments), 2) << arguments;
    EXPECT_THAT(text("errors"), testing::StartsWith("error: "));
    EXPECT_FALSE(is_present(files / "saved"));
  }
  EXPECT_EQ(run("--help"), 0);
  EXPECT_THAT(text("output"), HasSubstr("--settings FILE"));

  // As a shared drive that is not mounted leaves it.
  make_directories(files / "unmounted");
  fs::create_symlink("drive/catalog", files / "unmounted/catalog");
  EXPECT_EQ(run("--save saved --home unmounted"), 2);
  EXPECT_THAT(text("errors"), HasSubstr("unmounted/catalog is a link to drive/catalog, which leads "
                                        "nowhere: mount the drive"));
  EXPECT_FALSE(is_present(files / "saved"));
}

TEST_F(Program, SaysWhyAModelIsRefused) {
  const std::pair<std::string, std::string> cases[] = {
      {"", "model:1: the file is empty"},
      {"; mine\n\n", "model:1: the file holds no form, only comments and blank space"},
      {"(model :current-part \"/a\" (assembly \"a\"))",
       "model:1: model has :current-part \"/a\", which is an assembly, not a part"},
  };
  for (const auto& [model, error] : cases) {
    files.write("model", model);
    EXPECT_EQ(run("--model model"), 2);
    EXPECT_EQ(text("errors"), "error: " + error + "\n");
  }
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

// Permissions do not hold for root, so the program then runs as nobody.
bool as_a_user() {
  constexpr gid_t nobody = 65534;
  return geteuid() != 0 ||
         (setgroups(0, nullptr) == 0 && setgid(nobody) == 0 && setuid(nobody) == 0);
}

TEST_F(Program, SaysWhatItMayNotReadAndGoesOn) {
  files.write("model", "(model (workplane \"sketch\" (profile (0 0) (20 0) (0 20))))");
  ASSERT_EQ(run("--home home", "(catalog)"), 0);
  std::string listing = text("output");
  listing.erase(listing.find("  firma/bolt\n"), 13);
  const std::pair<const char*, std::string> cases[] = {
      {"firma", "(catalog)"},
      {"firma", "StoreWpExtrusion :wp (pick \"/sketch\") :gr \"firma\" ok"},
      {"ansi_parts/screws", "DefaultsStandardPart :use-ansi ok"},
  };
  for (const auto& [folder, input] : cases) {
    SCOPED_TRACE(input);
    for (const auto& file : fs::recursive_directory_iterator(files / ""))
      fs::permissions(file, fs::perms::all);
    fs::permissions(files / "", fs::perms::all);
    const Path unreadable = files / "home/catalog" / folder;
    fs::permissions(unreadable, fs::perms::none);
    const int status = run("--home home --model model", input, as_a_user);
    fs::permissions(unreadable, fs::perms::owner_all);
    if (status == unprepared) GTEST_SKIP() << "the program cannot run as another user";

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

}  // namespace
}  // namespace standin
