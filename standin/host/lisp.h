#pragma once

#include <functional>
#include <iosfwd>
#include <limits>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "standin/host/common.h"

namespace standin {

// The text that a reader read, and where each element of its outermost list stands in it, so that
// one that nobody changed can be written back as it was read, with the comments and line ends
// inside it.
struct SourceText {
  std::string whole;
  std::vector<std::pair<std::size_t, std::size_t>> elements;  // the offset and size of each

  std::string_view element(std::size_t index) const {
    const auto [offset, size] = elements.at(index);
    return std::string_view(whole).substr(offset, size);
  }
};

// Reads Lisp data and never evaluates them. Symbols and keywords are folded to lower case, and a
// number that the printer would write otherwise keeps its spelling (see `Value::spelled`). It reads
// no further than the line that it needs, so it also serves a terminal.
class Reader {
 public:
  // A datum that is whole but holds a number that cannot be read, such as 1e400, where no
  // `source_text` is kept. It is dropped with the rest of its last line, and the next datum can be
  // read as if it had not been there.
  struct Dropped : Error {
    using Error::Error;
  };

  // `source` names the input in error messages.
  Reader(std::istream& input, std::string source) : input_(input), source_(std::move(source)) {}

  static constexpr int whole = std::numeric_limits<int>::max();

  // Empty at the end of the input. After an error the rest of that line is dropped. Lists nested
  // deeper than `depth` levels are read and checked, but left out, so that the outline of a large
  // datum takes little memory.
  std::optional<Value> read(int depth = whole);
  // The next datum, if it is a keyword, number or string on the present line.
  std::optional<Value> read_argument();
  // The next datum will need a new line.
  bool at_end_of_line() { return !skip_blanks_on_line(); }
  // "SOURCE:LINE" of the datum that `read` gave last.
  std::string location() const;
  // Its first token as it was written.
  const std::string& spelling() const { return spelling_; }

  // Called before the reader waits for another line in the middle of a datum, so that a terminal
  // can show that the input goes on.
  std::function<void()> continues;
  // Where set, gets the text that is read and where each element of the outermost list stands in
  // it. Such a text holds what other programs wrote too, so a number in it that cannot be read,
  // such as 1e400, is its text alone there (see `Value::spelled`), and nothing is dropped.
  SourceText* source_text = nullptr;

 private:
  // `within` says that a datum is open.
  bool next_line(bool within = false);
  bool skip_blanks_on_line();
  bool skip_blanks(bool within = false);
  Value read_datum(int depth);
  // Reads a whole datum, and throws `Dropped` for the first number in it that cannot be read.
  Value read_whole_datum();
  Value read_list(int depth);
  // An element of the outermost list, whose place in `source_text` is noted.
  Value read_element(int depth);
  Value read_string();
  std::string_view peek_token() const;
  Value read_atom();
  [[noreturn]] void fail(int line, const std::string& what);

  std::istream& input_;
  std::string source_;
  std::string line_;
  std::size_t column_ = 0;
  int line_number_ = 0;
  int datum_line_ = 0;
  std::string spelling_;
  std::optional<std::string> dropped_;  // why the datum being read is dropped
  std::size_t line_offset_ = 0;         // of the present line in `source_text`
  int kept_depth_ = whole;
};

// The one datum of a text; empty when there is none, and an error when there are more.
std::optional<Value> read_only_datum(std::string text, const std::string& source);
std::optional<Value> read_only_datum(std::istream& input, const std::string& source,
                                     int depth = Reader::whole, SourceText* source_text = nullptr);

// As the reader reads it back.
std::string print(const Value& value);
// The same with each number that holds one printed as what it holds, whatever its spelling, as
// versions that kept no spelling printed it: the same text for the same values.
std::string print_plain(const Value& value);
// A number without a needless fraction, and a list of three such.
std::string print_number(double number);
std::string print_vector(Vec3 vector);
// Cut short for a message, with each control character in a string or name written as \xHH, such
// as \x1b for an escape, so that none reaches the terminal.
std::string print_brief(const Value& value);
// The same for a whole text, whose line ends are kept.
std::string escape_controls(std::string_view text);

std::string lower_case(std::string_view text);

}  // namespace standin
