#pragma once

#include <functional>
#include <iosfwd>
#include <optional>
#include <string>

#include "host/system.h"
#include "standin/host/common.h"

namespace standin {

// Thrown when the user aborts in the middle of a command. No action call catches it.
struct Aborted {};

// The user, as the host and the add-on see them.
class Terminal : public Displays {
 public:
  Terminal(std::ostream& out, std::ostream& errors) : out_(out), errors_(errors) {}

  void vn_display_error(const std::string& text) override;
  void display(const std::string& text) override;
  bool vn_display_question(const std::string& text) override;
  // Says what the stand-in itself makes of doubtful input; it is no error.
  void warn(const std::string& text);

  std::ostream& out() { return out_; }
  int errors_shown() const { return errors_shown_; }

  // "FILE:LINE" of the input at hand, if there is one.
  std::string location;
  // Waits for an input in the middle of a command. Empty when the user has turned away.
  std::function<std::optional<Value>(const std::string& prompt)> ask;

 private:
  std::ostream& out_;
  std::ostream& errors_;
  int errors_shown_ = 0;
};

// The error when the memory ran out while doing something, which is then left undone.
std::string memory_ran_out(const std::string& doing);

}  // namespace standin
