#pragma once

#include <array>

// The global variables through which the module and the add-on's other modules talk.
namespace catalog::variable {

// Set by the other modules before this one is activated (`kx-catalog-activate`): activation and
// the dialogs read them; `*kx-normteil-verz*` already before `catalog_initialize`, which builds the
// program paths from it. Setting them all before `catalog_initialize`, as the stand-in does, is
// simplest. A switch is off when NIL and on for any other value; a text variable that holds no
// text reads as the empty text, a number variable that holds no number as 0. The stand-in's values
// stand after "default".

// The product's name, a text, under which its records are stored and which the ribbon names;
// default "Quorvantis".
inline constexpr const char* kx_zoravex_name = "custom::*kx-zoravex-name*";
// The two persistence switches, the product family's and the catalogue's: the defaults and the
// last part are kept in persistent records and read back only while both are on; default T.
inline constexpr const char* kx_zoravex_persistent_data = "custom::*kx-zoravex-persistent-data*";
inline constexpr const char* kx_catalog_persistent_data =
    "kx-catalog-laden::*kx-catalog-persistent-data*";
// The message texts, indexed by `Message`.
inline constexpr const char* kx_catalog_msg = "kx-catalog-laden::*kx-catalog-msg*";
// A text: the help document's name, which the help opens at "NAME#anchor"; default "catalog.html".
inline constexpr const char* kx_catalog_doc_file = "kx-catalog-laden::*kx-catalog-doc-file*";
// A text: the add-on's version, put into the classic menu's title but for the product
// "Veltranix"; default "1.0".
inline constexpr const char* kx_catalog_version = "kx-catalog-laden::*kx-catalog-version*";
// The directories of the external programs and of the catalogue's files, texts ending in "/": the
// module appends names to them without a separator (a program's name, "dictonary/", a macro
// file's). Default the home with a "/".
inline constexpr const char* kx_normteil_verz = "kx-catalog-laden::*kx-normteil-verz*";
inline constexpr const char* kx_catalog_verzeichnis = "kx-catalog-laden::*kx-catalog-verzeichnis*";

// A text, the standard: one of `standards`, default the fallback. Activation makes any other name
// the fallback, but takes a stored one as it is.
inline constexpr const char* kx_catalog_standards_name =
    "kx-catalog-laden::*kx-catalog-standards-name*";
inline constexpr std::array<const char*, 6> standards{"DIN",  "DIN-EN", "DIN+DIN-EN",
                                                      "ANSI", "JIS",    "CHINESE"};
inline constexpr const char* fallback_standard = "DIN+DIN-EN";
// The default material, a text naming one (default "steel"), and the switch whether to warn about
// an unknown one (default T). The material is the add-on's, and no user's choice: the module writes
// it only into a defaults record that it makes where none is stored, never over a stored one, so
// that the store's rule for a field that another host stored (`PersistentData` in `host/system.h`)
// never leaves it and no user hears of it.
inline constexpr const char* kx_catalog_default_werkst =
    "kx-catalog-laden::*kx-catalog-default-werkst*";
inline constexpr const char* kx_catalog_warning_werkst =
    "kx-catalog-laden::*kx-catalog-warning-werkst*";
// A switch, on for simplified models; default NIL.
inline constexpr const char* kx_catalog_ver_darst = "kx-catalog-laden::*kx-catalog-ver-darst*";
// The two owner switches: a load proposes the last owner, when it is there and may be changed, or
// else the current part's owner; with neither, the root. Default NIL.
inline constexpr const char* kx_catalog_store_last_load_owner =
    "kx-catalog-laden::*kx-catalog-store-last-load-owner*";
inline constexpr const char* kx_catalog_load_owner_is_parent_curr_part =
    "kx-catalog-laden::*kx-catalog-load-owner-is-parent-curr-part*";

// The couplings, an integer code; any other value, or no integer, couples nothing (default 0):
//   1, 2    work management;
//   11, 12  model management, while its module "Tessalorn" is active, or needed also when not;
//   21, 22  the workgroup integration (module `*kx-catalog-jvxe-module-name*`), the same way;
//   52      an outside part source, from which the last stored part is loaded again.
// Then model management's release field, a text (default "RELEASE_STATE"), and the switch whether
// it may go without that field (default NIL).
inline constexpr const char* kx_catalog_qj_integration =
    "kx-catalog-laden::*kx-catalog-qj-integration*";
inline constexpr const char* kx_catalog_qd_release_field =
    "kx-catalog-laden::*kx-catalog-qd-release-field*";
inline constexpr const char* kx_catalog_qd_use_symb_version =
    "kx-catalog-laden::*kx-catalog-qd-use-symb-version*";

// Position x, position y, height and width of the positioning and the reference-system window,
// numbers in screen pixels (`WindowPlace`); default 20, 40, 300 and 400. Then the browser's width
// and height, in pixels; default 730 and 650.
using WindowVariables = std::array<const char*, 4>;
inline constexpr WindowVariables positioning_window{
    "kx-catalog-laden::*kx-catalog-fenster-pos-x*", "kx-catalog-laden::*kx-catalog-fenster-pos-y*",
    "kx-catalog-laden::*kx-catalog-fenster-y*", "kx-catalog-laden::*kx-catalog-fenster-x*"};
inline constexpr WindowVariables reference_window{"kx-catalog-laden::*kx-catalog-fenster-pnull-x*",
                                                  "kx-catalog-laden::*kx-catalog-fenster-pnull-y*",
                                                  "kx-catalog-laden::*kx-catalog-fenster-p-y*",
                                                  "kx-catalog-laden::*kx-catalog-fenster-p-x*"};
inline constexpr const char* kx_catalog_ui_browser_width =
    "kx-catalog-laden::*kx-catalog-ui-browser-width*";
inline constexpr const char* kx_catalog_ui_browser_heigth =
    "kx-catalog-laden::*kx-catalog-ui-browser-heigth*";

// Set by the browser and the loaders (`Loaders` in `addon/library.h`), and by the couplings. Each
// must have a value before activation, as the others; the host gives each NIL, as the stand-in
// does, which is what they hold before anything was loaded.

// The hand-over variable, an object or NIL: the part just loaded, then the positioning assembly
// around it; NIL when nothing was loaded.
inline constexpr const char* kx_catalog_part_to_pos = "kx-catalog-modul::*kx-catalog-part-to-pos*";
// A switch: true once a loader has loaded what the user chose, NIL when it loaded nothing.
inline constexpr const char* kx_cat_uict_something_selected =
    "kx-catalog-modul::*kx-cat-uict-something-selected*";
// The path of the assembly that receives a part loaded through a coupling, a text
// (`Couplings::kx_catalog_set_akt_bgr_name`); NIL until a coupling sets it.
inline constexpr const char* kx_catalog_akt_bgr_name =
    "kx-catalog-modul::*kx-catalog-akt-bgr-name*";

// The last-part settings: the entry that was loaded last, all seven NIL while none was. A loader
// sets all seven, and only on success. The module keeps them in the last-part record (`:typ` from
// the type, then `:para1` to
// `:para6` from the rest, in the order below) each time a load or pattern dialog keeps what it
// placed (OK, and `:next` of the load dialog), and reads them back at activation; both only when
// the two persistence switches are on. What the stand-in's loaders set, for a stored part, a
// table's row and an extrusion, which a host's loaders may set alike:
//
//   g_typ           "PART"             "TABLE"                    "EXTRUSION"
//   parameter_verz  its group          the entry's path           the entry's path
//   g_varflags      NIL                NIL                        NIL
//   g_titel         the entry's path   the row's name, "M8x25"    the length as a text, "40"
//   g_gridwerte     NIL                NIL                        NIL
//   g_var_titel     NIL                ("row")                    ("length")
//   g_varwerte      NIL                ("M8x25")                  (40.0)
//
// The module itself reads only this: NIL as the type means that no entry was loaded yet, "PART" a
// stored part, whose catalogue path is the title, and any other type a parametric entry, whose
// path is the parameter directory; a parameter directory that is a text lets the browser open
// at the last entry's group. The path is the favourite that the favourites commands add or
// remove. All seven it hands on as they are: to `Loaders::kx_catalog_add_table_attributes`
// after a load of the last part (for a stored part the title, two empty texts, the variable
// titles and values; for a parametric one the parameter directory, the title, the grid values,
// the variable titles and values), to the workgroup coupling (title, flags, type), and back to
// the loaders through these variables. The flags, grid values and variable titles and values
// may therefore take any form that the host's loaders read back.
inline constexpr const char* kx_catalog_g_typ = "kx-catalog-modul::*kx-catalog-g-typ*";
inline constexpr const char* kx_catalog_parameter_verz =
    "kx-catalog-modul::*kx-catalog-parameter-verz*";
inline constexpr const char* kx_catalog_g_varflags = "kx-catalog-modul::*kx-catalog-g-varflags*";
inline constexpr const char* kx_catalog_g_titel = "kx-catalog-modul::*kx-catalog-g-titel*";
inline constexpr const char* kx_catalog_g_gridwerte = "kx-catalog-modul::*kx-catalog-g-gridwerte*";
inline constexpr const char* kx_catalog_g_var_titel = "kx-catalog-modul::*kx-catalog-g-var_titel*";
inline constexpr const char* kx_catalog_g_varwerte = "kx-catalog-modul::*kx-catalog-g-varwerte*";

// Set by this module.

// A text, the user's catalogue directory (`Startup::kx_cat_uict_get_company_dir`), at activation.
inline constexpr const char* kx_catalog_library_dir = "kx-catalog-modul::*kx-catalog-library-dir*";
// What the browser's main window lets the user choose: one of `browser_action`.
inline constexpr const char* kx_cat_uict_curr_aplly_actions =
    "kx-catalog-modul::*kx-cat-uict-curr-aplly-actions*";
// A list of texts, the company's own main groups, such as "firma"; set by `catalog_initialize`.
inline constexpr const char* kx_catalog_all_main_company_groups =
    "kx-catalog-modul::*kx-catalog-all-main-company-groups*";
// Only declared: `Startup::kx_catalog_define_language_dependent_columns_substitute` gives its
// value.
inline constexpr const char* kx_catalog_language_dependent_columns_substitute =
    "kx-catalog-modul::*kx-catalog-language-dependent-columns-substitute*";
// A text, "pm", set at activation.
inline constexpr const char* kx_cat_uict_pixel_postfix =
    "kx-catalog-modul::*kx-cat-uict-pixel-postfix*";
// The host module of the workgroup integration.
inline constexpr const char* kx_catalog_jvxe_module_name =
    "kx-catalog-modul::*kx-catalog-jvxe-module-name*";
// The path of the last load's owner, a text; NIL until a load dialog has placed a part.
inline constexpr const char* kx_catalog_load_last_owner_path =
    "kx-catalog-modul::*kx-catalog-load-last-owner-path*";
// The remembered reset switch of the reference-system dialogs.
inline constexpr const char* kx_catalog_pnull_ruecksetzen =
    "kx-catalog-modul::*kx-catalog-pnull-ruecksetzen*";

}  // namespace catalog::variable
