#include "standin/host/lisp.h"

#include <algorithm>
#include <array>

#include <charconv>
#include <new>
#include <sstream>
#include <utility>

namespace standin {
namespace {

// Deep enough for any model, and shallow enough for the stack.
constexpr int deepest_list = 256;
// Longer than any line that a person or a program writes, so that a stream without an end of line
// stops before the memory does.
constexpr std::size_t longest_line = std::size_t{64} << 20U;

bool is_blank(char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\f'; }
bool ends_token(char c) { return is_blank(c) || c == '(' || c == ')' || c == '"' || c == ';'; }
bool is_digit(char c) { return c >= '0' && c <= '9'; }

bool is_control(char c) { return static_cast<unsigned char>(c) < ' '; }

// Control characters, and the characters with which other readers evaluate.
bool is_forbidden(char c) {
  return is_control(c) || std::string_view("#'`,|\\").find(c) != std::string_view::npos;
}

bool looks_like_number(std::string_view token) {
  if (token.starts_with('-') || token.starts_with('+')) token.remove_prefix(1);
  if (token.starts_with('.')) token.remove_prefix(1);
  return !token.empty() && is_digit(token.front());
}

// `error` tells a number that is out of range, too large or too close to zero, from none at all.
template <class Number>
std::optional<Number> parse(std::string_view token, std::errc& error) {
  if (token.starts_with('+')) token.remove_prefix(1);
  Number number{};
  const auto [end, result] = std::from_chars(token.data(), token.data() + token.size(), number);
  error = end == token.data() + token.size() ? result : std::errc::invalid_argument;
  return error == std::errc() ? std::optional(number) : std::nullopt;
}

// A control character in what a person is shown would reach the terminal, so it is written as \xHH.
void append_character(std::string& out, char c, bool shown) {
  if (!shown || !is_control(c)) {
    out += c;
    return;
  }
  constexpr std::string_view digits = "0123456789abcdef";
  const auto byte = static_cast<unsigned char>(c);
  out += "\\x";
  out += digits[byte >> 4U];
  out += digits[byte & 0xFU];
}

void append_name(std::string& out, std::string_view name, bool shown) {
  for (const char c : name) append_character(out, c, shown);
}

// Stops once the text is longer than `limit`. What is `shown` is for a person, with control
// characters escaped; otherwise it is for the reader, which takes them as they are.
// `spelled` prints a number as it was read, and else as what it holds, where it holds a number.
void print_to(std::string& out, const Value& value, std::size_t limit, bool shown,
              bool spelled = true) {
  if (const std::string* text = value.text()) {
    out += '"';
    for (const char c : *text) {
      if (c == '"' || c == '\\') out += '\\';
      append_character(out, c, shown);
    }
    out += '"';
  } else if (const std::string* spelling = value.spelling();
             spelling && (spelled || !value.number())) {
    append_name(out, *spelling, shown);
  } else if (const auto integer = value.integer()) {
    out += std::to_string(*integer);
  } else if (const auto real = value.number()) {
    const std::string digits = print_number(*real);
    out += digits.find_first_of(".e") == std::string::npos ? digits + ".0" : digits;
  } else if (value.symbol()) {
    append_name(out, value.symbol()->name, shown);
  } else if (value.keyword()) {
    out += ':';
    append_name(out, value.keyword()->name, shown);
  } else if (value.object()) {
    out += "<object>";
  } else if (value.items().empty()) {
    out += value ? "t" : "nil";
  } else {
    char before = '(';
    for (const Value& item : value.items()) {
      if (out.size() > limit) return;
      out += std::exchange(before, ' ');
      print_to(out, item, limit, shown, spelled);
    }
    out += ')';
  }
}

bool all_digits(std::string_view text) { return std::ranges::all_of(text, is_digit); }

// Whether the printer gives back the token of an integer, which `std::to_string` prints without
// a sign of its own, a leading zero or a negative zero.
bool prints_as_integer(std::string_view token) {
  if (token.starts_with('+') || token == "-0") return false;
  if (token.starts_with('-')) token.remove_prefix(1);
  return token.size() == 1 || token.front() != '0';
}

// Whether the printer surely gives back the token of a real, seen in the token alone. A decimal of
// at most 15 significant digits is the only one of so few digits that its double holds, so the
// shortest form of that double has its digits; written without an exponent, it is also the form
// that the printer chooses, as it is shorter than the one with an exponent, for an integral value
// below 100000 and for any other from 0.001 up. False says only that printing must decide, as for
// 1e3, 1.10 or -0.0.
bool surely_prints_as_real(std::string_view token) {
  constexpr std::size_t digits_held = 15;
  const bool negative = token.starts_with('-');
  if (negative) token.remove_prefix(1);
  const std::size_t point = token.find('.');
  if (point == std::string_view::npos) return false;
  const std::string_view whole = token.substr(0, point);
  const std::string_view fraction = token.substr(point + 1);
  if (whole.empty() || fraction.empty() || !all_digits(whole) || !all_digits(fraction))
    return false;
  if (whole.size() > 1 && whole.front() == '0') return false;
  if (fraction == "0") return whole.size() <= 5 && (whole != "0" || !negative);
  if (fraction.back() == '0') return false;
  if (whole != "0") return whole.size() + fraction.size() <= digits_held;
  const std::size_t zeros = fraction.find_first_not_of('0');
  return zeros <= 2 && fraction.size() - zeros <= digits_held;
}

// A number keeps its text where the printer would not give it back, as for 1.10 or -0.0, so that
// one that nobody changed is written as it was read.
Value as_spelled(std::string_view token, const Value& number, bool exact) {
  std::string plain;
  print_to(plain, number, std::string::npos, false);
  return exact && plain == token ? number : Value::spelled(std::string(token), number, exact);
}

}  // namespace

std::optional<Value> Reader::read(int depth) {
  kept_depth_ = depth;
  try {
    if (!skip_blanks()) return std::nullopt;
    datum_line_ = line_number_;
    spelling_ = peek_token();
    return read_whole_datum();
  } catch (const std::bad_alloc&) {
    // As after an error, so that the rest of the line is not taken for the next input.
    column_ = line_.size();
    throw;
  }
}

std::optional<Value> Reader::read_argument() {
  if (!skip_blanks_on_line()) return std::nullopt;
  const char first = line_[column_];
  if (first != ':' && first != '"' && !looks_like_number(peek_token())) return std::nullopt;
  return read_whole_datum();
}

Value Reader::read_whole_datum() {
  dropped_.reset();
  Value datum = read_datum(0);
  if (dropped_) {
    column_ = line_.size();
    throw Dropped(*std::exchange(dropped_, {}));
  }
  return datum;
}

std::string Reader::location() const { return source_ + ":" + std::to_string(datum_line_); }

bool Reader::next_line(bool within) {
  if (within && continues) continues();
  column_ = 0;
  line_.clear();
  // What asks for the input is shown first, as the stream itself would see to.
  if (input_.tie()) input_.tie()->flush();
  std::streambuf& input = *input_.rdbuf();
  int c = input.sbumpc();
  if (c == std::char_traits<char>::eof()) return false;
  try {
    for (; c != std::char_traits<char>::eof() && c != '\n'; c = input.sbumpc()) {
      if (line_.size() == longest_line) {
        ++line_number_;
        fail(line_number_, "the line is longer than " + std::to_string(longest_line >> 20U) +
                               " MiB, and the input stops here");
      }
      line_ += static_cast<char>(c);
    }
  } catch (const std::bad_alloc&) {
    // The line that did not fit is dropped whole, not read on from where the memory ran out.
    std::string().swap(line_);
    ++line_number_;
    while (c != std::char_traits<char>::eof() && c != '\n') c = input.sbumpc();
    throw;
  }
  if (source_text != nullptr) {
    line_offset_ = source_text->whole.size();
    source_text->whole.append(line_).append("\n");
  }
  constexpr std::string_view byte_order_mark = "\xEF\xBB\xBF";
  if (++line_number_ == 1 && line_.starts_with(byte_order_mark)) column_ = byte_order_mark.size();
  return true;
}

bool Reader::skip_blanks_on_line() {
  while (column_ < line_.size() && is_blank(line_[column_])) ++column_;
  return column_ < line_.size() && line_[column_] != ';';
}

bool Reader::skip_blanks(bool within) {
  while (!skip_blanks_on_line()) {
    if (!next_line(within)) return false;
  }
  return true;
}

Value Reader::read_datum(int depth) {
  switch (line_[column_]) {
    case '(': return read_list(depth + 1);
    case ')': fail(line_number_, "this \")\" closes nothing");
    case '"': return read_string();
    default: return read_atom();
  }
}

Value Reader::read_list(int depth) {
  const int line = line_number_;
  if (depth > deepest_list)
    fail(line, "lists are nested more than " + std::to_string(deepest_list) + " deep");
  ++column_;
  // A list that is left out holds nothing, so that reading it takes no memory.
  const bool kept = depth <= kept_depth_;
  List items;
  if (kept) items.reserve(3);
  while (skip_blanks(true)) {
    if (line_[column_] == ')') {
      ++column_;
      if (!kept) return {};
      items.shrink_to_fit();
      return {std::move(items), line};
    }
    const bool left_out = !kept || (depth == kept_depth_ && line_[column_] == '(');
    if (depth == 1 && source_text != nullptr && !left_out) {
      items.push_back(read_element(depth));
      continue;
    }
    Value item = read_datum(depth);
    if (!left_out) items.push_back(std::move(item));
  }
  fail(line, "the input ends before this \"(\" is closed");
}

Value Reader::read_element(int depth) {
  const std::size_t begins = line_offset_ + column_;
  Value element = read_datum(depth);
  source_text->elements.emplace_back(begins, line_offset_ + column_ - begins);
  return element;
}

Value Reader::read_string() {
  const int line = line_number_;
  std::string text;
  for (++column_;; text += '\n') {
    while (column_ < line_.size()) {
      const char c = line_[column_++];
      if (c == '"') return text;
      if (c != '\\') {
        text += c;
      } else if (column_ < line_.size()) {
        text += line_[column_++];
      }
    }
    if (!next_line(true)) fail(line, "the input ends before this string is closed");
  }
}

std::string_view Reader::peek_token() const {
  std::size_t end = column_;
  while (end < line_.size() && !ends_token(line_[end])) ++end;
  return std::string_view(line_).substr(column_, end - column_);
}

Value Reader::read_atom() {
  const std::string_view token = peek_token();
  column_ += token.size();
  // An underflow is reported rather than read as zero, which would hide a mistyped exponent.
  std::errc real_error{};
  if (looks_like_number(token)) {
    // Most tokens show that they print as they stand, and only the others are printed to see.
    if (const auto integer = parse<std::int64_t>(token, real_error)) {
      if (prints_as_integer(token)) return *integer;
      return Value::spelled(std::string(token), *integer, true);
    }
    // An integer beyond 64 bits is held as the nearest real, which is not that integer.
    const bool whole = token.find_first_of(".eE") == std::string_view::npos;
    if (const auto real = parse<double>(token, real_error)) {
      if (!whole && surely_prints_as_real(token)) return *real;
      return as_spelled(token, *real, !whole);
    }
  }
  if (std::ranges::any_of(token, is_forbidden) || token == ":") {
    fail(line_number_, "expected a list, string, number, keyword or symbol, not " +
                           print_brief(Symbol{std::string(token)}));
  }
  if (looks_like_number(token)) {
    if (source_text != nullptr) return Value::spelled(std::string(token), {}, false);
    if (!dropped_) {
      dropped_ = source_ + ":" + std::to_string(line_number_) + ": " +
                 print_brief(Symbol{std::string(token)}) +
                 (real_error == std::errc::result_out_of_range ? " is out of the range of numbers"
                                                               : " is not a number");
    }
    return {};
  }

  if (token.starts_with(':')) return Keyword{lower_case(token.substr(1))};
  std::string name = lower_case(token);
  if (name == "t" || name == "nil") return name == "t";
  return Symbol{std::move(name)};
}

void Reader::fail(int line, const std::string& what) {
  column_ = line_.size();
  throw Error(source_ + ":" + std::to_string(line) + ": " + what);
}

std::optional<Value> read_only_datum(std::string text, const std::string& source) {
  std::istringstream input(std::move(text));
  return read_only_datum(input, source);
}

std::optional<Value> read_only_datum(std::istream& input, const std::string& source, int depth,
                                     SourceText* source_text) {
  Reader reader(input, source);
  reader.source_text = source_text;
  std::optional<Value> datum = reader.read(depth);
  if (datum && reader.read(0))
    throw Error(reader.location() + ": only one form is expected in this file");
  return datum;
}

std::string print(const Value& value) {
  std::string out;
  print_to(out, value, std::string::npos, false);
  return out;
}

std::string print_plain(const Value& value) {
  std::string out;
  print_to(out, value, std::string::npos, false, false);
  return out;
}

std::string print_number(double number) {
  std::array<char, 32> digits{};
  // Adding zero turns a negative zero into a plain one.
  char* end = std::to_chars(digits.data(), digits.data() + digits.size(), number + 0.0).ptr;
  return {digits.data(), end};
}

std::string print_vector(Vec3 vector) {
  return "(" + print_number(vector.x) + " " + print_number(vector.y) + " " +
         print_number(vector.z) + ")";
}

std::string print_brief(const Value& value) {
  constexpr std::size_t longest = 120;
  std::string out;
  print_to(out, value, longest, true);
  if (out.size() <= longest) return out;
  // Not in the middle of a UTF-8 sequence.
  std::size_t cut = longest;
  while (cut > 0 && (static_cast<unsigned char>(out[cut]) & 0xC0U) == 0x80U) --cut;
  return out.substr(0, cut) + " ...";
}

std::string escape_controls(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  for (const char c : text) append_character(out, c, c != '\n');
  return out;
}

std::string lower_case(std::string_view text) {
  std::string folded(text);
  for (char& c : folded) {
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  }
  return folded;
}

}  // namespace standin
