#pragma once

#include "addon/module.h"

namespace catalog {

// Seats a part and its copies on edges, cones, hole patterns or points.
void register_kx_catalog_laden_dialog(Module& module);

}  // namespace catalog
