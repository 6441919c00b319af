#pragma once

#include "addon/module.h"

namespace catalog {

// The classic menu, with its button in the host's task menu.
void kx_catalog_add_to_menu(Module& module);
void kx_catalog_add_ribbon_buttons(Module& module);

// The menu's button for storing a dynamic part.
void kx_catalog_enable_dyn_para_commands(Module& module);
void kx_catalog_disable_dyn_para_commands(Module& module);
// Whether one of the host's two dynamic-modelling modules is running.
bool dynamic_modelling_is_active(Module& module);

}  // namespace catalog
