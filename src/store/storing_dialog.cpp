/*
 * Carries a storing dialog from putting the window placements aside to restoring them at its end.
 * In between, the derived class opens the browser and the icon window and finishes with save(). An
 * override of start() has to call this one, or clean_up() restores placements that were not stored
 * for this dialog.
 */
#include "store/storing_dialog.h"

#include "addon/variables.h"
#include "addon/windows.h"
#include "core/settings.h"

namespace catalog {

Declaration StoringDialog::icon_size(std::string name) {
  return declare::number(std::move(name), {}, Message::enter_icon_size)
      .without_row()
      .after_input(&StoringDialog::show_icon);
}

void StoringDialog::initialize() {
  constexpr double pixels = 256;
  l_.set(pixels);
  b_.set(pixels);
}

void StoringDialog::start() { module_.windows.kx_catpos_store_all_window_placements(); }

Value StoringDialog::cancel() {
  // clean_up() leaves the icon window alone, so cancelling has to close it.
  close_icon_window();
  return {};
}

void StoringDialog::clean_up(Ending /*ending*/) {
  module_.browser.kx_cat_uict_hide_main_window();
  module_.windows.kx_catpos_restore_all_window_placements();
}

void StoringDialog::open_icon_window(std::optional<Object> object) {
  module_.windows.kx_catalog_icon_erz_fenster({*l_, *b_}, object);
}

void StoringDialog::close_icon_window() {
  call_action([&] { module_.windows.kx_catalog_del_icon_fenster(); });
}

// The reduced window only spares the user a refusal: it is the store that guards the groups.
void StoringDialog::open_browser(const char* action, const char* view_mode) {
  Browser& browser = module_.browser;
  browser.kx_cat_uict_init_main_window();
  // CatalogBrowser reads this when the user chooses, so a value left by an earlier dialog would
  // admit the wrong kind of path.
  module_.set(variable::kx_cat_uict_curr_aplly_actions, action);
  const std::string group = kx_catalog_get_main_group_name(module_);
  if (module_.library.kx_catalog_inq_modifications_only_for_company()) {
    browser.kx_cat_uict_call_reduced_main_window(group, view_mode);
  } else {
    browser.kx_cat_uict_call_main_window(group, view_mode);
  }
}

Value StoringDialog::save(SaveRequest request) {
  // Replaces any group and icon size that the caller put into the request.
  request.group = *gr_;
  request.icon = {*l_, *b_};
  return call_action([&] { module_.library.kx_catalog_save(request); }).result;
}

}  // namespace catalog
