/*
 * Sets a reference system from a temporary workplane that the user moves into place. Picking a
 * part runs the dialog kx-pnull-ae-ksyst-dialog, which creates a workplane at the part's present
 * reference system; the positioning row then moves that workplane, and ok takes the new reference
 * system from it. workplane_ owns the workplane for deletion, while ae_gen_ is the row that shows
 * it and that ok reads. clean_up removes it again, whatever the ending.
 */
#include "addon/windows.h"
#include "dialog/registration.h"
#include "host/runtime.h"
#include "refsystem/reference_dialog.h"
#include "refsystem/refsystem_dialogs.h"

namespace catalog {
namespace {

class PnullDirDialog : public ReferenceDialog {
 public:
  using ReferenceDialog::ReferenceDialog;

  static Definition define() {
    using namespace declare;
    return {
        .name = "kx-pnull-dir-dialog",
        .title = Message::reference_by_positioning,
        .help_anchor = "refsyst_def",
        .variables =
            {
                part_variable()
                    .must()
                    .after_input(&PnullDirDialog::dd_after_input_teil_bgr)
                    .refreshes({.value = {"ae_gen"}, .state = {"rekursiv"}}),
                boolean("rekursiv", Message::recursive).disabled(),
                // Never enabled: the workplane in this row gets deleted.
                selection("ae_gen", Focus::workplane, Message::workplane, Message::pick_workplane)
                    .typed(ValueType::wp, ToggleValueType::workplane)
                    .must()
                    .disabled(),
                positioning("positioning", ValueType::wp_position)
                    .must()
                    .optional()
                    .aliases({"par_face", "par_wp", "norm_wp", "on_clipplane", "on_clipping_plane",
                              "from_view_sketch", "on_axis", "pt_pt_pt", "pt_dir", "match_3pt",
                              "world_origin", "translate", "rotate", "dynamic", "set_knobs",
                              "pos_dynamic"}),
                reset_variable(),
            },
        .aspects = {.enable = true, .optional = true},
    };
  }

 private:
  void dd_after_input_teil_bgr() {
    const Object part = *teil_bgr_;
    // The switch keeps its value while it is disabled, on purpose.
    vn_set_variable_status(rekursiv_,
                           {.enable = module_.inquiries.sel_item_type(part) != Focus::part});

    // The called dialog creates its workplane as soon as it receives the part, and renew
    // recognises it by the change of the current workplane. If the previous one cannot be deleted,
    // renew returns false without calling the dialog; the row is then emptied, but workplane_
    // still holds the old one, so that clean_up can try again.
    const bool renewed = workplane_.renew([&] {
      module_.runtime.funcall("kx-catalog-modul::kx-pnull-ae-ksyst-dialog",
                              {Keyword{"teil_bgr"}, part});
    });
    // A workplane that stands at the previous part is of no use to this one.
    ae_gen_.set(renewed ? workplane_.get() : std::nullopt);
    value_to_gui(ae_gen_);
    // Without a workplane there is nothing to show beside the part.
    if (ae_gen_) call_action([&] { module_.windows.kx_pnull_show_part_ae(part, *ae_gen_); });
  }

  // The positioning row moves the workplane and leaves the part where it is.
  std::optional<Object> positioned_object() override { return ae_gen_.get(); }

  // The disabled workplane row cannot be filled by hand, so the message sends the user back to the
  // part, whose input tries the creation again. This also protects ok, which reads ae_gen_
  // unchecked. A missing part is left to its own must row.
  Refusal ok_refusal() override {
    if (ae_gen_ || !teil_bgr_) return {};
    return "there is no workplane to take the reference system from: pick the part again with "
           ":teil_bgr";
  }

  // The switch's value is passed on even while it is disabled for a single part.
  Value ok() override { return set_reference_system(*ae_gen_, *rekursiv_); }

  void clean_up(Ending /*ending*/) override {
    // The temporary workplane is deleted before the earlier one is made current again, so the
    // deletion cannot disturb what was restored. In the same way the dialog's viewport goes before
    // the former viewport comes back.
    workplane_.loesche_letzte();
    start_state_.restore_workplane();
    call_action([&] { module_.windows.kx_pnull_del_vp(); });
    start_state_.restore_viewport();
  }

  StartState start_state_{module_};
  GeneratedWorkplane workplane_{module_};
  Cell<bool> rekursiv_{slot("rekursiv")};  // the components of an assembly too
  Cell<Object> ae_gen_{slot("ae_gen")};    // the generated workplane
};

}  // namespace

void register_kx_pnull_dir_dialog(Module& module) { register_dialog<PnullDirDialog>(module); }

}  // namespace catalog
