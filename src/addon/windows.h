#pragma once

#include <optional>
#include <string>

#include "addon/library.h"
#include "host/interface.h"
#include "host/value.h"

namespace catalog {

// In whole pixels, rounded from the module variables that hold them; 0 where a variable holds no
// number, or one beyond a million.
struct WindowPlace {
  int x = 0;
  int y = 0;
  int height = 0;
  int width = 0;

  bool operator==(const WindowPlace&) const = default;
};

// Passed through to the positioning viewport, which gives them their meaning.
struct ShowOptions {
  Value zeige_option;
  Value aufrufer;  // the calling panel's name
  Value zeige_wert1;
  Value zeige_wert2;
};

// The add-on's own viewports and windows. Showing a viewport makes it current and moves the other
// windows aside; removing what is not shown is harmless.
class Windows : public Interface {
 public:
  virtual void kx_catpos_store_all_window_placements() = 0;
  virtual void kx_catpos_restore_all_window_placements() = 0;

  // The positioning viewport.
  virtual void kx_catpos_set_show_fenst(WindowPlace place) = 0;
  virtual void kx_catpos_show_part(Object assembly, const ShowOptions& options) = 0;
  virtual void kx_catalog_set_special_show_modes(const std::string& name) = 0;
  virtual void kx_catpos_hide_vp() = 0;

  // The replacement viewport, with a target beside a panel's buttons or with the new part.
  virtual void kx_catpos_show_part_ers(std::optional<Object> target, std::optional<Object> assembly,
                                       const std::string& button_group) = 0;
  virtual void kx_catpos_del_vp_ers() = 0;

  // The viewport of a part with the workplane of its reference system.
  virtual void kx_pnull_set_show_fenst(WindowPlace place) = 0;
  virtual void kx_pnull_show_part_ae(Object part, Object workplane) = 0;
  virtual void kx_pnull_del_vp() = 0;

  // The window from which an entry's icon is taken. Storing the entry closes it.
  virtual void kx_catalog_icon_erz_fenster(IconSize size, std::optional<Object> object) = 0;
  virtual void kx_catalog_del_icon_fenster() = 0;
};

}  // namespace catalog
