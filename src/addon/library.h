#pragma once

#include <optional>
#include <string>
#include <vector>

#include "host/interface.h"
#include "host/value.h"

// The catalogue itself. A catalogue path is "GROUP/NAME"; one that leads out of the catalogue is
// refused wherever it is given.
namespace catalog {

namespace browser_action {
inline constexpr const char* groups = "KX-CATALOG-MODUL::kx-cat-uict-set-select-grp-actions";
inline constexpr const char* entries =
    "KX-CATALOG-MODUL::kx-cat-uict-set-select-part-and-para-actions";
inline constexpr const char* entries_and_groups =
    "KX-CATALOG-MODUL::kx-cat-uict-set-select-part-para-and-grp-actions";
}  // namespace browser_action

// The browser's main window. It does not wait: a choice reaches the dialog as one string input.
class Browser : public Interface {
 public:
  // Brings the browser up to date with the current standard.
  virtual Value kx_cat_uict_init() = 0;
  virtual void kx_cat_uict_init_main_window() = 0;
  // The view mode is "MENU", "MENU PARAMETER" or "PART PARAMETER".
  virtual void kx_cat_uict_call_main_window(const std::string& group,
                                            const std::string& view_mode) = 0;
  // The same window with the company's groups only.
  virtual void kx_cat_uict_call_reduced_main_window(const std::string& group,
                                                    const std::string& view_mode) = 0;
  // Applies the window's search controls.
  virtual void kx_cat_uict_filter_curr_grp() = 0;
  // Harmless when the window is closed.
  virtual void kx_cat_uict_hide_main_window() = 0;
};

// What the catalogue knows about a placed part; the first is its catalogue path.
struct TableAttributes {
  Value path;
  Value titel;
  Value gridwerte;
  Value var_titel;
  Value varwerte;
};

// Each loader first empties `kx_catalog_part_to_pos` and `kx_cat_uict_something_selected`. Only on
// success does it set them, to a new instance under the root and true, and the last-part settings.
class Loaders : public Interface {
 public:
  // Waits for a choice in the browser; closing it without one loads nothing.
  virtual void kx_catalog_laden(const std::optional<std::string>& start_group) = 0;
  // The parametric part that was loaded last.
  virtual void kx_catalog_laden_para_zuletzt() = 0;
  // The stored or the parametric part that the last-part settings name.
  virtual void kx_normteil_normal_load_and_create() = 0;
  virtual void kx_catalog_lade_parameterteil() = 0;

  virtual void kx_catalog_add_table_attributes(Object instance, const TableAttributes& values) = 0;
  // The name that the user wants a loaded part to bear in the assembly, if any.
  virtual std::optional<std::string> kx_catalog_get_user_base_instance_name_to_obj(
      Object part, Object assembly) = 0;
};

struct IconSize {
  double l = 0;
  double b = 0;
};

struct SaveRequest {
  Object object;  // a part, an assembly, or a workplane with a profile
  std::string group;
  bool dynamic = false;
  // False: a name that exists is refused. True: an entry is replaced. For a dynamic part it is the
  // one that its first attribute names, which must lie in the group; for a workplane `group` is the
  // entry itself, and must be an extrusion.
  bool overwrite = false;
  IconSize icon;
  std::optional<std::string> name;  // the object's own when empty
};

// Storing into the catalogue.
class Library : public Interface {
 public:
  // Also refuses a group that may not be changed.
  virtual void kx_catalog_save(const SaveRequest& request) = 0;
  virtual bool kx_catalog_inq_modifications_only_for_company() = 0;
  virtual bool kx_catalog_check_installed_standard(const std::string& main_group) = 0;
  virtual bool kx_cat_uict_check_object_exists(const std::string& path) = 0;
  // The group that holds the entry or group.
  virtual std::string kx_get_parent_path_check(const std::string& path) = 0;
  // Loads a group's contents into the logical table; 0 when that worked.
  virtual int kx_cat_uict_group_csl_file_to_ltab(const std::string& group,
                                                 const std::string& table) = 0;

  // The part's dynamic relation set; NIL when it has none.
  virtual Value kx_catalog_get_dyn_rset(Object part) = 0;
  // Whether it is the dynamic part itself rather than one size of it.
  virtual bool kx_catalog_check_dyn_generic_part(Object part) = 0;
  // Reads the part's attributes; the first is the catalogue path that it came from.
  virtual std::vector<std::string> kx_catalog_lies_object_attributes(Object part) = 0;
};

// The favourites, by way of a logical table with the column "object".
class Favorites : public Interface {
 public:
  // Missing favourites are an empty table; damaged ones fail.
  virtual void kx_cat_uict_read_favorites(const std::string& table) = 0;
  // Replaces the favourites with the table's rows. Fails, and writes nothing, when the stored ones
  // are damaged, since they may be mended.
  virtual void kx_cat_uict_write_favorites(const std::string& table) = 0;
  virtual bool kx_cat_uict_object_is_favorite(const std::string& table, const std::string& key) = 0;
};

}  // namespace catalog
