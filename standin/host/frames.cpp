/*
 * Cleans rounding noise out of frames, compares them and builds rotations about an axis. A frame
 * passed to tidy is snapped to short decimals first, and its directions are normalised and squared
 * up just when the snapped ones are not already orthonormal.
 */
#include "standin/host/frames.h"

namespace standin {
namespace {

constexpr double noise = 1e-10;
// Directions are often typed with a few digits only.
constexpr double most_skew = 1e-3;

double snap(double x) {
  // From here on neighbouring doubles lie more than 1e-7 apart, far above the noise to be removed.
  if (std::abs(x) > 1e9) return x;
  const double round = std::round(x * 1e6) / 1e6;
  // 0.49999999999 becomes 0.5, while 0.1234567 is no such near miss and stays. Adding zero turns a
  // negative zero into a plain one.
  return std::abs(x - round) < noise ? round + 0.0 : x;
}

Vec3 snap(Vec3 a) { return {snap(a.x), snap(a.y), snap(a.z)}; }

bool is_orthonormal(Vec3 u, Vec3 v) {
  // Wider than the noise, as snapping may move each component by nearly that much.
  constexpr double tolerance = 10 * noise;
  return std::abs(dot(u, u) - 1) < tolerance && std::abs(dot(v, v) - 1) < tolerance &&
         std::abs(dot(u, v)) < tolerance;
}

}  // namespace

std::optional<Vec3> unit(Vec3 vector) {
  const double size = length(vector);
  // Refuses infinite, NaN and subnormal lengths as well as zero.
  if (!std::isnormal(size)) return std::nullopt;
  return Vec3{vector.x / size, vector.y / size, vector.z / size};
}

Frame tidy(const Frame& frame) {
  const Vec3 origin = frame.origin;
  if (!std::isfinite(origin.x) || !std::isfinite(origin.y) || !std::isfinite(origin.z)) {
    throw Error("the position is not finite");
  }
  const Frame snapped{snap(origin), snap(frame.u), snap(frame.v)};
  // Returning here avoids another division, which could change the last digits of a frame that is
  // already tidy.
  if (is_orthonormal(snapped.u, snapped.v)) return snapped;

  const std::optional<Vec3> u = unit(frame.u);
  const std::optional<Vec3> v = unit(frame.v);
  if (!u || !v) throw Error("a direction is zero");
  if (std::abs(dot(*u, *v)) > most_skew)
    throw Error("the directions u and v are not perpendicular");
  // u keeps its direction and v loses its part along u: with u = (1, 0, 0), a v of about (0.0005,
  // 1, 0) becomes (0, 1, 0).
  const Vec3 upright = *v - dot(*u, *v) * *u;
  return {snapped.origin, snap(*u), snap(1 / length(upright) * upright)};
}

bool coincide(const Frame& a, const Frame& b) {
  return length(a.origin - b.origin) < 1e-7 && length(a.u - b.u) < 1e-8 && length(a.v - b.v) < 1e-8;
}

Frame rotation(const Axis& axis, double radians) {
  const std::optional<Vec3> along = unit(axis.direction);
  if (!along) throw Error("the axis has no direction");
  const Vec3 k = *along;
  const double cos = std::cos(radians);
  const double sin = std::sin(radians);
  const auto turn = [&](Vec3 a) { return cos * a + sin * cross(k, a) + (1 - cos) * dot(k, a) * k; };
  // The origin is chosen so that points on the axis stay put. Half a turn about z through (1, 0,
  // 0) takes that point to (-1, 0, 0), so the origin is (2, 0, 0).
  return {axis.point - turn(axis.point), turn({1, 0, 0}), turn({0, 1, 0})};
}

}  // namespace standin
