#pragma once

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "host/dialog_framework.h"
#include "host/error.h"
#include "host/model.h"
#include "probe.h"

// Each source file of the suite bears its mark, `CATALOG_CONFORMANCE_FILE(addon_test)` in
// addon_test.cpp, and suite.cpp names every mark. So a build of the suite that leaves a file out
// fails to link, with an undefined reference to `catalog::conformance::suite_file::addon_test_cpp`
// that names the file, rather than pass with fewer checks. A static library of the suite links
// every file of it so, too.
#define CATALOG_CONFORMANCE_FILE(name)         \
  namespace catalog::conformance::suite_file { \
  extern const bool name##_cpp;                \
  const bool name##_cpp = true;                \
  }

namespace catalog::conformance {

using testing::ElementsAre;
using Texts = std::vector<std::string>;

// A fresh host for each test, with the model of `HostUnderTest::make_model`.
class HostCase : public testing::Test {
 protected:
  HostCase();

  // Fails the test when the model has nothing there.
  Object object(const std::string& path);
  // Where the frame lies, rounded to 1e-6 mm, so that two that coincide read alike.
  static std::string where(const Frame& frame);

  std::unique_ptr<HostUnderTest> host = make_host_under_test();
  Module& module = host->module();
  Inquiries& inquiries = module.inquiries;
  Modelling& modelling = module.modelling;
  ActionLoop& loop = module.loop;
  std::string face_path;
};

// A call that the contract says must fail, and why.
struct Refused {
  const char* contract;
  std::function<void()> call;
};

}  // namespace catalog::conformance

namespace catalog {
// GoogleTest shows a handle and a value as the suite's messages do.
void PrintTo(const Object& object, std::ostream* out);
void PrintTo(const Value& value, std::ostream* out);
}  // namespace catalog
