#pragma once

#include <string>

#include "host/interface.h"
#include "host/value.h"

namespace catalog {

// What the whole product family shares. Nothing here waits or fails.
class Product : public Interface {
 public:
  // The host's version, such as 20.0.
  virtual double kx_get_vn_version_nr() = 0;
  // The user's language as the catalogue's dictionary files are named: "english".
  virtual std::string kx_get_language_string() = 0;
  // Whether the ribbon is in use (else the classic menus), whether the host runs as the modelling
  // application (only then does the module add ribbon buttons), and whether the classic menus
  // have their newer look.
  virtual bool kx_fluentui_active_p() = 0;
  virtual bool kx_is_modeling() = 0;
  virtual bool kx_inq_new_zvx_winui() = 0;
  // Creates the product family's ribbon tab of that name, unless it exists. The module always asks
  // for "Quorvantis", and puts its ribbon group there, whatever `custom::*kx-zoravex-name*` holds:
  // the tab is the family's, and the same for every product of it, while the product name (that
  // variable's text) is the `product` of the availability entries (`host/menus.h`, whose
  // `application` is always "Kestrandel", the host's own name) and the module under which the
  // dialogs' records are stored.
  virtual void kx_zoravex_create_base_ribbon_if_not_exist(const std::string& tab) = 0;
  // Opens a help document, at the anchor that follows a "#", and returns; reports a failure
  // itself.
  virtual void kx_help(const std::string& reference) = 0;
  // Loads the macro file whose path is `directory` followed by `file`. Reports a failure itself.
  virtual void kx_load(const std::string& directory, const std::string& file) = 0;
};

// The other modules' share of activation, called in this order by `kx-catalog-activate`. None of
// them waits. An `Error` from a step ends the activation.
//
// A command that these modules define and that the module names (on the menus' buttons, in
// `ActionLoop::put_buffer`; the lists below give each name bare) is a procedure of that name in
// lower case in the package `kx-catalog-modul` ("kx-catalog-modul::kx-cat-uict-call-verw-window"),
// made visible in `pux` as each dialog's symbol is (`Runtime::shadowing_import`), so that the
// menus, a typed or a queued line find it, by its full name or bare (`host/menus.h`). It takes no
// arguments from the module; it may be a dialog that starts through the `ActionLoop`, or a plain
// procedure.
//
// A host without these modules defines each such command, in the step that names it, as a plain
// procedure of any arity, without `frame2::action-eval`, that throws `Error` saying that it is not
// available; the host shows that as it shows any command's failure, and a dialog that waits goes
// on waiting. Every other step does what it can without them, or nothing, and returns: none
// throws, since that would end the activation. `kx_catalog_open_ui_browser_after_startup` then
// opens nothing and returns T.
class Startup : public Interface {
 public:
  // Gives `kx_catalog_language_dependent_columns_substitute` its value.
  virtual void kx_catalog_define_language_dependent_columns_substitute() = 0;
  // The directory of the user's catalogue, which the module keeps in `kx_catalog_library_dir`.
  virtual std::string kx_cat_uict_get_company_dir() = 0;
  // Create that directory when it is missing, and copy into it the delivered groups that it
  // lacks; nothing of the user's is overwritten. Listing and loading need no write, so where the
  // directory may only be read, or a link in the way leads nowhere, the groups that cannot be
  // copied are left out with a warning that names the directory or the link, and the copy returns.
  virtual void kx_cat_uict_create_parts_win_dir() = 0;
  virtual void kx_cat_uict_copy_all_groups_to_user_dir() = 0;

  // Define the other modules' dialogs and commands: those of mounting situations, of updating, the
  // check, the migration and the installation of examples. The module runs none of their commands
  // itself, and names five. The classic menu's buttons name "kx-catalog-einbau-festlegen-dialog"
  // and "kx-catalog-einbau-erz-aesatz-dialog" (defined by `kx_catalog_define_einbau_dialogs`),
  // "kx-catalog-aktualisieren-dialog" (`kx_catalog_define_akt_dialogs`) and
  // "kx-cat-uict-call-verw-window" (`kx_catalog_define_ui_browser_dialogs`, below), which the host
  // runs when the user presses one; the defaults dialog queues "library_parts_migration_examples"
  // (`kx_catalog_define_migr_examples_dialogs`) as a typed line, with `ActionLoop::put_buffer`.
  // The module names nothing that `kx_catalog_check_init` and `kx_catalog_define_migr_dialogs`
  // make, nor any other command of these modules but by an availability name
  // (`kx_catalog_define_avail_cmds`): what they define, if anything, is the host's to choose.
  virtual void kx_catalog_define_einbau_dialogs() = 0;
  virtual void kx_catalog_define_akt_dialogs() = 0;
  virtual void kx_catalog_check_init() = 0;
  virtual void kx_catalog_define_migr_dialogs() = 0;
  virtual void kx_catalog_define_migr_examples_dialogs() = 0;
  // Reads which standards have been withdrawn.
  virtual void kx_catalog_init_cancelled_standards() = 0;
  // Deletes the table of what was delivered.
  virtual void kx_catalog_loesche_auslieferungsumfang_ltab() = 0;
  // Defines what each availability name of the ribbon's items runs ("LoadStandardPart" runs
  // "kx-catalog-laden-dialog :neu :on"): a command and its input, as a menu button carries them.
  // docs/real-host.md, "Availability names", lists every name that the module's ribbon names,
  // with the command and input that the stand-in defines for it.
  virtual void kx_catalog_define_avail_cmds() = 0;

  // Read the catalogue's data files into logical tables: the named one, the attribute files, the
  // system-identifier files and the list of released parts. Each reports a missing file itself.
  // The module names one table: the message dictionary "kx-catalog-dictonary", read from
  // `variable::kx_catalog_verzeichnis` followed by "dictonary/" and the language
  // (`Product::kx_get_language_string`) with ".csl", or from "dictonary/english.csl" there when
  // that file is missing (which is not checked). The module reads none of these tables and none
  // of the files, then or later: their columns and format are the reader's and the browser's own,
  // and a host whose browser does not use them may make none (the stand-in makes none, and every
  // command runs).
  virtual void kx_catalog_read_csl_file(const std::string& table, const std::string& path) = 0;
  virtual void kx_catalog_read_attr_csl_files() = 0;
  virtual void kx_catalog_read_sid_csl_files() = 0;
  virtual void kx_catalog_read_release_parts_file() = 0;
  // Creates the table of the browser's last inputs. The module neither names nor reads it: its
  // name and columns are the browser's own, and a browser that keeps no last inputs may make none.
  virtual void kx_cat_uict_init_last_input_ltab() = 0;
  // Finds out which standards are installed.
  virtual void kx_catalog_check_installed_standards() = 0;

  // Prepares the browser's window at that size in whole pixels (rounded as a window place is);
  // then the second defines the administration window's command "kx-cat-uict-call-verw-window".
  virtual void kx_catalog_ui_browser_init(int width, int height) = 0;
  virtual void kx_catalog_define_ui_browser_dialogs() = 0;
  // Opens the browser when the user wants it at start-up, without waiting. Its result is that of
  // `kx-catalog-activate`.
  virtual Value kx_catalog_open_ui_browser_after_startup() = 0;
};

// The catalogue administration. A host without it returns from `kx_catalog_browser_init` doing
// nothing, and throws `Error` from the other two, saying that the administration is not
// available: the dialog that calls `kx_catalog_activate_adm_menu` shows it as the call's failure,
// and the interrupting dialog that calls `kx_catalog_verwaltung` ends in its exception state, where
// the loop shows it.
class Administration : public Interface {
 public:
  // Opens the administration window; its result is that of the dialog that calls it.
  virtual Value kx_catalog_verwaltung() = 0;
  // Prepares the administration's browser window at that size in pixels, and shows the
  // administration menu.
  virtual void kx_catalog_browser_init(int width, int height) = 0;
  virtual void kx_catalog_activate_adm_menu() = 0;
};

}  // namespace catalog
