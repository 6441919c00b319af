/*
 * Stores a chosen part or assembly in a catalogue group. Choosing the part opens the icon window
 * on it, and the group comes from the browser. OK passes on the part alone, and the base class
 * adds group and icon size in save().
 */
#include "core/model_management.h"
#include "dialog/registration.h"
#include "store/store_dialogs.h"
#include "store/storing_dialog.h"

namespace catalog {
namespace {

class SaveDialog : public StoringDialog {
 public:
  using StoringDialog::StoringDialog;

  static Definition define() {
    using namespace declare;
    return {
        .name = "kx-catalog-save-dialog",
        .title = Message::store_title,
        .help_anchor = "Speichern",
        .variables =
            {
                icon_size("l"),
                icon_size("b"),
                selection("teil", Focus::part_or_assembly, Message::part,
                          Message::pick_part_to_store)
                    .must()
                    .highlighted()
                    .with_wire_and_face_parts()
                    .with_select_menu()
                    .after_input(&SaveDialog::show_icon),
                string("gr", Message::group, Message::choose_group)
                    .must()
                    .before_input(&SaveDialog::choose_group),
            },
        .pre_init = false,
    };
  }

 private:
  void start() override {
    // Goes first because clean_up() restores the window placements that this call stores, also
    // when the next line cancels the dialog.
    StoringDialog::start();
    cancel_unless_coupled(module_);
  }

  // A changed icon size leads here too, possibly before a part is chosen; get() then passes on no
  // object.
  void show_icon() override { open_icon_window(teil_.get()); }
  void choose_group() { open_browser(browser_action::groups, "MENU PARAMETER"); }
  Value ok() override { return save({.object = *teil_}); }

  Cell<Object> teil_{slot("teil")};  // the part
};

}  // namespace

void register_kx_catalog_save_dialog(Module& module) { register_dialog<SaveDialog>(module); }

}  // namespace catalog
