#pragma once

#include "addon/module.h"

namespace catalog {

// Sets the standard, the material warning and the representation.
void register_kx_catalog_vorgaben(Module& module);
// Switches to the catalogue administration.
void register_kx_catalog_adm(Module& module);
// Runs the administration window.
void register_kx_catalog_verwaltung_dialog(Module& module);
// Adds the last part to the favourites.
void register_kx_catalog_add_favorite(Module& module);
// Removes a favourite.
void register_kx_catalog_remove_favorite(Module& module);

}  // namespace catalog
