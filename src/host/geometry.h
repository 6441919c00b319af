#pragma once

#include <cmath>

namespace catalog {

// A point or a direction; lengths are in mm.
struct Vec3 {
  double x = 0;
  double y = 0;
  double z = 0;

  bool operator==(const Vec3&) const = default;
};

inline Vec3 operator+(Vec3 a, Vec3 b) { return {a.x + b.x, a.y + b.y, a.z + b.z}; }
inline Vec3 operator-(Vec3 a, Vec3 b) { return {a.x - b.x, a.y - b.y, a.z - b.z}; }
inline Vec3 operator-(Vec3 a) { return {-a.x, -a.y, -a.z}; }
inline Vec3 operator*(double k, Vec3 a) { return {k * a.x, k * a.y, k * a.z}; }
inline double dot(Vec3 a, Vec3 b) { return a.x * b.x + a.y * b.y + a.z * b.z; }
inline double length(Vec3 a) { return std::hypot(a.x, a.y, a.z); }
inline Vec3 cross(Vec3 a, Vec3 b) {
  return {a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x};
}

struct Axis {
  Vec3 point;
  Vec3 direction;
};

// The axes of a frame by the numbers that the add-on gives them.
enum class FrameAxis { u = 1, v = 2, w = 3 };

// A right-handed rigid frame; u and v are perpendicular unit vectors.
struct Frame {
  Vec3 origin;
  Vec3 u{1, 0, 0};
  Vec3 v{0, 1, 0};

  Vec3 w() const { return cross(u, v); }
  Vec3 axis(FrameAxis which) const {
    return which == FrameAxis::u ? u : which == FrameAxis::v ? v : w();
  }

  // From this frame's coordinates into those in which the frame itself is given.
  Vec3 direction(Vec3 local) const { return local.x * u + local.y * v + local.z * w(); }
  Vec3 point(Vec3 local) const { return origin + direction(local); }

  // The inverse motion: `*this * inverse()` is the identity.
  Frame inverse() const {
    const Vec3 n = w();
    return {
        -Vec3{dot(origin, u), dot(origin, v), dot(origin, n)}, {u.x, v.x, n.x}, {u.y, v.y, n.y}};
  }

  bool operator==(const Frame&) const = default;
};

// The frame `inner`, given in the coordinates of `outer`, in those in which `outer` is given.
inline Frame operator*(const Frame& outer, const Frame& inner) {
  return {outer.point(inner.origin), outer.direction(inner.u), outer.direction(inner.v)};
}

}  // namespace catalog
