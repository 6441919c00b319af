#include "standin/host/terminal.h"

#include <ostream>

#include "standin/host/lisp.h"

namespace standin {

void Terminal::vn_display_error(const std::string& text) {
  ++errors_shown_;
  out_.flush();
  errors_ << "error: " + (location.empty() ? "" : location + ": ") + text + "\n";
}

void Terminal::display(const std::string& text) { out_ << text << '\n'; }

void Terminal::warn(const std::string& text) {
  out_.flush();
  errors_ << "warning: " + text + "\n";
}

bool Terminal::vn_display_question(const std::string& text) {
  while (const std::optional<Value> answer = ask(text + " [yes, no]")) {
    if (answer->is_symbol("yes") || answer->is_symbol("no")) return answer->is_symbol("yes");
    vn_display_error(print_brief(*answer) + " is no answer; give yes or no");
  }
  return false;
}

std::string memory_ran_out(const std::string& doing) {
  return "the memory ran out while " + doing +
         ", which is left undone; close other programs or allow the host more memory (ulimit -v)";
}

}  // namespace standin
