/*
 * Adds to and removes from the user's favourites, which are read and written as a logical table.
 * Both dialogs keep the same order of read, look up, change the row and write, so that what is
 * written rests on what was just read. Adding takes the path of the last part and asks for
 * confirmation; removing lets the user choose in the browser, which opens before the input and is
 * hidden after it.
 */
#include "addon/library.h"
#include "addon/variables.h"
#include "core/settings.h"
#include "dialog/registration.h"
#include "host/system.h"
#include "settings/settings_dialogs.h"

namespace catalog {
namespace {

// Read afresh before each change. When that fails the dialog ends there, with nothing written.
constexpr const char* favorites_table = "KX-CATALOG-MY-FAVORITES-LTAB";

class AddFavorite : public Dialog {
 public:
  using Dialog::Dialog;

  static Definition define() {
    return {.name = "kx-catalog-add-favorite", .title = "AddFavorite", .interrupts = true};
  }

 private:
  // The early returns all come before the insert, so a missing part, a duplicate or a declined
  // question leaves the stored favourites as they were.
  Value ok() override {
    const std::string key = last_part_path(module_);
    if (key.empty()) {
      show_no_last_part(module_, Message::no_entry_chosen);
      return false;
    }
    Favorites& favorites = module_.favorites;
    favorites.kx_cat_uict_read_favorites(favorites_table);
    if (favorites.kx_cat_uict_object_is_favorite(favorites_table, key)) {
      module_.show_error(Message::already_favorite);
      return false;
    }
    if (!module_.displays.vn_display_question(module_.text(Message::confirm_favorite)))
      return false;

    // The row is the path alone; RemoveFavorite finds it again under the column "object".
    module_.tables.vn_insert_logical_table_row(favorites_table, {key});
    favorites.kx_cat_uict_write_favorites(favorites_table);
    return true;
  }
};

class RemoveFavorite : public Dialog {
 public:
  using Dialog::Dialog;

  static Definition define() {
    return {
        .name = "kx-catalog-remove-favorite",
        .title = Message::remove_favorite_title,
        .help_anchor = "Favoriten_entfernen",
        .variables =
            {
                declare::string("favorite", Message::favorite, Message::choose_favorite)
                    .must()
                    .before_input(&RemoveFavorite::open_browser)
                    .after_input(&RemoveFavorite::close_browser),
            },
    };
  }

 private:
  // The browser finds the favourites when it searches all groups for their title.
  void open_browser() {
    const std::string window = "KX-CATALOG-MAIN";
    Browser& browser = module_.browser;
    // The order matters. CatalogBrowser clears the controls in its initialisation, so the toggle
    // and the search text have to be set after it, and the filter reads them last; without the
    // toggle or with another text it returns without showing the favourites.
    browser.kx_cat_uict_init_main_window();
    module_.set(variable::kx_cat_uict_curr_aplly_actions, browser_action::entries);
    browser.kx_cat_uict_call_main_window(kx_catalog_get_main_group_name(module_), "PART PARAMETER");
    module_.graphics.vn_set_togglebutton(window + "-SEARCH-REKURSIV-TB");
    module_.graphics.vn_set_text_control_value(window + "-SEARCH-TX",
                                               module_.text(Message::favorites_filter));
    browser.kx_cat_uict_filter_curr_grp();
  }

  void close_browser() { module_.browser.kx_cat_uict_hide_main_window(); }

  // Another host may have removed it since the browser showed it.
  Value ok() override {
    Favorites& favorites = module_.favorites;
    favorites.kx_cat_uict_read_favorites(favorites_table);
    // Has to be asked before the row is removed, since afterwards the answer would be no in either
    // case.
    const bool known = favorites.kx_cat_uict_object_is_favorite(favorites_table, *favorite_);
    module_.tables.vn_remove_logical_table_row(favorites_table, {"object", *favorite_});
    favorites.kx_cat_uict_write_favorites(favorites_table);
    // An unknown favourite goes through the removal and the write as well; it differs by the
    // message, and the dialog still returns true.
    if (!known) {
      module_.displays.vn_display_error(
          "\"" + *favorite_ +
          "\" is no favourite, so none is removed; :favorite shows the favourites to choose from");
    }
    return true;
  }

  // Covers the endings where no favourite was entered, so that after_input has not hidden the
  // browser.
  void clean_up(Ending /*ending*/) override { close_browser(); }

  Cell<std::string> favorite_{slot("favorite")};
};

}  // namespace

void register_kx_catalog_add_favorite(Module& module) { register_dialog<AddFavorite>(module); }

void register_kx_catalog_remove_favorite(Module& module) {
  register_dialog<RemoveFavorite>(module);
}

}  // namespace catalog
