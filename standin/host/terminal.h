#pragma once

#include <functional>
#include <optional>
#include <ostream>
#include <streambuf>
#include <string>

#include "host/system.h"
#include "standin/host/common.h"

namespace standin {

// Thrown when the user aborts in the middle of a command. No action call catches it.
struct Aborted {};

// Passes text on at once with its control characters escaped, but for the line ends, so that a
// name from a file or from the input cannot steer the terminal.
class EscapingBuffer : public std::streambuf {
 public:
  explicit EscapingBuffer(std::ostream& target) : target_(*target.rdbuf()) {}

 private:
  int overflow(int c) override;
  std::streamsize xsputn(const char* text, std::streamsize size) override;
  int sync() override { return target_.pubsync(); }

  std::streambuf& target_;
};

// The user, as the host and the add-on see them.
class Terminal : public Displays {
 public:
  Terminal(std::ostream& out, std::ostream& errors)
      : out_buffer_(out), errors_buffer_(errors), out_(&out_buffer_), errors_(&errors_buffer_) {
    // Each error is seen when it is shown, beside the input that caused it, as std::cerr does.
    errors_.setf(std::ios::unitbuf);
  }

  void vn_display_error(const std::string& text) override;
  void display(const std::string& text) override;
  bool vn_display_question(const std::string& text) override;
  // Says what the stand-in itself makes of doubtful input; it is no error.
  void warn(const std::string& text);

  std::ostream& out() { return out_; }
  int errors_shown() const { return errors_shown_; }

  // "FILE:LINE" of the input at hand, if there is one.
  std::string location;
  // Whether a nested loop first takes what was typed ahead on the running command's line: the
  // browser does, as the choice that the command names; a question never does, since its answer
  // is a decision that the user makes once it is asked.
  enum class TypedAhead { taken, left };
  // Waits for an input in the middle of a command. Empty when the user has turned away.
  std::function<std::optional<Value>(const std::string& prompt, TypedAhead typed_ahead)> ask;
  // Told of each notice that `display` shows, where someone keeps them; the terminal keeps none.
  std::function<void(const std::string& text)> noticed;

 private:
  EscapingBuffer out_buffer_;
  EscapingBuffer errors_buffer_;
  std::ostream out_;
  std::ostream errors_;
  int errors_shown_ = 0;
};

// The error when the memory ran out while doing something, which is then left undone.
std::string memory_ran_out(const std::string& doing);

}  // namespace standin
