/*
 * Starts the module in the host, from its settings to the opening of its browser.
 * `kx_catalog_init` runs the steps in a fixed order: settings and directories, then window places,
 * dialogs and commands, then the tables, and the browser at the end. The helpers above it turn
 * module variables into pixel sizes, choose where the commands appear and find the dictionary for
 * the language. `kx_catalog_define_dialogs` is a step of its own that registers the dialogs of
 * this module.
 */
#include "entry/activation.h"

#include <cmath>

#include "addon/library.h"
#include "addon/startup.h"
#include "addon/variables.h"
#include "addon/windows.h"
#include "core/menus.h"
#include "core/model_management.h"
#include "core/settings.h"
#include "entry/named_procedures.h"
#include "host/system.h"
#include "load/load_dialog.h"
#include "pattern_linear/linear_dialog.h"
#include "pattern_radial/radial_dialog.h"
#include "refsystem/refsystem_dialogs.h"
#include "replace/replace_dialog.h"
#include "settings/settings_dialogs.h"
#include "store/store_dialogs.h"

namespace catalog {
namespace {

// Other modules may set a size as a real, such as 300.0, so any number is rounded to the nearest
// pixel. What is no number, or none that a screen could hold, passes as 0, as a missing one does.
int pixels(const Module& module, const char* variable) {
  constexpr double farthest = 1'000'000;
  const std::optional<double> number = module.get(variable).number();
  // A number beyond the limit becomes 0 and is not cut down to the limit: 300.4 gives 300, 299.5
  // gives 300, and 2000000 gives 0. Negative numbers pass, down to the same distance. The limit
  // also keeps the rounded number within the range of an int.
  if (!number || !(std::abs(*number) <= farthest)) return 0;  // NaN fails the comparison too
  return static_cast<int>(std::lround(*number));
}

WindowPlace window_place(const Module& module, const variable::WindowVariables& window) {
  return {pixels(module, window[0]), pixels(module, window[1]), pixels(module, window[2]),
          pixels(module, window[3])};
}

void define_other_dialogs(Startup& startup) {
  startup.kx_catalog_define_einbau_dialogs();
  startup.kx_catalog_define_akt_dialogs();
  startup.kx_catalog_check_init();
  startup.kx_catalog_define_migr_dialogs();
  startup.kx_catalog_define_migr_examples_dialogs();
  startup.kx_catalog_init_cancelled_standards();
  startup.kx_catalog_loesche_auslieferungsumfang_ltab();
}

// The commands go into the menu without the fluent interface and onto the ribbon with it, the
// latter only in modeling. With the fluent interface outside modeling they are defined but placed
// in neither.
void show_commands(Module& module) {
  module.startup.kx_catalog_define_avail_cmds();
  if (!module.product.kx_fluentui_active_p()) {
    kx_catalog_add_to_menu(module);
  } else if (module.product.kx_is_modeling()) {
    kx_catalog_add_ribbon_buttons(module);
  }
}

// The directory and the table are spelt this way in every installation.
void read_dictionary(Module& module) {
  // The folder name is appended directly, so the variable has to end with a separator: "C:/kx/"
  // gives "C:/kx/dictonary/".
  const std::string directory =
      module.get(variable::kx_catalog_verzeichnis).text_or_empty() + "dictonary/";
  std::string file = directory + module.product.kx_get_language_string() + ".csl";
  // Falls back to English when the language has no table of its own. The English file is not
  // looked for first.
  if (!module.system.vn_inq_file_status(file)) file = directory + "english.csl";
  module.startup.kx_catalog_read_csl_file("kx-catalog-dictonary", file);
}

}  // namespace

Value kx_catalog_init(Module& module) {
  Startup& startup = module.startup;
  module.set(variable::kx_cat_uict_pixel_postfix, "pm");
  read_stored_settings(module);
  store_default_window_size(module);

  startup.kx_catalog_define_language_dependent_columns_substitute();
  module.set(variable::kx_catalog_library_dir, startup.kx_cat_uict_get_company_dir());
  startup.kx_cat_uict_create_parts_win_dir();
  startup.kx_cat_uict_copy_all_groups_to_user_dir();
  module.windows.kx_catpos_set_show_fenst(window_place(module, variable::positioning_window));
  module.windows.kx_pnull_set_show_fenst(window_place(module, variable::reference_window));

  kx_catalog_define_dialogs(module);
  define_other_dialogs(startup);
  // Comes after both groups of dialogs, so that the commands are defined before a menu or the
  // ribbon offers them.
  show_commands(module);

  read_dictionary(module);
  startup.kx_catalog_read_attr_csl_files();
  startup.kx_catalog_read_sid_csl_files();
  startup.kx_catalog_read_release_parts_file();
  startup.kx_cat_uict_init_last_input_ltab();
  module.browser.kx_cat_uict_init();
  subscribe_macro_loaders(module);
  startup.kx_catalog_check_installed_standards();

  // A size that is missing or unusable reaches the browser as 0.
  startup.kx_catalog_ui_browser_init(pixels(module, variable::kx_catalog_ui_browser_width),
                                     pixels(module, variable::kx_catalog_ui_browser_heigth));
  startup.kx_catalog_define_ui_browser_dialogs();
  // The result of this last step is also the result of the whole start.
  return startup.kx_catalog_open_ui_browser_after_startup();
}

// `register_dialog` puts a new symbol at the front of the host's action list, so dialogs that are
// registered through it stand there in the reverse of the order they have here.
void kx_catalog_define_dialogs(Module& module) {
  register_kx_catalog_adm(module);
  register_kx_catpos_part_ersetzen_ex(module);
  register_kx_catalog_vorgaben(module);
  register_kx_catalog_verwaltung_dialog(module);
  define_laden_zuletzt(module);
  register_kx_catalog_laden_dialog(module);
  define_load_procedures(module);
  register_kx_catalog_laden_linear_dialog(module);
  register_kx_catalog_laden_radial_dialog(module);
  register_kx_catalog_save_wp_extrude_dialog(module);
  register_kx_catalog_save_dialog(module);
  register_kx_catalog_save_dyn_dialog(module);
  register_kx_pnull_ae_ksyst_dialog(module);
  register_kx_pnull_dialog(module);
  register_kx_pnull_dir_dialog(module);
  register_kx_catalog_add_favorite(module);
  register_kx_catalog_remove_favorite(module);
}

}  // namespace catalog
