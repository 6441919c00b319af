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

Value::Value(List items, int line) {
  if (!items.empty()) data_ = std::make_shared<const Elements>(Elements{std::move(items), line});
}

Value::Value(Vec3 point) : Value(List{point.x, point.y, point.z}) {}

Value::Value(const Axis& axis) : Value(List{axis.point, axis.direction}) {}

Value::Value(const std::vector<Object>& objects) : Value(List(objects.begin(), objects.end())) {}

bool Value::operator==(const Value& other) const {
  return items().empty() ? data_ == other.data_ : items() == other.items();
}

std::optional<std::int64_t> Value::integer() const {
  if (const auto* integer = std::get_if<std::int64_t>(&data_)) return *integer;
  return std::nullopt;
}

std::optional<double> Value::number() const {
  if (const auto* real = std::get_if<double>(&data_)) return *real;
  if (const auto whole = integer()) return static_cast<double>(*whole);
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
