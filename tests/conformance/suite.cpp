#include <cmath>
#include <sstream>

#include "suite.h"

CATALOG_CONFORMANCE_FILE(suite)

// Every file of the suite (`CATALOG_CONFORMANCE_FILE`). A new file bears its mark and is named
// here; this project's build checks that every file in the folder is.
namespace catalog::conformance::suite_file {
extern const bool addon_test_cpp, framework_test_cpp, loop_test_cpp, model_test_cpp,
    nested_loop_test_cpp, runtime_test_cpp, shared_store_test_cpp, without_modules_test_cpp,
    probe_cpp, suite_main_cpp;
const bool* const every_file[] = {&addon_test_cpp,
                                  &framework_test_cpp,
                                  &loop_test_cpp,
                                  &model_test_cpp,
                                  &nested_loop_test_cpp,
                                  &runtime_test_cpp,
                                  &shared_store_test_cpp,
                                  &without_modules_test_cpp,
                                  &probe_cpp,
                                  &suite_main_cpp,
                                  &suite_cpp};
}  // namespace catalog::conformance::suite_file

namespace catalog::conformance {

HostCase::HostCase() : face_path(host->make_model()) {
  // Every check reads every mark, so that the list stays in the link, also where the linker drops
  // what nothing uses.
  for (const bool* file : suite_file::every_file)
    static_cast<void>(*static_cast<const volatile bool*>(file));
}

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
