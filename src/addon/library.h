#pragma once

#include <optional>
#include <string>
#include <vector>

#include "host/interface.h"
#include "host/value.h"

// The catalogue itself. A catalogue path is "GROUP/NAME"; one that leads out of the catalogue is
// refused wherever it is given.
namespace catalog {

// What the browser lets the user choose, the value of `kx_cat_uict_curr_aplly_actions`: groups,
// entries, or both. These are texts, compared as texts exactly as written, never symbols.
namespace browser_action {
inline constexpr const char* groups = "KX-CATALOG-MODUL::kx-cat-uict-set-select-grp-actions";
inline constexpr const char* entries =
    "KX-CATALOG-MODUL::kx-cat-uict-set-select-part-and-para-actions";
inline constexpr const char* entries_and_groups =
    "KX-CATALOG-MODUL::kx-cat-uict-set-select-part-para-and-grp-actions";
}  // namespace browser_action

// The browser's main window. It does not wait: a dialog opens it as it enters a text row (the
// group to store in, the favourite to remove), and then waits at that row's prompt. The user's
// choice in the window, a catalogue path of a group or an entry, the host gives to that waiting
// prompt as a text input, as if typed (`ActionLoop`, "An input for a waiting action"), and the
// user may type the path there instead. The host takes a choice only as the value of
// `kx_cat_uict_curr_aplly_actions` allows, as read when it is made: another is shown as an error,
// and gives no input. Closing the window gives none either. Opening it again replaces what it
// shows.
class Browser : public Interface {
 public:
  // Brings the browser up to date with the current standard, whose main group it takes from
  // "kx-catalog-modul::kx-catalog-get-main-group-name". Returns T.
  virtual Value kx_cat_uict_init() = 0;
  // Resets the main window's search controls before it is opened.
  virtual void kx_cat_uict_init_main_window() = 0;
  // Opens the window at the group. The view mode is "MENU", "MENU PARAMETER" or "PART PARAMETER".
  virtual void kx_cat_uict_call_main_window(const std::string& group,
                                            const std::string& view_mode) = 0;
  // The same window with the company's groups only.
  virtual void kx_cat_uict_call_reduced_main_window(const std::string& group,
                                                    const std::string& view_mode) = 0;
  // Applies the window's search controls, as `Graphics` has set them, to the open window.
  virtual void kx_cat_uict_filter_curr_grp() = 0;
  // Harmless when the window is closed.
  virtual void kx_cat_uict_hide_main_window() = 0;
};

// What the catalogue knows about a placed part: its catalogue path, and for a parametric part
// its row or value (`titel`), empty for a stored one, and the parameters.
struct TableAttributes {
  Value path;
  Value titel;      // title
  Value gridwerte;  // grid values
  Value var_titel;  // variable titles
  Value varwerte;   // variable values
};

// Loading a part from the catalogue. Each loader first empties `kx_catalog_part_to_pos` and
// `kx_cat_uict_something_selected`. Only on success does it set them, to a new instance under the
// root and true, and all seven last-part settings (`addon/variables.h`). A loader that loads
// nothing leaves them empty, and the model as it was. The instance bears the name of the part
// that the entry holds, or for a table's row the row's part (the row "M8x25" of
// "normteile/screws/din933" gives "din933-m8x25", never "din933"), made unique under the root as
// `Modelling` makes names unique ("din125-6.4", then "din125-6.4.1"), and stands where its entry
// puts it, each load alike: at the global origin with the global axes, for an entry that gives its
// part no frame of its own. The module's seats are all absolute, so a part stays there only when
// the user places it nowhere. A catalogue whose directory is gone, as when its drive was unmounted
// while the host runs, is an error that names it, here and in `Library`, never an empty catalogue.
class Loaders : public Interface {
 public:
  // Opens the browser at the start group, the current standard's main group when none is given,
  // and waits for the user in an input loop of its own: the state machine that calls it does not
  // return meanwhile, and its action runs rather than waits. Returns when the user has chosen an
  // entry (its path, and for a parametric one the row or the values), which it loads, or has
  // closed the browser, cancelled or turned away, which loads nothing; the dialog then decides
  // what follows (the load dialog at its start ends cancelled). A choice that cannot be loaded,
  // and any other input, is shown as an error, and the browser stays open. The rules of such a
  // loop are those of `Displays::vn_display_question`.
  virtual void kx_catalog_laden(const std::optional<std::string>& start_group) = 0;
  // The parametric part that was loaded last: in this session, else the one that the last-part
  // settings name. Fails when there is none.
  virtual void kx_catalog_laden_para_zuletzt() = 0;
  // The stored part that the last-part settings name (type "PART", path in `kx_catalog_g_titel`).
  virtual void kx_normteil_normal_load_and_create() = 0;
  // The parametric part that the last-part settings name (the entry in `kx_catalog_parameter_verz`,
  // its values in `kx_catalog_g_varwerte`). Fails when they name none.
  virtual void kx_catalog_lade_parameterteil() = 0;

  // Gives the instance the catalogue's attributes, the path first; replaces those it had.
  virtual void kx_catalog_add_table_attributes(Object instance, const TableAttributes& values) = 0;
  // The name that the loaded part is to bear in the assembly, when the loader had to give it
  // another one under the root; empty when it bears its own.
  virtual std::optional<std::string> kx_catalog_get_user_base_instance_name_to_obj(
      Object part, Object assembly) = 0;
};

// The size of an entry's icon, in pixels.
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

// Storing into the catalogue, and what it holds.
class Library : public Interface {
 public:
  // Stores the object as an entry, and closes the icon window. Fails for another kind of object,
  // a group that does not exist, a name that is no base name, a group that may not be changed, and
  // a catalogue that is gone; these checks, the refusal of a name that exists among them, come
  // first. An entry that would be replaced by what it holds already is not written, and one that
  // may not be written is then no error: what it holds is compared, not its text, so an entry
  // written by hand, with comments or numbers spelled otherwise (-8.0 for -8), stays as it is; for
  // a host whose entries are no text, an entry that its own store finds equal in all that it
  // stores of it (the object's contents, name, icon and attributes), not merely the same name.
  // A part that goes back into the entry that it was loaded from (`overwrite`) is refused, and the
  // error says why and what to do, where that entry was stored anew since the load, as by another
  // host: a newer design is never overwritten without a word. Once this host has stored the part
  // there, the part counts as loaded from what it stored, also in a later session of its model;
  // for every other part loaded from that entry, this host's store counts as stored anew, in the
  // same session too.
  // An entry is replaced under a lock that every host which replaces it takes, with these checks
  // made inside it on the entry as it then stands, so that another host's store of it at the same
  // moment is never written over; where another holds the lock too long, nothing is stored, and
  // the error says so and to store it again.
  virtual void kx_catalog_save(const SaveRequest& request) = 0;
  // Whether only the company's own groups may be changed.
  virtual bool kx_catalog_inq_modifications_only_for_company() = 0;
  // Whether the standard's main group holds any entry; false when it does not exist.
  virtual bool kx_catalog_check_installed_standard(const std::string& main_group) = 0;
  // Whether the catalogue has an entry, not a group, at the path.
  virtual bool kx_cat_uict_check_object_exists(const std::string& path) = 0;
  // The path of the group that holds the entry or group; empty for a main group.
  virtual std::string kx_get_parent_path_check(const std::string& path) = 0;
  // Fills the logical table with what the group holds: a row for each entry and group below it,
  // with the columns "object" (its path) and "group" (whether it is one). 0 when that worked,
  // another number when not; it does not throw.
  virtual int kx_cat_uict_group_csl_file_to_ltab(const std::string& group,
                                                 const std::string& table) = 0;

  // The relation set of the part's contents, which makes it dynamic; NIL when it has none.
  virtual Value kx_catalog_get_dyn_rset(Object part) = 0;
  // Whether it is the dynamic part itself rather than one size of it.
  virtual bool kx_catalog_check_dyn_generic_part(Object part) = 0;
  // The part's attributes as texts, empty when it has none; the first is the catalogue path that
  // it came from.
  virtual std::vector<std::string> kx_catalog_lies_object_attributes(Object part) = 0;
};

// The favourites, by way of a logical table with the column "object", which holds the entries'
// paths.
class Favorites : public Interface {
 public:
  // Makes the table anew from the stored favourites. None stored are an empty table; damaged ones
  // fail.
  virtual void kx_cat_uict_read_favorites(const std::string& table) = 0;
  // Brings the stored favourites in line with the table: adds the paths that the table gained and
  // removes those that it lost since `kx_cat_uict_read_favorites` made it, so that what another
  // host changed meanwhile stays. Fails, and writes nothing, when the stored ones are damaged,
  // since they may be mended, or when they cannot be written. The module's favourites commands
  // add the last part's path (`*kx-catalog-g-titel*` or `*kx-catalog-parameter-verz*` of
  // `addon/variables.h`), not what the browser shows. A table is a set of paths: one that it holds
  // twice counts once and is stored once, and one that the stored favourites hold twice stays as
  // stored unless the table lost it. A table that was never read has lost nothing: it adds what it
  // holds and removes nothing. Where the table lost
  // and gained nothing since it was read or last written, nothing is read or written, the table
  // stays as it is, and it does not fail; where the stored favourites hold what it would make of
  // them already, nothing is written: a file that a group shares keeps its owner, and one that may
  // not be written is no error. After a write, also one that wrote nothing for that reason, the
  // table holds the favourites as stored, as after a read, and they count as read.
  virtual void kx_cat_uict_write_favorites(const std::string& table) = 0;
  // Whether the table, as read, holds the path.
  virtual bool kx_cat_uict_object_is_favorite(const std::string& table, const std::string& key) = 0;
};

}  // namespace catalog
