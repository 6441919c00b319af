#pragma once

#include "addon/module.h"

namespace catalog {

// Replaces placed parts by one from the catalogue.
void register_kx_catpos_part_ersetzen_ex(Module& module);

}  // namespace catalog
