// A module file of another revision of the boundary than the host's, or of none, which the host's
// loader must refuse before it calls anything of it.
#include <cstdint>
#include <cstdlib>

#include "host/revision.h"

namespace catalog {
struct Module;
}

extern "C" const std::uint8_t catalog_constant_data[] = {0};
extern "C" const std::int32_t catalog_constant_data_length = sizeof catalog_constant_data;
#ifdef WITH_REVISION
extern "C" const std::int32_t catalog_boundary_revision = catalog::boundary_revision + 1;
#endif

// A call of the entry ends the test program at once.
extern "C" void catalog_initialize(const std::uint8_t* /*data*/, std::int32_t /*length*/,
                                   catalog::Module* /*module*/) {
  std::abort();
}
