// The tests' main. A run in which every test that ran was skipped ends with the status 77, which
// CTest counts as a skip: its output alone would not tell a skip from a failure, since a test may
// show the output of a program that it runs, skipped checks and all.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cstdio>

int main(int argc, char** argv) {
  constexpr int skipped = 77;
  testing::InitGoogleMock(&argc, argv);
  const int status = RUN_ALL_TESTS();
  const testing::UnitTest& run = *testing::UnitTest::GetInstance();
  // A filter that names no test, as a test renamed after CTest listed it, tested nothing.
  if (!GTEST_FLAG_GET(list_tests) && run.test_to_run_count() == 0) {
    std::fprintf(stderr, "no test matches the filter %s\n", GTEST_FLAG_GET(filter).c_str());
    return 1;
  }
  return status == 0 && run.skipped_test_count() > 0 && run.successful_test_count() == 0 ? skipped
                                                                                         : status;
}
