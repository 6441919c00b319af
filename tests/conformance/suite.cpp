#include <cmath>
#include <sstream>

#include "suite.h"

namespace catalog::conformance {

HostCase::HostCase() : face_path(host->make_model()) {}

Object HostCase::object(const std::string& path) {
  const std::optional<Object> found = inquiries.vn_pathname_to_obj(path);
  if (!found) ADD_FAILURE() << "vn_pathname_to_obj must find " << path << " of the test model";
  return found.value_or(Object{});
}

std::string HostCase::where(const Frame& frame) {
  std::ostringstream out;
  for (const Vec3& vector : {frame.origin, frame.u, frame.v}) {
    for (const double coordinate : {vector.x, vector.y, vector.z}) {
      const double rounded = std::round(coordinate * 1e6) / 1e6;
      out << (rounded == 0 ? 0.0 : rounded) << ' ';
    }
  }
  return out.str();
}

}  // namespace catalog::conformance

namespace catalog {

void PrintTo(const Object& object, std::ostream* out) { *out << conformance::describe(object); }
void PrintTo(const Value& value, std::ostream* out) { *out << conformance::describe(value); }

}  // namespace catalog
