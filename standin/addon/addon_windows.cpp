/*
 * Opens and closes viewports on the host's screen and records the icon window. The fault check
 * comes first, so a step that fails there has changed nothing.
 */
#include "standin/addon/addon_windows.h"

namespace standin {

void AddonWindows::show(const char* viewport, std::optional<Object> object) {
  host_.faults.check("show viewport");
  // The id is not used; the call is made for the lookup itself, ahead of any change.
  if (object) host_.model.node_id(*object);
  host_.screen.open_viewport(viewport);
  moved_aside_ = true;
}

void AddonWindows::hide(const char* viewport) {
  host_.faults.check("hide viewport");
  host_.screen.close_viewport(viewport);
}

// This one lies over the other windows and moves none.
void AddonWindows::kx_pnull_show_part_ae(Object /*part*/, Object workplane) {
  const bool before = moved_aside_;
  show("reference system", workplane);
  // show() has just set the flag, so its earlier value is put back.
  moved_aside_ = before;
}

void AddonWindows::kx_catalog_icon_erz_fenster(IconSize size, std::optional<Object> object) {
  host_.faults.check("open icon window");
  if (object) host_.model.node_id(*object);
  icon_ = size;
  moved_aside_ = true;
}

}  // namespace standin
