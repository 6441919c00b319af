/*
 * Creates a workplane at the reference system of a picked part and lets the user rename it, move
 * it to another owner or go on to the next one. Accepted changes of part, name or owner lead to
 * erzeuge_wp, which has workplane_ delete the previous workplane before it creates one from the
 * three current values. A workplane is therefore replaced and not edited, and next_action is the
 * step that takes it out of this cycle. akt_wp_ holds the workplane to go back to when the dialog
 * is cancelled or nothing could be created.
 */
#include "addon/placing.h"
#include "dialog/registration.h"
#include "host/system.h"
#include "refsystem/reference_dialog.h"
#include "refsystem/refsystem_dialogs.h"

namespace catalog {
namespace {

// The workplane is created as soon as a part is picked, and again after every change.
class PnullAeKsystDialog : public Dialog {
 public:
  using Dialog::Dialog;

  static Definition define() {
    using namespace declare;
    using Self = PnullAeKsystDialog;
    return {
        .name = "kx-pnull-ae-ksyst-dialog",
        .title = Message::workplane_at_reference_title,
        .help_anchor = "refsyst_def",
        .variables =
            {
                part_variable().with_wire_and_face_parts().after_input(&Self::erzeuge_wp),
                string("name", Message::workplane_name, Message::enter_workplane_name)
                    .host_qualifier()
                    .before_input(&Self::remember_name)
                    .after_input(&Self::dd_after_input_name),
                selection("besitzer", Focus::part_or_assembly | Focus::wpset | Focus::workplane,
                          Message::workplane_owner, Message::pick_workplane_owner)
                    .highlighted()
                    .shown_as_path()
                    .shown_as(&Self::owner_path)
                    .modifiable(Aspect::contents)
                    .after_input(&Self::dd_after_input_besitzer),
                push("next", Message::next_workplane, &Self::next_action)
                    .refreshes({.value = {"name"}})
                    .then("teil_bgr"),
            },
        .must_check = false,
    };
  }

 private:
  void initialize() override {
    // The owner row is still empty here, so owner() yields the root, which is also the owner
    // proposed next; name and owner fit together.
    propose_name();
    propose(besitzer_, root_object(module_));
  }

  // A part or a workplane stands for its own owner.
  Object owner() {
    if (!besitzer_) return root_object(module_);
    // A picked assembly or workplane set is itself the owner; for a part or workplane the
    // workplane is created beside it.
    const bool is_leaf =
        accepts(Focus::part | Focus::workplane, module_.inquiries.sel_item_type(*besitzer_));
    return is_leaf ? owner_of(module_, *besitzer_) : *besitzer_;
  }

  std::string owner_path() { return module_.inquiries.vn_inq_obj_pathname(owner()); }

  void propose_name() {
    name_.set(module_.inquiries.vn_gen_obj_basename(Focus::workplane, owner(), {}));
  }

  void erzeuge_wp() {
    if (!teil_bgr_) return;
    // The old workplane is deleted first, so its name is free again for a new one under the same
    // owner.
    workplane_.renew(
        [&] { module_.references.kx_pnull_part_erz_ksyst_ae(*teil_bgr_, *name_, owner()); });
    // The old workplane may be gone although no new one came, so the remembered one is made
    // current again. If the old one could not be deleted, get() still returns it and nothing is
    // restored.
    if (!workplane_.get()) restore_workplane();
  }

  void dd_after_input_besitzer() {
    // The pick may be the dialog's own workplane, through any instance of its owner.
    const Object parent = owner();
    // The deletion can take the picked object with it, which is why parent is worked out
    // beforehand. Example: the pick is the dialog's own workplane in assembly A; parent is A, the
    // workplane goes, besitzer_ becomes A, and the new workplane is created in A.
    workplane_.loesche_letzte();
    if (besitzer_ && !module_.inquiries.exists(*besitzer_)) {
      forget(besitzer_);
      besitzer_.set(parent);
    }
    erzeuge_wp();
  }

  // Runs before the input, because afterwards name_ already holds the new text and restore_name
  // would have nothing to go back to.
  void remember_name() { name_merken_ = *name_; }

  // A name that check_name refuses is put back without touching the workplane that stands.
  void dd_after_input_name() {
    if (const Refusal refusal = check_name(*name_)) {
      module_.displays.vn_display_error(*refusal);
      return restore_name();
    }
    // Without a workplane beforehand, a missing one afterwards says nothing about the name, so the
    // typed name then stays.
    const bool had_one = workplane_.get().has_value();
    erzeuge_wp();
    // The host can refuse a name that no path leads to.
    if (had_one && !workplane_.get()) {
      restore_name();
      // The failed attempt has already deleted the old workplane, so it is created again under the
      // old name.
      erzeuge_wp();
    }
  }

  void restore_name() {
    name_.set(name_merken_);
    value_to_gui(name_);
  }

  Refusal check_name(const std::string& name) {
    if (!is_base_name(name))
      return "a workplane's name cannot be empty, \".\" or \"..\", or hold \"/\" or \":\"";
    const std::string parent = owner_path();
    // The root's path already ends in a slash: "/" and "w1" give "/w1", while "/a" and "w1" give
    // "/a/w1".
    const std::optional<Object> present =
        module_.inquiries.vn_pathname_to_obj((parent == "/" ? parent : parent + "/") + name);
    // The dialog's own workplane may hold the name, since it is deleted before the new one is
    // created.
    if (present && present != workplane_.get()) return module_.text(Message::name_taken);
    return {};
  }

  // Keeps the workplane, also against a later cancel. A second press makes another, on purpose.
  void next_action() {
    erzeuge_wp();
    // From here on a cancel goes back to the workplane just kept, no longer to the one from before
    // the dialog.
    akt_wp_ = module_.inquiries.vn_inq_curr_wp();
    workplane_.keep();
    // The kept workplane now occupies its name, so the next one needs a fresh proposal.
    propose_name();
    value_to_gui(name_);
  }

  // The workplane already stands by now, so what is left is to mark the owner's path as modified.
  Value ok() override {
    if (besitzer_) module_.modelling.set_path_modified(Aspect::contents, {*besitzer_});
    return {};
  }

  Value cancel() override {
    // Workplanes released by next_action are no longer held here and stay in the model.
    workplane_.loesche_letzte();
    restore_workplane();
    return {};
  }

  void restore_workplane() {
    if (akt_wp_) call_action([&] { module_.modelling.current_wp(*akt_wp_); });
  }

  GeneratedWorkplane workplane_{module_};
  std::optional<Object> akt_wp_ = module_.inquiries.vn_inq_curr_wp();  // current again after cancel
  std::string name_merken_;                                            // the name before its input

  Cell<Object> teil_bgr_{slot("teil_bgr")};  // the part or assembly
  Cell<std::string> name_{slot("name")};
  Cell<Object> besitzer_{slot("besitzer")};  // the owner, as picked
};

}  // namespace

void register_kx_pnull_ae_ksyst_dialog(Module& module) {
  register_dialog<PnullAeKsystDialog>(module);
}

}  // namespace catalog
