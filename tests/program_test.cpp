#include <poll.h>
#include <pty.h>
#include <sys/wait.h>
#include <unistd.h>

#include <array>
#include <chrono>
#include <csignal>

#include "desk.h"

namespace standin {
namespace {

// The real program, run in a scratch directory.
struct Program : testing::Test {
  // `limits` are shell commands such as "ulimit -f 2;".
  int run(const std::string& arguments, const std::string& input = "",
          const std::string& limits = "") {
    files.write("input", input);
    const std::string command = "cd " + (files / "").string() + " && " + limits +
                                " XDG_STATE_HOME=$PWD/state " BUILD_DIR "/catalog-host " +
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
            "run\n");
  EXPECT_EQ(run("--help"), 0);
  EXPECT_THAT(text("output"), HasSubstr("--settings FILE"));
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

TEST_F(Program, SaysWhatItCouldNotDo) {
  namespace fs = std::filesystem;
  EXPECT_EQ(run("--home home"), 0);
  EXPECT_EQ(text("output"), "A new home is made: home\n");
  EXPECT_EQ(run("--home home"), 0);
  EXPECT_EQ(text("output"), "");

  // Over the file-size limit a write fails as any other does: the session goes on, and leaves no
  // temporary file behind.
  std::string holes;
  for (int hole = 0; hole < 60; ++hole)
    holes += "(hole \"h" + std::to_string(hole) + "\" :origin (" + std::to_string(hole) +
             " 0 0) :diameter 6.6 :depth 10)";
  files.write("big", "(model (part \"big\" " + holes + "))");
  ASSERT_GT(fs::file_size(files / "big"), 3000);
  EXPECT_EQ(
      run("--home home --model big --save saved",
          "StoreStandardPart (pick \"/big\") :gr (choose \"firma\") ok\n(panel)\n", "ulimit -f 2;"),
      1);
  EXPECT_THAT(text("errors"), HasSubstr("error: stdin:1: home/catalog/firma/big.entry: cannot be "
                                        "written: File too large\n"));
  EXPECT_THAT(text("errors"), HasSubstr("error: saved: cannot be written: File too large\n"));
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

// The program at the other end of a pipe or a terminal, so that it can be sent signals.
class Running {
 public:
  Running(const Scratch& files, const std::string& arguments, bool terminal) {
    const std::string command = "cd " + (files / "").string() +
                                " && exec " BUILD_DIR "/catalog-host " + arguments + " 2>errors";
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
                              " ended the session while a dialog was open; it is cancelled\n"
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
  program.type("LoadStandardPart\n(choose \"firma/bolt\")\n");
  ASSERT_TRUE(program.shows("Pick a circular edge"));
  program.type(":pospkt (0 0\x03");
  ASSERT_TRUE(program.shows(cancelled));
  program.type("(panel)\n");
  EXPECT_TRUE(program.shows("No panel is open."));
  // A procedure's question as well.
  program.type("kx-catalog-modul::kx-catalog-laden-nach-neu 1\n");
  ASSERT_TRUE(program.shows("Choose a part"));
  program.type("\x03");
  ASSERT_TRUE(program.shows(cancelled));
  program.type("(choose \"firma/bolt\")\n\x04");
  EXPECT_EQ(program.status(), 1);
  EXPECT_EQ(read_file(files / "errors"),
            "error: (choose \"firma/bolt\") needs an open dialog; (menu) lists the commands\n");
  EXPECT_EQ(read_file(files / "saved"), "(model)\n");
}

}  // namespace
}  // namespace standin
