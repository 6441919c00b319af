#pragma once

#include <optional>
#include <string>
#include <type_traits>
#include <vector>

#include "dialog/variable.h"
#include "host/error.h"
#include "host/graphics.h"

namespace catalog {

// What one run knows about a variable.
struct Slot {
  explicit Slot(const Variable& of) : variable(of), enabled(of.starts_enabled) {}

  const Variable& variable;
  Value value;
  bool enabled;
  // Why it is disabled, where the dialog knows and the row's title would not tell: said with the
  // refusal of an input to it.
  std::string disabled_because;
  bool optional = false;
  bool visible = true;

  bool indicator_on = false;
  Value previous;  // comes back when the indicator is switched on again

  // Carried from one run of the positioning tool to the next.
  Value initial_state;
  Value variable_list;
  Value dynamo_variable_list;

  std::optional<Feedback> feedback;  // of a measurement
};

// A face and the point where it was picked.
struct FacePick {
  Object face;
  Vec3 position;
};

// A dialog's typed view of one of its variables. Setting it shows nothing and runs nothing.
template <class T>
class Cell {
 public:
  Cell(Slot& slot) : slot_(slot) {}
  Cell(const Cell&) = delete;
  Cell& operator=(const Cell&) = delete;

  operator Slot&() const { return slot_; }
  // Whether it holds a value; for a switch, whether it is on.
  explicit operator bool() const { return static_cast<bool>(slot_.value); }

  void set(const std::optional<T>& value) { slot_.value = value; }
  void clear() { slot_.value = {}; }

  T operator*() const {
    const std::optional<T> value = get();
    if (!value) throw Error(":" + slot_.variable.name + " has no value");
    return *value;
  }

  std::optional<T> get() const {
    const Value& value = slot_.value;
    if constexpr (std::is_same_v<T, bool>) {
      return static_cast<bool>(value);
    } else if constexpr (std::is_same_v<T, Value>) {
      return std::optional<Value>(std::in_place, value);
    } else if constexpr (std::is_same_v<T, std::vector<Object>>) {
      return value.objects();
    } else if constexpr (std::is_same_v<T, Object>) {
      return value.object();
    } else if constexpr (std::is_same_v<T, double>) {
      return value.number();
    } else if constexpr (std::is_same_v<T, std::int64_t>) {
      return value.integer();
    } else if constexpr (std::is_same_v<T, Vec3>) {
      return value.point();
    } else if constexpr (std::is_same_v<T, Axis>) {
      return value.axis();
    } else if constexpr (std::is_same_v<T, std::string>) {
      return value.text() ? std::optional(*value.text()) : std::nullopt;
    } else {
      static_assert(std::is_same_v<T, FacePick>);
      const auto face = value.at(0).object();
      const auto position = value.at(1).point();
      return face && position ? std::optional(FacePick{*face, *position}) : std::nullopt;
    }
  }

 private:
  Slot& slot_;
};

}  // namespace catalog
