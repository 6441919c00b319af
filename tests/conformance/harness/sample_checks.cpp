// Checks that go wrong in every way that the suite's main must survive, for the test of the main
// alone: they never run against a host.
#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <thread>

// These checks stand in for the suite, whose mark the main names.
namespace catalog::conformance::suite_file {
extern const bool suite_cpp;
const bool suite_cpp = true;
}  // namespace catalog::conformance::suite_file

namespace {

TEST(Sample, Hangs) {
  for (;;) std::this_thread::sleep_for(std::chrono::seconds(1));
}

TEST(Sample, Fails) { ADD_FAILURE() << "the sample fails"; }

TEST(Sample, Crashes) { std::abort(); }

TEST(Sample, EndsTheProgram) { std::exit(0); }

TEST(Sample, Passes) { SUCCEED(); }

TEST(Sample, IsSkipped) { GTEST_SKIP() << "the sample is skipped"; }

}  // namespace
