#pragma once

#include "addon/module.h"

namespace catalog {

// Stores a workplane's profile as an extrusion.
void register_kx_catalog_save_wp_extrude_dialog(Module& module);
// Stores a part or assembly.
void register_kx_catalog_save_dialog(Module& module);
// Stores a part with its dynamic relations.
void register_kx_catalog_save_dyn_dialog(Module& module);

}  // namespace catalog
