/*
 * Shows output, errors and warnings to the user and asks yes-or-no questions through the ask
 * callback, which must be set before a question is put. Text passes through the escaping buffers
 * on its way out.
 */
#include "standin/host/terminal.h"

#include "standin/host/lisp.h"

namespace standin {

int EscapingBuffer::overflow(int c) {
  // End of file here means that there is no character to put, which counts as success.
  if (traits_type::eq_int_type(c, traits_type::eof())) return traits_type::not_eof(c);
  const char character = traits_type::to_char_type(c);
  return xsputn(&character, 1) == 1 ? c : traits_type::eof();
}

std::streamsize EscapingBuffer::xsputn(const char* text, std::streamsize size) {
  const std::string shown = escape_controls({text, static_cast<std::size_t>(size)});
  const auto length = static_cast<std::streamsize>(shown.size());
  // Escaping can lengthen the text, so success is reported as the size that the caller passed, not
  // the length written.
  return target_.sputn(shown.data(), length) == length ? size : 0;
}

void Terminal::vn_display_error(const std::string& text) {
  ++errors_shown_;
  // Brings out earlier output first, so that the error appears after it.
  out_.flush();
  errors_ << "error: " + (location.empty() ? "" : location + ": ") + text + "\n";
}

void Terminal::display(const std::string& text) {
  out_ << text << '\n';
  if (noticed) noticed(text);
}

void Terminal::warn(const std::string& text) {
  out_.flush();
  errors_ << "warning: " + text + "\n";
}

bool Terminal::vn_display_question(const std::string& text) {
  // Asks again after any other answer; an empty one, when the user turns away, counts as no.
  while (const std::optional<Value> answer = ask(text + " [yes, no]", TypedAhead::left)) {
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
