#pragma once

#include <functional>
#include <string_view>

#include "host/error.h"
#include "host/value.h"

namespace standin {

// The stand-in speaks the boundary's vocabulary throughout.
using namespace catalog;

// Every command and file write passes here first, so that a test can make it fail.
struct Faults {
  std::function<void(std::string_view operation)> hook;

  void check(std::string_view operation) const {
    if (hook) hook(operation);
  }
};

}  // namespace standin
