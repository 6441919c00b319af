// The suite's main. It runs each check in a process of its own, as a plug-in validator does, so
// that a check that never returns, or that ends or crashes the program, fails by its name once a
// time limit has passed, and the next check still runs.
//
//   --time-limit=SECONDS   how long one check may take, 60 by default; 0 runs every check in this
//                          one process, without a limit, as for a debugger. The environment
//                          variable CATALOG_CONFORMANCE_TIME_LIMIT sets it too; the option wins.
//
// The GoogleTest options work as ever: --gtest_filter chooses the checks, and --gtest_list_tests
// lists them, which is all that ctest's discovery asks. Each check runs in a child that this
// program starts anew with a filter of that one check. A run in which every check that ran was
// skipped ends with the status 77, which ctest counts as a skip (SKIP_RETURN_CODE).
//
// Running a check apart takes calls that only Linux has (`prctl`, `/proc/self/exe`) beside POSIX
// ones (`fork`, `poll`, `waitpid`). Elsewhere, or when CATALOG_CONFORMANCE_IN_ONE_PROCESS is
// defined, the main is built without them and runs every check in its one process without a limit,
// as --time-limit=0 does, and says so; the options are read all the same.
#if !defined(__linux__) && !defined(CATALOG_CONFORMANCE_IN_ONE_PROCESS)
#define CATALOG_CONFORMANCE_IN_ONE_PROCESS
#endif

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#ifndef CATALOG_CONFORMANCE_IN_ONE_PROCESS
#include <fcntl.h>
#include <poll.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <csignal>
#endif

// The main's mark among the suite's files (`CATALOG_CONFORMANCE_FILE` in suite.h, which this file
// does without, as the main builds without the boundary's headers), and the main's link to the
// rest: it names the mark of suite.cpp, which names every other file's, so that a build of the
// main without the suite fails to link too, rather than run no check.
namespace catalog::conformance::suite_file {
extern const bool suite_main_cpp;
const bool suite_main_cpp = true;
extern const bool suite_cpp;
}  // namespace catalog::conformance::suite_file

namespace {

const char* const limit_option = "--time-limit=";
const char* const limit_variable = "CATALOG_CONFORMANCE_TIME_LIMIT";
const double default_limit = 60;
// The status of a run that checked nothing, since every check that ran was skipped. Told by the
// output, a failure whose message shows a skipped check would pass for a skip.
const int all_skipped = 77;

// A filter that names no check, as one mistyped, checked nothing, which is no pass.
int no_check() {
  std::printf("[  FAILED  ] no check matches the filter %s\n", GTEST_FLAG_GET(filter).c_str());
  return 1;
}

// Runs the chosen checks in this one process.
int run_here() {
  const int status = RUN_ALL_TESTS();
  const testing::UnitTest& run = *testing::UnitTest::GetInstance();
  if (!GTEST_FLAG_GET(list_tests) && run.test_to_run_count() == 0) return no_check();
  return status == 0 && run.skipped_test_count() > 0 && run.successful_test_count() == 0
             ? all_skipped
             : status;
}

// The time limit in seconds, or why it cannot be one.
struct Limit {
  double seconds = default_limit;
  std::string error;
};

Limit parse_limit(const std::string& text, const std::string& where) {
  char* end = nullptr;
  errno = 0;
  const double seconds = std::strtod(text.c_str(), &end);
  if (text.empty() || *end != '\0' || errno != 0 || !(seconds >= 0) || seconds > 86400) {
    return {0, where + "=" + text +
                   " is no time limit: give the seconds that one check may take, from 0 (no "
                   "limit, every check in one process) to 86400"};
  }
  return {seconds, {}};
}

// The limit that the option, or else the environment, gives. The option leaves the arguments.
Limit time_limit(int& argc, char** argv) {
  Limit limit;
  if (const char* value = std::getenv(limit_variable)) limit = parse_limit(value, limit_variable);
  int kept = 1;
  for (int i = 1; i < argc; ++i) {
    const std::string argument = argv[i];
    if (argument.starts_with(limit_option)) {
      limit = parse_limit(argument.substr(std::strlen(limit_option)), "--time-limit");
    } else {
      argv[kept++] = argv[i];
    }
  }
  argc = kept;
  return limit;
}

#ifndef CATALOG_CONFORMANCE_IN_ONE_PROCESS

using Clock = std::chrono::steady_clock;

// Tells a child which file descriptor takes its verdict.
const char* const verdict_variable = "CATALOG_CONFORMANCE_VERDICT_FD";

std::string checks(std::size_t count) {
  return std::to_string(count) + (count == 1 ? " check" : " checks");
}

std::string seconds_text(double seconds) {
  char text[32];
  std::snprintf(text, sizeof text, "%g s", seconds);
  return text;
}

// In a child: prints its one check as GoogleTest does, without the frame around a whole run, and
// hands its verdict to the parent: P passed, S skipped, F failed.
class ChildReport : public testing::EmptyTestEventListener {
 public:
  explicit ChildReport(int verdict) : verdict_(verdict) {}

  void OnTestStart(const testing::TestInfo& test) override {
    std::printf("[ RUN      ] %s.%s\n", test.test_suite_name(), test.name());
    std::fflush(stdout);
  }

  void OnTestPartResult(const testing::TestPartResult& result) override {
    if (result.type() == testing::TestPartResult::kSuccess) return;
    const char* file = result.file_name() ? result.file_name() : "unknown file";
    if (result.line_number() >= 0) {
      std::printf("%s:%d: ", file, result.line_number());
    } else {
      std::printf("%s: ", file);
    }
    std::printf("%s\n%s\n", result.skipped() ? "Skipped" : "Failure", result.message());
    std::fflush(stdout);
  }

  void OnTestEnd(const testing::TestInfo& test) override {
    const testing::TestResult& result = *test.result();
    const char verdict = result.Failed() ? 'F' : result.Skipped() ? 'S' : 'P';
    std::printf("%s %s.%s (%lld ms)\n",
                verdict == 'F'   ? "[  FAILED  ]"
                : verdict == 'S' ? "[  SKIPPED ]"
                                 : "[       OK ]",
                test.test_suite_name(), test.name(), static_cast<long long>(result.elapsed_time()));
    std::fflush(stdout);
    if (write(verdict_, &verdict, 1) != 1) std::perror("handing the check's verdict on");
  }

 private:
  int verdict_;
};

int run_as_child(int verdict) {
  // A process that this check starts must not keep the parent waiting for the verdict's end.
  fcntl(verdict, F_SETFD, FD_CLOEXEC);
  testing::TestEventListeners& listeners = testing::UnitTest::GetInstance()->listeners();
  delete listeners.Release(listeners.default_result_printer());
  listeners.Append(new ChildReport(verdict));
  return RUN_ALL_TESTS();
}

// The checks that the filter chooses, by their full names. GoogleTest applies the filter when it
// lists the checks, which it does here into the void.
std::vector<std::string> chosen_checks() {
  std::fflush(stdout);
  const int out = dup(STDOUT_FILENO);
  if (FILE* nothing = std::fopen("/dev/null", "w")) {
    dup2(fileno(nothing), STDOUT_FILENO);
    std::fclose(nothing);
  }
  GTEST_FLAG_SET(list_tests, true);
  const bool listed = RUN_ALL_TESTS() == 0;
  GTEST_FLAG_SET(list_tests, false);
  std::fflush(stdout);
  dup2(out, STDOUT_FILENO);
  close(out);
  if (!listed)
    std::fprintf(stderr, "GoogleTest could not list the checks that the filter chooses\n");

  std::vector<std::string> names;
  const testing::UnitTest& unit = *testing::UnitTest::GetInstance();
  for (int i = 0; i < unit.total_test_suite_count(); ++i) {
    const testing::TestSuite& suite = *unit.GetTestSuite(i);
    for (int j = 0; j < suite.total_test_count(); ++j) {
      const testing::TestInfo& test = *suite.GetTestInfo(j);
      if (test.should_run()) names.push_back(std::string(suite.name()) + "." + test.name());
    }
  }
  return names;
}

// What became of one check run apart.
struct Outcome {
  bool failed = false;
  std::string why;  // what happened, unless the check reported it itself
  bool skipped = false;
};

std::string ending(int status) {
  if (WIFSIGNALED(status)) {
    return "by the signal " + std::to_string(WTERMSIG(status)) + " (" +
           strsignal(WTERMSIG(status)) + ")";
  }
  return "with the exit status " + std::to_string(WEXITSTATUS(status));
}

Outcome run_apart(const std::string& name, const std::vector<std::string>& arguments,
                  double limit) {
  int pipe_ends[2];
  if (pipe(pipe_ends) != 0) return {true, std::string("no pipe to the check: ") + strerror(errno)};
  std::fflush(stdout);
  std::fflush(stderr);
  const pid_t parent = getpid();
  const pid_t child = fork();
  if (child < 0) {
    close(pipe_ends[0]);
    close(pipe_ends[1]);
    return {true, std::string("no process for the check: ") + strerror(errno)};
  }
  if (child == 0) {
    close(pipe_ends[0]);
    // The check ends with this program, also when that is stopped from outside.
    prctl(PR_SET_PDEATHSIG, SIGKILL);
    if (getppid() != parent) _exit(127);
    setenv(verdict_variable, std::to_string(pipe_ends[1]).c_str(), 1);
    // The child runs its one check whatever shard this program runs.
    unsetenv("GTEST_SHARD_INDEX");
    unsetenv("GTEST_TOTAL_SHARDS");
    std::vector<std::string> own = arguments;
    own.push_back("--gtest_filter=" + name);
    std::vector<char*> argv;
    for (std::string& argument : own) argv.push_back(argument.data());
    argv.push_back(nullptr);
    execv("/proc/self/exe", argv.data());
    std::fprintf(stderr, "cannot start %s again for %s: %s\n", arguments[0].c_str(), name.c_str(),
                 strerror(errno));
    _exit(127);
  }
  close(pipe_ends[1]);

  const Clock::time_point deadline = Clock::now() + std::chrono::duration_cast<Clock::duration>(
                                                        std::chrono::duration<double>(limit));
  char verdict = 0;
  bool open = true;
  int status = 0;
  bool overran = false;
  while (waitpid(child, &status, WNOHANG) != child) {
    const auto left =
        std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now()).count();
    if (left <= 0) {
      kill(child, SIGKILL);
      waitpid(child, &status, 0);
      overran = true;
      break;
    }
    // The verdict's end closes when the child ends; a process that the check started may keep it
    // open, so the child is looked after at least once a second. Once it is closed, poll ignores
    // it and only waits.
    pollfd wait{open ? pipe_ends[0] : -1, POLLIN, 0};
    const auto most = std::min<long long>(left, open ? 1000 : 10);
    if (poll(&wait, 1, static_cast<int>(most)) <= 0 || !open) continue;
    char received[16];
    const ssize_t count = read(pipe_ends[0], received, sizeof received);
    if (count > 0) {
      verdict = received[count - 1];
    } else if (count == 0 || errno != EINTR) {
      open = false;
    }
  }
  // What the child wrote just before it ended.
  pollfd rest{pipe_ends[0], POLLIN, 0};
  char received[16];
  ssize_t count = 0;
  while (poll(&rest, 1, 0) > 0 && (count = read(pipe_ends[0], received, sizeof received)) > 0)
    verdict = received[count - 1];
  close(pipe_ends[0]);

  if (overran) {
    return {true, verdict ? "finished, but its process did not end within the time limit of " +
                                seconds_text(limit) + ", and was stopped"
                          : "did not finish within the time limit of " + seconds_text(limit) +
                                ", and was stopped"};
  }
  if (!verdict) return {true, "ended its process " + ending(status) + " before it finished"};
  // GoogleTest ends with 1 after a failure, with 0 else; anything more comes after the check.
  const int expected = verdict == 'F' ? 1 : 0;
  if (!WIFEXITED(status) || WEXITSTATUS(status) != expected) {
    return {true, std::string(verdict == 'F' ? "failed" : "passed") +
                      ", but its process then ended " + ending(status)};
  }
  return {.failed = verdict == 'F', .why = {}, .skipped = verdict == 'S'};
}

int supervise(const std::vector<std::string>& arguments, double limit) {
  const std::vector<std::string> names = chosen_checks();
  if (names.empty()) return no_check();
  std::printf("[==========] Running %s, each in a process of its own with a time limit of %s.\n",
              checks(names.size()).c_str(), seconds_text(limit).c_str());
  const Clock::time_point start = Clock::now();
  std::vector<std::string> failures;
  // Listed apart, as GoogleTest lists them, so that a check that did not run never counts as
  // passed.
  std::vector<std::string> skipped;
  for (const std::string& name : names) {
    const Outcome outcome = run_apart(name, arguments, limit);
    if (outcome.skipped) skipped.push_back(name);
    if (!outcome.failed) continue;
    failures.push_back(outcome.why.empty() ? name : name + ": " + outcome.why);
    if (!outcome.why.empty()) std::printf("[  FAILED  ] %s\n", failures.back().c_str());
    std::fflush(stdout);
  }
  const auto total =
      std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - start).count();
  std::printf("[==========] %s ran. (%lld ms total)\n", checks(names.size()).c_str(),
              static_cast<long long>(total));
  std::printf("[  PASSED  ] %s.\n",
              checks(names.size() - failures.size() - skipped.size()).c_str());
  if (!skipped.empty()) {
    std::printf("[  SKIPPED ] %s, listed below:\n", checks(skipped.size()).c_str());
    for (const std::string& name : skipped) std::printf("[  SKIPPED ] %s\n", name.c_str());
  }
  if (failures.empty()) return skipped.size() == names.size() ? all_skipped : 0;
  std::printf("[  FAILED  ] %s, listed below:\n", checks(failures.size()).c_str());
  for (const std::string& failure : failures) std::printf("[  FAILED  ] %s\n", failure.c_str());
  std::printf("\n%zu FAILED %s\n", failures.size(), failures.size() == 1 ? "CHECK" : "CHECKS");
  return 1;
}

#endif

}  // namespace

int main(int argc, char** argv) {
  // Read, so that the mark stays in the link, also where the linker drops what nothing uses.
  static_cast<void>(
      *static_cast<const volatile bool*>(&catalog::conformance::suite_file::suite_cpp));
  // As given, for the children, which read the options again.
  [[maybe_unused]] const std::vector<std::string> arguments(argv, argv + argc);
  testing::InitGoogleMock(&argc, argv);
#ifndef CATALOG_CONFORMANCE_IN_ONE_PROCESS
  if (const char* verdict = std::getenv(verdict_variable)) return run_as_child(std::atoi(verdict));
#endif

  const Limit limit = time_limit(argc, argv);
  if (!limit.error.empty()) {
    std::fprintf(stderr, "%s\n", limit.error.c_str());
    return 2;
  }
  if (GTEST_FLAG_GET(list_tests) || limit.seconds == 0) return run_here();
#ifdef CATALOG_CONFORMANCE_IN_ONE_PROCESS
  std::printf(
      "[==========] Running every check in this one process, without a time limit: this build has "
      "no way to run a check apart, so a check that never returns or that crashes stops the "
      "run.\n");
  std::fflush(stdout);
  return run_here();
#else
  return supervise(arguments, limit.seconds);
#endif
}
