#pragma once

#include <concepts>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "host/geometry.h"
#include "host/object.h"

namespace catalog {

struct Symbol {
  std::string name;  // "package::name", or the name alone

  bool operator==(const Symbol&) const = default;
};

struct Keyword {
  std::string name;  // without the colon

  bool operator==(const Keyword&) const = default;
};

class Value;
using List = std::vector<Value>;

// A datum of the host's Lisp. NIL is false, the empty list and the absent value alike. Lists are
// immutable and shared, so a copy is cheap.
class Value {
 public:
  Value() = default;
  // A template, so that a pointer does not turn into a flag.
  template <std::same_as<bool> Flag>
  Value(Flag flag) : data_(flag ? Data(True{}) : Data()) {}
  Value(int number) : data_(std::int64_t{number}) {}
  Value(std::int64_t number) : data_(number) {}
  Value(double number) : data_(number) {}
  Value(std::string text) : data_(std::move(text)) {}
  Value(const char* text) : data_(std::string(text)) {}
  Value(Symbol symbol) : data_(std::move(symbol)) {}
  Value(Keyword keyword) : data_(std::move(keyword)) {}
  Value(Object object) : data_(object) {}
  // `line` is where the list was read, for error messages.
  Value(List items, int line = 0);
  Value(Vec3 point);
  Value(const Axis& axis);
  Value(const std::vector<Object>& objects);
  template <class T>
  Value(const std::optional<T>& value) : Value(value ? Value(*value) : Value()) {}
  // A number with the text that it was read with, so that one that nobody changed is written back
  // as it stood, where the plain number would print otherwise, as 1.10, +5 or -0.0 do. `number` is
  // what it is to the module, an integer or a real, and `exact` says whether it is that number:
  // 1.10 is 1.1, but an integer beyond 64 bits, such as 18446744073709551615, is only near the
  // real that it is held as. `number` is NIL for one that no real holds, such as 1e400, which is
  // then its text alone: neither `integer()` nor `number()` gives it. A host need not make any: one
  // that gives plain numbers works as ever. One whose records hold numbers that an integer or real
  // here cannot give as they are may give them so, and gets them back so in each record that the
  // module changes or passes on, since the module keeps every value that it does not change.
  static Value spelled(std::string text, const Value& number, bool exact);

  // False for NIL alone.
  explicit operator bool() const { return !std::holds_alternative<std::monostate>(data_); }
  // Lists are equal element by element; numbers only when of one type, so 1 is not 1.0, and by
  // their value whatever their spelling, so 1.10 is 1.1 and a change that gives a field the number
  // that it holds changes nothing. A number that is not held exactly is equal only to one of the
  // same spelling, so that two integers beyond 64 bits near one real are not taken for each other.
  bool operator==(const Value& other) const;

  // Each of these is empty when the value is of another type.
  const std::string* text() const { return std::get_if<std::string>(&data_); }
  const Symbol* symbol() const { return std::get_if<Symbol>(&data_); }
  const Keyword* keyword() const { return std::get_if<Keyword>(&data_); }
  std::optional<std::int64_t> integer() const;  // not of a real such as 2.0
  std::optional<double> number() const;         // of an integer or a real
  std::optional<Object> object() const;
  std::optional<Vec3> point() const;  // of a list of three numbers
  std::optional<Axis> axis() const;   // of a list of two points
  std::string text_or_empty() const { return text() ? *text() : std::string(); }
  // The text of a number made by `spelled`, which is how it is printed; null for any other value.
  const std::string* spelling() const;
  // The elements of a list; empty for anything else.
  const List& items() const;

  // T itself, not any value but NIL.
  bool is_true() const { return std::holds_alternative<True>(data_); }
  // NIL or a list.
  bool is_list() const { return !*this || !items().empty(); }
  bool is_symbol(std::string_view name) const { return symbol() && symbol()->name == name; }
  bool is_keyword(std::string_view name) const { return keyword() && keyword()->name == name; }

  // The element of a list, NIL beyond its end.
  const Value& at(std::size_t index) const;
  // The value under a keyword of a property list, NIL when it has none.
  const Value& property(std::string_view key) const;
  // The object that this is, or those that a list holds directly.
  std::vector<Object> objects() const;
  // Where the list was read; 0 when it was not, or this is no list.
  int line() const;

 private:
  struct True {
    bool operator==(const True&) const = default;
  };
  struct Elements;
  struct Spelled;
  using Data =
      std::variant<std::monostate, True, std::int64_t, double, std::string, Symbol, Keyword, Object,
                   std::shared_ptr<const Elements>, std::shared_ptr<const Spelled>>;

  // The integer or real of a number that is that number, spelled or not; this value's own data
  // otherwise.
  const Data& plain() const;

  Data data_;
};

}  // namespace catalog
