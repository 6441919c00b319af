/*
 * Records what dialogs do with the windows, so that one can tell afterwards whether they were put
 * back. Opening a viewport or the icon window sets moved_aside_, storing the placements copies it
 * to stored_aside_, and restoring copies it back. Hiding a viewport does not clear it, so a dialog
 * gets back to rest through the restore.
 */
#pragma once

#include "addon/windows.h"
#include "standin/host/host.h"

namespace standin {

// Keeps only enough to see that a dialog has put everything back.
class AddonWindows : public Windows {
 public:
  explicit AddonWindows(Host& host) : host_(host) {}

  // Holds one level: a second store replaces the first. Stored at rest it keeps false, so after a
  // show the restore brings false back; stored after a show it keeps true, and the restore leaves
  // the windows moved.
  void kx_catpos_store_all_window_placements() override { stored_aside_ = moved_aside_; }
  void kx_catpos_restore_all_window_placements() override { moved_aside_ = stored_aside_; }

  void kx_catpos_set_show_fenst(WindowPlace place) override { positioning_place_ = place; }
  void kx_catpos_show_part(Object assembly, const ShowOptions& /*options*/) override {
    show("positioning", assembly);
  }
  void kx_catalog_set_special_show_modes(const std::string& /*name*/) override {}
  void kx_catpos_hide_vp() override { hide("positioning"); }

  void kx_catpos_show_part_ers(std::optional<Object> target, std::optional<Object> assembly,
                               const std::string& /*button_group*/) override {
    // With neither object given, the viewport still opens, without a lookup in the model.
    show("replacement", target ? target : assembly);
  }
  void kx_catpos_del_vp_ers() override { hide("replacement"); }

  void kx_pnull_set_show_fenst(WindowPlace place) override { reference_place_ = place; }
  void kx_pnull_show_part_ae(Object /*part*/, Object workplane) override;
  void kx_pnull_del_vp() override { hide("reference system"); }

  void kx_catalog_icon_erz_fenster(IconSize size, std::optional<Object> object) override;
  // Leaves moved_aside_ as it is; closing the icon window alone does not bring the windows to
  // rest.
  void kx_catalog_del_icon_fenster() override { icon_.reset(); }

  bool is_at_rest() const { return !moved_aside_; }
  const std::optional<IconSize>& icon() const { return icon_; }
  // Where the two viewports would open.
  const WindowPlace& positioning_place() const { return positioning_place_; }
  const WindowPlace& reference_place() const { return reference_place_; }

 private:
  void show(const char* viewport, std::optional<Object> object);
  void hide(const char* viewport);

  Host& host_;
  bool moved_aside_ = false;  // the user's own windows
  bool stored_aside_ = false;
  std::optional<IconSize> icon_;
  WindowPlace positioning_place_;
  WindowPlace reference_place_;
};

}  // namespace standin
