#pragma once

namespace catalog {

// Base of everything that the module calls outside itself. Unless a function says otherwise,
// coordinates are global, and a failure throws `Error` and changes nothing.
class Interface {
 public:
  Interface() = default;
  Interface(const Interface&) = delete;
  Interface& operator=(const Interface&) = delete;
  virtual ~Interface() = default;
};

}  // namespace catalog
