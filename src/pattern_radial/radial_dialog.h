#pragma once

#include "addon/module.h"

namespace catalog {

// Seats a part and makes a circle of copies.
void register_kx_catalog_laden_radial_dialog(Module& module);

}  // namespace catalog
