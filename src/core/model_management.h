#pragma once

#include "addon/module.h"

// "qde" is the model-management system and "jvxe" the workgroup integration.
namespace catalog {

// Has each system's macro file loaded when its client module is activated.
void subscribe_macro_loaders(Module& module);
void kx_catalog_load_qde_macros(Module& module);
void kx_catalog_load_jvxe_macros(Module& module);

// Coupling ("Kopplung"): false when the system is required and its module is not running.
bool kx_catalog_activate_qde_kopp(Module& module);
bool kx_catalog_activate_jvxe_kopp(Module& module);
// Solution ("Loesung"): whether the system is in use.
bool kx_catalog_get_qde_loesung(Module& module);
bool kx_catalog_get_jvxe_loesung(Module& module);

// Whether work with the catalogue may go on. Shows every reason why not, not just the first.
bool kx_catalog_get_qd_or_qj_state(Module& module);
// Cancels the running dialog when it may not.
void cancel_unless_coupled(Module& module);

bool uses_outside_part_source(const Module& module);

}  // namespace catalog
