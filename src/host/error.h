#pragma once

#include <stdexcept>

namespace catalog {

// The one failure that crosses the boundary. Its text is meant for the user.
class Error : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

}  // namespace catalog
