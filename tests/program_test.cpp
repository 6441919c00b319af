#include <sys/wait.h>

#include "desk.h"

namespace standin {
namespace {

// The real program, run in a scratch directory.
struct Program : testing::Test {
  int run(const std::string& arguments, const std::string& input = "") {
    files.write("input", input);
    const std::string command = "cd " + (files / "").string() +
                                " && XDG_STATE_HOME=$PWD/state " BUILD_DIR "/catalog-host " +
                                arguments + " <input >output 2>errors";
    return WEXITSTATUS(std::system(command.c_str()));
  }
  std::string text(const std::string& name) { return read_file(files / name); }

  Scratch files;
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
              "LoadStandardPart 1e400\n(1\n 12abc) ok\nLoadStandardPart\n(choose "
              "\"firma/bolt\")\nok\n");
  EXPECT_EQ(run("--save saved script"), 1);
  const std::string skipped =
      " is not a finite number; the input that holds it is skipped to the "
      "end of its line\n";
  EXPECT_EQ(text("errors"),
            "error: script:1: 1e400" + skipped + "error: script:3: 12abc" + skipped);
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
  namespace fs = std::filesystem;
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

}  // namespace
}  // namespace standin
