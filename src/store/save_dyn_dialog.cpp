/*
 * Stores a part with its dynamic relations and finds out by itself where a part that came from the
 * catalogue belongs. Once the part is chosen, dd_after_input_teil refuses one without relations
 * and looks for the group of its former entry. If there is one, the group is filled in and its row
 * hidden; otherwise the user picks a group. home_group_ carries the finding on to OK.
 */
#include "core/menus.h"
#include "dialog/registration.h"
#include "store/store_dialogs.h"
#include "store/storing_dialog.h"

namespace catalog {
namespace {

class SaveDynDialog : public StoringDialog {
 public:
  using StoringDialog::StoringDialog;

  static Definition define() {
    using namespace declare;
    return {
        .name = "kx-catalog-save-dyn-dialog",
        .title = Message::store_title,
        .help_anchor = "Speichern_Dyn",
        .variables =
            {
                icon_size("l"),
                icon_size("b"),
                selection("teil", Focus::part_or_assembly, Message::dynamic_part_row,
                          Message::pick_dynamic_part)
                    .typed(ValueType::part_assembly, ToggleValueType::part)
                    .must()
                    .modifiable(Aspect::contents)
                    .before_input(&SaveDynDialog::close_browser)
                    .after_input(&SaveDynDialog::dd_after_input_teil)
                    .refreshes({.full = {"gr"}}),
                string("gr", Message::group, Message::choose_group)
                    .must()
                    .can_hide()
                    .before_input(&SaveDynDialog::choose_group),
            },
    };
  }

 private:
  bool prerequisite() override { return dynamic_modelling_is_active(module_); }

  void show_icon() override { open_icon_window(teil_.get()); }
  void choose_group() { open_browser(browser_action::groups, "MENU"); }
  void close_browser() { module_.browser.kx_cat_uict_hide_main_window(); }

  void dd_after_input_teil() {
    if (!module_.library.kx_catalog_get_dyn_rset(*teil_)) {
      module_.show_error(Message::no_relation_set);
      // Empties the required input again, so that a part without relations cannot reach OK.
      return teil_.clear();
    }

    // If the lookup below fails before it assigns, the group found for a part chosen earlier must
    // not remain.
    home_group_.reset();
    call_action([&] { home_group_ = check_para_teil_exists(); });
    vn_set_variable_status(gr_, {.visible = !home_group_});
    if (home_group_) {
      gr_.set(home_group_);
      value_to_gui(gr_);
      close_browser();
    } else {
      // Closed first, so that the window opens afresh for the part chosen now.
      close_icon_window();
      show_icon();
    }
  }

  // The group of the entry that the part came from, if that is still there.
  std::optional<std::string> check_para_teil_exists() {
    Library& library = module_.library;
    // Each test that fails yields no group, which makes the dialog ask for one. The first
    // attribute serves as the path of the former entry, so it is checked for being there and not
    // empty before the library looks it up.
    if (!library.kx_catalog_check_dyn_generic_part(*teil_)) return {};
    const std::vector<std::string> attributes = library.kx_catalog_lies_object_attributes(*teil_);
    if (attributes.empty() || attributes.front().empty()) return {};
    if (!library.kx_cat_uict_check_object_exists(attributes.front())) return {};
    return library.kx_get_parent_path_check(attributes.front());
  }

  // In any other group the part is a new entry, which may not replace one of its name.
  Value ok() override {
    module_.modelling.set_path_modified(Aspect::contents, {*teil_});
    // An empty home_group_ equals no string, so a part without a former group never overwrites.
    // One that came from "a" overwrites in "a" but not in "b".
    return save({.object = *teil_, .dynamic = true, .overwrite = home_group_ == *gr_});
  }

  std::optional<std::string> home_group_;
  Cell<Object> teil_{slot("teil")};  // the part
};

}  // namespace

void register_kx_catalog_save_dyn_dialog(Module& module) { register_dialog<SaveDynDialog>(module); }

}  // namespace catalog
