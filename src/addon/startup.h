#pragma once

#include <string>

#include "host/interface.h"
#include "host/value.h"

namespace catalog {

// What the whole product family shares.
class Product : public Interface {
 public:
  virtual double kx_get_vn_version_nr() = 0;
  virtual std::string kx_get_language_string() = 0;
  // The ribbon interface is in use; the host is the modelling application; the classic menus have
  // their newer look.
  virtual bool kx_fluentui_active_p() = 0;
  virtual bool kx_is_modeling() = 0;
  virtual bool kx_inq_new_zvx_winui() = 0;
  virtual void kx_zoravex_create_base_ribbon_if_not_exist(const std::string& tab) = 0;
  // Opens a help document, at the anchor that follows a "#".
  virtual void kx_help(const std::string& reference) = 0;
  // Loads a macro file, and reports a failure itself.
  virtual void kx_load(const std::string& directory, const std::string& file) = 0;
};

// The other modules' share of activation. A step that fails ends it.
class Startup : public Interface {
 public:
  virtual void kx_catalog_define_language_dependent_columns_substitute() = 0;
  virtual std::string kx_cat_uict_get_company_dir() = 0;
  // Create the user's catalogue, and copy in the delivered groups that it lacks.
  virtual void kx_cat_uict_create_parts_win_dir() = 0;
  virtual void kx_cat_uict_copy_all_groups_to_user_dir() = 0;

  // The dialogs for mounting situations, updating, checking and migration.
  virtual void kx_catalog_define_einbau_dialogs() = 0;
  virtual void kx_catalog_define_akt_dialogs() = 0;
  virtual void kx_catalog_check_init() = 0;
  virtual void kx_catalog_define_migr_dialogs() = 0;
  virtual void kx_catalog_define_migr_examples_dialogs() = 0;
  virtual void kx_catalog_init_cancelled_standards() = 0;
  // Deletes the table of what was delivered.
  virtual void kx_catalog_loesche_auslieferungsumfang_ltab() = 0;
  // Defines what each availability name runs.
  virtual void kx_catalog_define_avail_cmds() = 0;

  // Read the catalogue's data files; each reports a missing file itself.
  virtual void kx_catalog_read_csl_file(const std::string& table, const std::string& path) = 0;
  virtual void kx_catalog_read_attr_csl_files() = 0;
  virtual void kx_catalog_read_sid_csl_files() = 0;
  virtual void kx_catalog_read_release_parts_file() = 0;
  virtual void kx_cat_uict_init_last_input_ltab() = 0;
  virtual void kx_catalog_check_installed_standards() = 0;

  // In pixels, rounded as a window place is.
  virtual void kx_catalog_ui_browser_init(int width, int height) = 0;
  virtual void kx_catalog_define_ui_browser_dialogs() = 0;
  virtual Value kx_catalog_open_ui_browser_after_startup() = 0;
};

// The catalogue administration.
class Administration : public Interface {
 public:
  // Runs the administration window.
  virtual Value kx_catalog_verwaltung() = 0;
  virtual void kx_catalog_browser_init(int width, int height) = 0;
  virtual void kx_catalog_activate_adm_menu() = 0;
};

}  // namespace catalog
