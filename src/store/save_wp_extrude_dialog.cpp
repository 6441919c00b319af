/*
 * Stores the profile of a workplane, either as a new entry in a group or over an existing entry.
 * The chosen target decides which: dd_after_input_gr keeps the answer in ist_gruppe_, which
 * governs both the icon window and the overwrite flag in OK. Workplane and target may come in
 * either order, since both inputs call show_icon.
 */
#include "dialog/registration.h"
#include "store/store_dialogs.h"
#include "store/storing_dialog.h"

namespace catalog {
namespace {

class SaveWpExtrudeDialog : public StoringDialog {
 public:
  using StoringDialog::StoringDialog;

  static Definition define() {
    using namespace declare;
    return {
        .name = "kx-catalog-save-wp-extrude-dialog",
        .title = Message::store_extrusion_title,
        .help_anchor = "Speichern_AE",
        .variables =
            {
                icon_size("l"),
                icon_size("b"),
                selection("wp", Focus::workplane, Message::profile, Message::pick_profile)
                    .typed(ValueType::wp_with_profile, ToggleValueType::workplane)
                    .must()
                    .checked_by(&SaveWpExtrudeDialog::dd_check_wp)
                    .after_input(&SaveWpExtrudeDialog::dd_after_input_wp)
                    .refreshes({.value = {"name"}}),
                string("name", Message::entry_name, Message::enter_entry_name)
                    .host_qualifier()
                    .must(),
                string("gr", Message::group_or_entry, Message::choose_group_or_entry)
                    .must()
                    .before_input(&SaveWpExtrudeDialog::choose_target)
                    .after_input(&SaveWpExtrudeDialog::dd_after_input_gr),
            },
    };
  }

 private:
  Refusal dd_check_wp(Object workplane) { return module_.inquiries.wp_with_profile_p(workplane); }

  // The workplane's name replaces a typed one, on purpose.
  void dd_after_input_wp() {
    show_icon();
    set_value(name_, module_.inquiries.vn_inq_obj_basename(*wp_));
  }

  void choose_target() { open_browser(browser_action::entries_and_groups, "MENU PARAMETER"); }

  void dd_after_input_gr() {
    module_.browser.kx_cat_uict_hide_main_window();
    // A result of 0 counts as a group; any other makes the target an entry to overwrite.
    ist_gruppe_ =
        module_.library.kx_cat_uict_group_csl_file_to_ltab(*gr_, "KX-CATALOG-SAVE-WP-LTAB") == 0;
    show_icon();
  }

  // Only a new entry needs an icon.
  void show_icon() override {
    // Closes even when nothing opens afterwards: if the user changes the target from a group to an
    // entry, the icon window has to go.
    close_icon_window();
    if (wp_ && ist_gruppe_) open_icon_window(*wp_);
  }

  Value ok() override { return save({.object = *wp_, .overwrite = !ist_gruppe_, .name = *name_}); }

  // False until a target has been examined, which OK would take as overwriting; "gr" is a required
  // input, so its after_input step comes first.
  bool ist_gruppe_ = false;  // the target is a group rather than an entry to overwrite
  Cell<Object> wp_{slot("wp")};
  Cell<std::string> name_{slot("name")};
};

}  // namespace

void register_kx_catalog_save_wp_extrude_dialog(Module& module) {
  register_dialog<SaveWpExtrudeDialog>(module);
}

}  // namespace catalog
