#pragma once

#include <numbers>
#include <optional>

#include "standin/host/common.h"

namespace standin {

// Empty for the zero vector.
std::optional<Vec3> unit(Vec3 vector);

// The frame with unit axes, without the noise of rounding. Applying it again changes nothing, so a
// saved model reads back exactly. Fails for a zero, skew or infinite one.
Frame tidy(const Frame& frame);
bool coincide(const Frame& a, const Frame& b);

// The right-handed turn about the axis, to be applied from the left.
Frame rotation(const Axis& axis, double radians);
constexpr double radians(double degrees) { return degrees * std::numbers::pi / 180; }

}  // namespace standin
