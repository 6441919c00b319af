#pragma once

#include "addon/module.h"

namespace catalog {

// Creates workplanes at the reference systems of parts.
void register_kx_pnull_ae_ksyst_dialog(Module& module);
// Sets a part's reference system from a workplane that already exists.
void register_kx_pnull_dialog(Module& module);
// Sets it from a temporary workplane, which the user positions.
void register_kx_pnull_dir_dialog(Module& module);

}  // namespace catalog
