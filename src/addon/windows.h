#pragma once

#include <optional>
#include <string>

#include "addon/library.h"
#include "host/interface.h"
#include "host/value.h"

namespace catalog {

// Where a viewport appears, in whole pixels on the screen: rounded from the module variables that
// hold them, and 0 where a variable holds no number, or one beyond a million.
struct WindowPlace {
  int x = 0;
  int y = 0;
  int height = 0;
  int width = 0;

  bool operator==(const WindowPlace&) const = default;
};

// Passed through to the positioning viewport, which gives them their meaning.
struct ShowOptions {
  Value zeige_option;  // show option
  Value aufrufer;      // the calling panel's name
  Value zeige_wert1;   // show values
  Value zeige_wert2;
};

// The add-on's own viewports and windows. None of them waits. Showing a viewport makes it current
// and moves the user's other windows aside, where they stay until they are restored; removing a
// viewport that is not shown is harmless. Once the current viewport is removed, none is current
// (`Graphics::vn_inq_current_vp` is empty, and setting the removed one fails) until one is made
// current: the module makes the one current again that was current when its dialog started. A
// call about an object that is gone fails.
class Windows : public Interface {
 public:
  // Remembers where the user's windows are, and puts them back there.
  virtual void kx_catpos_store_all_window_placements() = 0;
  virtual void kx_catpos_restore_all_window_placements() = 0;

  // The positioning viewport. Setting its place shows nothing. `show_part` shows the positioning
  // assembly in it; `set_special_show_modes` then gives it the display settings kept under the
  // name: the product's after a load, the replacement view's title in a replacement.
  virtual void kx_catpos_set_show_fenst(WindowPlace place) = 0;
  virtual void kx_catpos_show_part(Object assembly, const ShowOptions& options) = 0;
  virtual void kx_catalog_set_special_show_modes(const std::string& name) = 0;
  virtual void kx_catpos_hide_vp() = 0;

  // The replacement viewport. It shows the target beside the buttons of the panel's button group,
  // or, with an empty group, the positioning assembly with the new part; one of the two is given.
  virtual void kx_catpos_show_part_ers(std::optional<Object> target, std::optional<Object> assembly,
                                       const std::string& button_group) = 0;
  // Closes the replacement viewport, if it is open.
  virtual void kx_catpos_del_vp_ers() = 0;

  // The viewport of a part with the workplane of its reference system. It lies over the other
  // windows and moves none of them.
  virtual void kx_pnull_set_show_fenst(WindowPlace place) = 0;
  virtual void kx_pnull_show_part_ae(Object part, Object workplane) = 0;
  virtual void kx_pnull_del_vp() = 0;

  // The window from which a new entry's icon is taken, of that size in pixels, showing the object
  // when one is given; opening it again replaces it. Storing the entry closes it.
  virtual void kx_catalog_icon_erz_fenster(IconSize size, std::optional<Object> object) = 0;
  virtual void kx_catalog_del_icon_fenster() = 0;
};

}  // namespace catalog
