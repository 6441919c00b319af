#pragma once

#include <compare>
#include <cstdint>
#include <string_view>

namespace catalog {

// A part, assembly, workplane, face or edge, as reached along one path from the root. A handle is
// never reused and survives renaming, a change of owner and a return to a checkpoint.
struct Object {
  std::uint64_t id = 0;

  auto operator<=>(const Object&) const = default;
};

// What an object is. As a set of bits it is a selection focus: what a selection accepts.
enum class Focus : unsigned {
  none = 0,
  part = 1U << 0U,
  assembly = 1U << 1U,
  workplane = 1U << 2U,
  wpset = 1U << 3U,
  plane = 1U << 4U,
  cylinder = 1U << 5U,
  cone = 1U << 6U,
  circle_3d = 1U << 7U,
  arc_3d = 1U << 8U,
  circle_2d = 1U << 9U,
  c_circle_2d = 1U << 10U,
  // A hole feature ("/asm/part:h1"): what `Inquiries::vn_inq_feature_components` takes. It is no
  // face, so no selection of faces takes it; its wall, cone and rims have their own types.
  feature = 1U << 11U,

  part_or_assembly = part | assembly,
  face = plane | cylinder | cone,
  circular_edge = circle_3d | arc_3d | circle_2d | c_circle_2d,
};

constexpr Focus operator|(Focus a, Focus b) {
  return static_cast<Focus>(static_cast<unsigned>(a) | static_cast<unsigned>(b));
}

// Whether a selection of that focus takes an object of that type.
constexpr bool accepts(Focus focus, Focus type) {
  return (static_cast<unsigned>(focus) & static_cast<unsigned>(type)) != 0;
}

// Whether the text can be an object's own name, that is one step of a path.
constexpr bool is_base_name(std::string_view name) {
  return !name.empty() && name != "." && name != ".." &&
         name.find_first_of("/:") == std::string_view::npos;
}

}  // namespace catalog
