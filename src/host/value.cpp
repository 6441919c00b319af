/*
 * Stores a Lisp datum in one variant and reads it back by type. Lists and spelled numbers sit
 * behind shared pointers to const data, so a copy shares them. The readers build on items() and
 * at(), which give an empty list and NIL where nothing fits, so nested shapes can be probed
 * without checks. Comparison and integer() go through plain(), which looks past an exact spelling.
 */
#include "host/value.h"

namespace catalog {
namespace {

const Value nil;
const List no_items;

}  // namespace

struct Value::Elements {
  List items;
  int line;
};

// Beside the number, so that a value that is no such number takes no room for it.
struct Value::Spelled {
  std::string text;
  Data number;
  bool exact;
};

Value::Value(List items, int line) {
  // An empty list stays NIL and drops its line, so stored Elements hold at least one item;
  // is_list() and operator== rely on that.
  if (!items.empty()) data_ = std::make_shared<const Elements>(Elements{std::move(items), line});
}

Value::Value(Vec3 point) : Value(List{point.x, point.y, point.z}) {}

Value::Value(const Axis& axis) : Value(List{axis.point, axis.direction}) {}

Value::Value(const std::vector<Object>& objects) : Value(List(objects.begin(), objects.end())) {}

Value Value::spelled(std::string text, const Value& number, bool exact) {
  Data held;
  // integer() is asked first because number() also answers for integers and would turn 5 into 5.0.
  if (const auto whole = number.integer()) {
    held = *whole;
  } else if (const auto real = number.number()) {
    held = *real;
  }
  const bool is_number = !std::holds_alternative<std::monostate>(held);
  Value value;
  // Without a number `exact` is forced to false; otherwise plain() would return an empty datum and
  // the value would equal NIL.
  value.data_ = std::make_shared<const Spelled>(Spelled{std::move(text), held, exact && is_number});
  return value;
}

const Value::Data& Value::plain() const {
  const auto* spelled = std::get_if<std::shared_ptr<const Spelled>>(&data_);
  return spelled && (*spelled)->exact ? (*spelled)->number : data_;
}

const std::string* Value::spelling() const {
  const auto* spelled = std::get_if<std::shared_ptr<const Spelled>>(&data_);
  return spelled ? &(*spelled)->text : nullptr;
}

bool Value::operator==(const Value& other) const {
  // Lists are settled here by their elements, since the variant would compare their shared
  // pointers by address.
  if (!items().empty()) return items() == other.items();
  const Data& own = plain();
  const Data& others = other.plain();
  const auto* inexact = std::get_if<std::shared_ptr<const Spelled>>(&own);
  const auto* other_inexact = std::get_if<std::shared_ptr<const Spelled>>(&others);
  // A Spelled that is left after plain() is inexact. 18446744073709551615 and 18446744073709551616
  // are both held as the real 2^64, but their texts differ, so they are unequal.
  if (inexact || other_inexact)
    return inexact && other_inexact && (*inexact)->text == (*other_inexact)->text;
  return own == others;
}

// Each looks at a plain number first, as most are.
std::optional<std::int64_t> Value::integer() const {
  if (const auto* integer = std::get_if<std::int64_t>(&data_)) return *integer;
  if (const auto* integer = std::get_if<std::int64_t>(&plain())) return *integer;
  return std::nullopt;
}

std::optional<double> Value::number() const {
  if (const auto* real = std::get_if<double>(&data_)) return *real;
  if (const auto* whole = std::get_if<std::int64_t>(&data_)) return static_cast<double>(*whole);
  // An integer beyond 64 bits is near its real.
  const auto* spelled = std::get_if<std::shared_ptr<const Spelled>>(&data_);
  if (!spelled) return std::nullopt;
  // Read whatever `exact` says, so an inexact number still gives its near real, while integer()
  // gives nothing for it.
  const Data& data = (*spelled)->number;
  if (const auto* real = std::get_if<double>(&data)) return *real;
  if (const auto* whole = std::get_if<std::int64_t>(&data)) return static_cast<double>(*whole);
  return std::nullopt;
}

std::optional<Object> Value::object() const {
  if (const auto* object = std::get_if<Object>(&data_)) return *object;
  return std::nullopt;
}

std::optional<Vec3> Value::point() const {
  const auto x = at(0).number();
  const auto y = at(1).number();
  const auto z = at(2).number();
  // at() gives NIL past the end, so a short list already fails on a coordinate; the size test
  // rejects longer ones.
  if (items().size() != 3 || !x || !y || !z) return std::nullopt;
  return Vec3{*x, *y, *z};
}

std::optional<Axis> Value::axis() const {
  const auto through = at(0).point();
  const auto along = at(1).point();
  if (items().size() != 2 || !through || !along) return std::nullopt;
  return Axis{*through, *along};
}

const List& Value::items() const {
  const auto* elements = std::get_if<std::shared_ptr<const Elements>>(&data_);
  return elements ? (*elements)->items : no_items;
}

const Value& Value::at(std::size_t index) const {
  return index < items().size() ? items()[index] : nil;
}

const Value& Value::property(std::string_view key) const {
  // Steps over pairs, so a keyword standing as a value is not taken for a key: in (:a :b :b 2) the
  // key b gives 2. The first match wins, and a last key without a value gives NIL.
  for (std::size_t i = 0; i < items().size(); i += 2) {
    if (at(i).is_keyword(key)) return at(i + 1);
  }
  return nil;
}

std::vector<Object> Value::objects() const {
  if (const auto single = object()) return {*single};
  std::vector<Object> found;
  for (const Value& item : items()) {
    if (const auto held = item.object()) found.push_back(*held);
  }
  return found;
}

int Value::line() const {
  const auto* elements = std::get_if<std::shared_ptr<const Elements>>(&data_);
  return elements ? (*elements)->line : 0;
}

}  // namespace catalog
