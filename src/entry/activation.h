#pragma once

#include "addon/module.h"

namespace catalog {

// Brings the loaded module into working order. A step that fails ends it.
Value kx_catalog_init(Module& module);

// Registers the fifteen dialogs and the three load procedures.
void kx_catalog_define_dialogs(Module& module);

}  // namespace catalog
