// The suite's main, run on checks that go wrong on purpose: each runs apart, and one that hangs,
// crashes or ends the program fails by its name while the others still run.
#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <sys/wait.h>

#include <chrono>
#include <cstdio>
#include <string>

#include "shell_word.h"

namespace {

using testing::HasSubstr;
using testing::Not;

struct Ran {
  std::string output;
  int status = -1;
  double seconds = 0;
};

// Runs the sample with the arguments, and the environment's settings before it. A main that
// ignores its limit is stopped after a minute, so that this test fails rather than hangs.
Ran run(const std::string& arguments, const std::string& environment = "",
        const std::string& sample = SAMPLE) {
  const auto start = std::chrono::steady_clock::now();
  const std::string command = "env -u CATALOG_CONFORMANCE_TIME_LIMIT " + environment +
                              " timeout -s KILL 60 " + shell_word(sample) + " " + arguments +
                              " 2>&1";
  Ran run;
  FILE* pipe = popen(command.c_str(), "r");
  if (!pipe) {
    ADD_FAILURE() << "cannot run " << command;
    return run;
  }
  char buffer[4096];
  while (const std::size_t count = std::fread(buffer, 1, sizeof buffer, pipe))
    run.output.append(buffer, count);
  const int status = pclose(pipe);
  run.status = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
  run.seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  return run;
}

TEST(Harness, EachCheckRunsApartAndOneThatGoesWrongFailsByItsName) {
  const Ran all = run("--time-limit=1");
  EXPECT_EQ(all.status, 1) << all.output;
  EXPECT_LT(all.seconds, 30) << "the hanging check is stopped after its limit of 1 s";
  for (const char* line :
       {"[  FAILED  ] Sample.Hangs: did not finish within the time limit of 1 s, and was stopped",
        "the sample fails\n[  FAILED  ] Sample.Fails (",
        "[  FAILED  ] Sample.Crashes: ended its process by the signal 6 (Aborted) before it "
        "finished",
        "[  FAILED  ] Sample.EndsTheProgram: ended its process with the exit status 0 before it "
        "finished",
        "[       OK ] Sample.Passes (", "the sample is skipped\n[  SKIPPED ] Sample.IsSkipped (",
        "[  PASSED  ] 1 check.\n[  SKIPPED ] 1 check, listed below:\n[  SKIPPED ] "
        "Sample.IsSkipped\n",
        "[  FAILED  ] 4 checks, listed below:\n[  FAILED  ] Sample.Hangs: did not finish",
        "\n[  FAILED  ] Sample.Fails\n[  FAILED  ] Sample.Crashes: ended", "\n4 FAILED CHECKS\n"}) {
    EXPECT_THAT(all.output, HasSubstr(line));
  }
}

TEST(Harness, TheLimitIsAnOptionOrASettingWithADefault) {
  const struct {
    const char* arguments;
    const char* environment;
    const char* shown;
  } cases[] = {
      {"--gtest_filter=Sample.Hangs", "CATALOG_CONFORMANCE_TIME_LIMIT=1",
       "Sample.Hangs: did not finish within the time limit of 1 s"},
      {"--gtest_filter=Sample.Hangs --time-limit=0.5", "CATALOG_CONFORMANCE_TIME_LIMIT=1000",
       "Sample.Hangs: did not finish within the time limit of 0.5 s"},
      {"--gtest_filter=Sample.Passes", "", "with a time limit of 60 s"},
  };
  for (const auto& [arguments, environment, shown] : cases) {
    const Ran one = run(arguments, environment);
    EXPECT_THAT(one.output, HasSubstr(shown)) << arguments << ' ' << environment;
    EXPECT_LT(one.seconds, 30);
  }

  for (const auto& [arguments, environment] :
       {std::pair{"--time-limit=soon", ""}, std::pair{"", "CATALOG_CONFORMANCE_TIME_LIMIT=-1"}}) {
    const Ran refused = run(arguments, environment);
    EXPECT_EQ(refused.status, 2) << refused.output;
    EXPECT_THAT(refused.output, HasSubstr(std::string(arguments) + environment +
                                          " is no time limit: give the seconds"));
    EXPECT_THAT(refused.output, Not(HasSubstr("[ RUN"))) << "a limit that is none runs nothing";
  }
}

TEST(Harness, CtestsDiscoveryAndItsRunOfOneCheckWorkAsEver) {
  EXPECT_EQ(run("--gtest_list_tests").output,
            "Sample.\n  Hangs\n  Fails\n  Crashes\n  EndsTheProgram\n  Passes\n  IsSkipped\n");
  const Ran passes = run("--gtest_filter=Sample.Passes");
  EXPECT_EQ(passes.status, 0) << passes.output;
  EXPECT_THAT(passes.output, HasSubstr("[       OK ] Sample.Passes ("));
  const Ran fails = run("--gtest_filter=Sample.Fails");
  EXPECT_EQ(fails.status, 1) << fails.output;
  // A skip, which ctest counts as one by this status alone; each main gives it.
  for (const char* sample : {SAMPLE, SAMPLE_ONE_PROCESS}) {
    const Ran skipped = run("--gtest_filter=Sample.IsSkipped", "", sample);
    EXPECT_EQ(skipped.status, 77) << skipped.output;
    EXPECT_EQ(run("--gtest_filter=Sample.IsSkipped:Sample.Passes", "", sample).status, 0);
    // A check renamed after ctest listed it is no pass.
    const Ran none = run("--gtest_filter=Sample.Renamed", "", sample);
    EXPECT_EQ(none.status, 1) << none.output;
    EXPECT_THAT(none.output, HasSubstr("no check matches the filter Sample.Renamed"));
  }
}

// As a host team on another system builds it: without the calls that only Linux has.
TEST(Harness, AMainBuiltWithoutLinuxsCallsRunsEveryCheckInItsOneProcess) {
  const Ran both =
      run("--gtest_filter=Sample.Fails:Sample.Passes --time-limit=5", "", SAMPLE_ONE_PROCESS);
  EXPECT_EQ(both.status, 1) << both.output;
  for (const char* line : {"Running every check in this one process, without a time limit",
                           "[  FAILED  ] Sample.Fails (", "[       OK ] Sample.Passes ("}) {
    EXPECT_THAT(both.output, HasSubstr(line));
  }
  const Ran refused = run("--time-limit=soon", "", SAMPLE_ONE_PROCESS);
  EXPECT_EQ(refused.status, 2) << "the options are read all the same: " << refused.output;
}

}  // namespace
