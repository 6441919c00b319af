#pragma once

#include "addon/module.h"

namespace catalog {

// Seats a part and makes a row of copies.
void register_kx_catalog_laden_linear_dialog(Module& module);

}  // namespace catalog
