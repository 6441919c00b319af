#pragma once

#include "dialog/definition.h"
#include "host/dialog_framework.h"
#include "host/panels.h"

namespace catalog {

// What the host keeps of a dialog from its registration on.
DialogUiData dialog_ui_data(Module& module, const Definition& dialog);

// The panel, with the titles as they read now.
PanelLayout panel_layout(Module& module, const Definition& dialog);

}  // namespace catalog
