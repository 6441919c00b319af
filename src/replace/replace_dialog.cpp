/*
 * Replaces picked parts or assemblies in the model by a newly loaded part. Loading wraps the part
 * in a positioning assembly and proposes a position taken from the first target; the user can then
 * move that assembly before ok sends a replacement request. source_ links these steps: it is set
 * once a part is loaded and wrapped, and emptied when the temporary part is deleted, which happens
 * on cancel, before another part takes its place and after the replacement. Targets must lie
 * outside the new part, because it is deleted at the end.
 */
#include "replace/replace_dialog.h"

#include <algorithm>
#include <set>

#include "addon/variables.h"
#include "core/helpers.h"
#include "core/model_management.h"
#include "dialog/registration.h"
#include "host/action_loop.h"
#include "placement/load_procedures.h"
#include "placement/placement.h"

namespace catalog {
namespace {

class ErsetzenDialog : public Dialog {
 public:
  using Dialog::Dialog;

  static Definition define() {
    using namespace declare;
    return {
        .name = "kx-catpos-part-ersetzen-ex",
        .title = "Teil Ersetzen",
        .help_anchor = "Ersetzen",
        .variables =
            {
                number("einzeln", {}, "Einzeln (0 oder 1 eingeben)")
                    .without_row()
                    .after_input(&ErsetzenDialog::dd_after_input_einzeln)
                    .refreshes({.state = {"in-baugruppe"}}),
                selection("ziel", Focus::part_or_assembly, Message::targets, Message::pick_targets)
                    .typed(ValueType::part_assembly, ToggleValueType::part_list)
                    .several()
                    .must()
                    .modifiable(Aspect::instance)
                    .after_input(&ErsetzenDialog::dd_after_input_ziel),
                selection("in-baugruppe", Focus::assembly, Message::within_assembly,
                          Message::pick_within_assembly)
                    .typed(ValueType::assembly, ToggleValueType::assembly)
                    .must()
                    .optional()
                    .can_hide()
                    .modifiable(Aspect::contents)
                    .checked_by(&ErsetzenDialog::dd_check_in_baugruppe),
                push("p-quelle", Message::new_part, &ErsetzenDialog::load_new_part),
                positioning("positioning", ValueType::part_position)
                    .must()
                    .optional()
                    .aliases({"mate_align", "translate", "rotate", "dynamic", "match_three_pts",
                              "dimension", "match_pt_dir_pt", "set_knobs", "pos_dynamic",
                              "by_ref_coord_sys"}),
            },
        .aspects = {.optional = true},
        .pre_init = false,
        .changes_title = true,
    };
  }

 private:
  // The new part ("Quelle").
  struct Source {
    // This is what gets positioned and deleted, and the part goes with it.
    Object quelle;    // its positioning assembly
    Object quelle_v;  // the part itself
    // Kept apart from the live frame so that the request can carry the proposal even after the
    // user has moved the assembly.
    Frame proposed;   // the assembly's frame after the proposal; positioning does not change it
  };

  // The value true is not the integer 1, so the dialog starts in the mode that replaces all.
  void initialize() override { einzeln_.set(Value(true)); }

  void start() override {
    // Stored before the other steps, since clean_up puts these placements back at the end.
    module_.windows.kx_catpos_store_all_window_placements();
    cancel_unless_coupled(module_);
    module_.browser.kx_cat_uict_init();
  }

  std::optional<Object> positioned_object() override {
    // Until a part is loaded there is nothing to position.
    return source_ ? std::optional(source_->quelle) : std::nullopt;
  }

  // Only the integer 1 means single, on purpose.
  bool single() const { return *einzeln_ == Value(1); }

  void dd_after_input_einzeln() {
    vn_set_dialog_title(single() ? Message::replace_one_title : Message::replace_all_title);
    // Hiding the row does not clear it: an assembly picked earlier still takes part in the
    // replacement.
    vn_set_variable_status(in_baugruppe_, {.visible = !single()});
  }

  void dd_after_input_ziel() {
    module_.modelling.vn_set_model_checkpoint();
    // The first target stands for all of them here, as it does for the proposed position.
    call_action([&] {
      module_.windows.kx_catpos_show_part_ers((*ziel_).front(), {},
                                              "KX-CATPOS-PART-ERSETZEN-EX-OK-CANCEL-HELP-GROUP");
    });
  }

  Refusal dd_check_in_baugruppe(Object assembly) {
    // The new part is deleted after the replacement, so an assembly inside it cannot serve as the
    // scope. With no part loaded there is nothing to compare.
    return source_ ? refuse_inside(module_, assembly, source_->quelle) : Refusal();
  }

  // The new part

  void load_new_part() {
    module_.modelling.vn_set_model_checkpoint();
    module_.loaders.kx_catalog_laden({});
    // The newly loaded part is fetched before the previous one is deleted. A load that brought
    // nothing still removes the previous part and then cancels the dialog.
    const std::optional<Object> part = part_to_pos(module_);
    teil_loeschen();
    if (!part) return module_.loop.cancel();

    const std::optional<Object> assembly = wrap_part(module_, *part, {});
    if (!assembly) {
      // A part without its assembly could be neither positioned nor tracked by source_, so it is
      // taken out of the model again.
      call_action([&] { module_.modelling.delete_3d(*part); });
      return;
    }
    source_ = {*assembly, *part};
    if (const auto name =
            module_.loaders.kx_catalog_get_user_base_instance_name_to_obj(*part, *assembly)) {
      // The name is a convenience: if the host refuses it, the part keeps its present one and
      // loading goes on without a message.
      call_action([&] { module_.modelling.change_name_pa(*part, *name); }, OnFailure::stay_silent);
    }
    if (ziel_) positioniere_vorschlag(*source_, (*ziel_).front());
    // Read after the proposal, if there was one, and before the user can move the assembly.
    source_->proposed = module_.situations.kx_get_object_orientation(*assembly);

    call_action([&] { module_.windows.kx_catpos_show_part_ers({}, assembly, {}); });
    module_.windows.kx_catalog_set_special_show_modes(module_.text(
        Message::replacement_view, {module_.get(variable::kx_zoravex_name).text_or_empty()}));
  }

  // Proposes a position: the new part's situation lands on the one of the same number that the
  // target was placed with. An index stored as text is ignored, on purpose.
  void positioniere_vorschlag(const Source& source, Object target) {
    Situations& situations = module_.situations;
    const std::optional<std::int64_t> index =
        situations.kx_lage_lese_einbau_von_instanz(target).integer();
    const std::optional<Frame> old =
        index ? situations.kx_lage_lese_einbausituation(target, *index) : std::nullopt;
    // Without a number, or without a situation of that number at the target, there is no frame to
    // land on. The host then positions the assembly by the target, and no number is recorded.
    if (!index || !old) {
      call_action([&] { module_.replacement.kx_tools_part_pos_ksyst(target, source.quelle); });
      return;
    }

    const Frame assembly = situations.kx_get_object_orientation(source.quelle);
    // If the new part lacks this situation, the assembly's own frame takes its place; the offset
    // below is then the identity, and the assembly's frame itself lands on the target's situation.
    const Frame own =
        situations.kx_lage_lese_einbausituation(source.quelle_v, *index).value_or(assembly);
    // The product is the situation as seen from the assembly. Example without rotation: the
    // assembly is at x = 10 and its situation at x = 15, an offset of 5; with the target's
    // situation at x = 100 the assembly moves to x = 95.
    call_action([&] { place_by_points(module_, source.quelle, *old, assembly.inverse() * own); });
    // The new part takes over the target's number, as it now sits by the same situation.
    situations.kx_lage_merke_einbau_an_instanzen({source.quelle_v}, *index);
  }

  // Deletes the new part, and with it any target that was picked inside it.
  bool teil_loeschen() {
    // False both when nothing is loaded and when the deletion fails; source_ and the targets then
    // stay as they are.
    if (!source_ || !call_action([&] { module_.modelling.delete_3d(source_->quelle); }).success)
      return false;
    source_.reset();
    std::vector<Object> targets = *ziel_;
    // Targets inside the deleted assembly no longer exist, and later steps would otherwise pass
    // dead objects to the host.
    std::erase_if(targets, [&](Object target) { return !module_.inquiries.exists(target); });
    ziel_.set(targets);
    value_to_gui(ziel_);
    return true;
  }

  // The replacement

  Value ok() override {
    // The paths are marked while the picked targets still exist; the replacement may remove them.
    module_.modelling.set_path_modified(Aspect::instance, *ziel_);
    if (in_baugruppe_) module_.modelling.set_path_modified(Aspect::contents, {*in_baugruppe_});
    module_.modelling.vn_set_model_checkpoint();
    if (!source_) {
      module_.show_error(Message::no_new_part);
      return {};
    }
    const bool replaced = main_action(*source_);
    // The deletion stands first in the condition so that it also runs after a failed replacement.
    // The result is true if both succeeded.
    return teil_loeschen() && replaced;
  }

  // Checks the targets, sends the request and then updates the attributes. When an assembly is
  // given, targets_in_assembly has already listed the instances, so the request goes out as single
  // with 1, whatever einzeln holds.
  bool main_action(const Source& source) {
    Inquiries& model = module_.inquiries;
    const std::vector<Object> picked = *ziel_;
    // Read before the replacement, because the attribute update below needs the old contents when
    // the target may be gone.
    const std::string old_contents = model.vn_inq_obj_contents_sysid(picked.front());
    const std::string new_contents = model.vn_inq_obj_contents_sysid(source.quelle_v);
    if (old_contents == new_contents ||
        std::ranges::any_of(picked, [&](Object target) { return touches(source, target); })) {
      module_.show_error(Message::replaced_by_itself);
      return false;
    }

    // The assembly counts even while its row is hidden, on purpose.
    const ReplacementRequest request{
        .new_part = source.quelle_v,
        .proposed = source.proposed,
        .targets = in_baugruppe_ ? targets_in_assembly(source, picked) : picked,
        .single = in_baugruppe_ ? Value(1) : *einzeln_,
        .texts = {module_.text(Message::one_replaced), module_.text(Message::several_replaced),
                  module_.text(Message::nothing_replaced), module_.text(Message::target_read_only)},
        .name = model.vn_inq_obj_basename(source.quelle_v)};
    if (!call_action([&] { module_.replacement.kx_tools_part_ersetzen(request); }).success)
      return false;

    // The replacement can destroy the chosen assembly, for instance when it lies inside a target,
    // so it is checked before use. Without an assembly the whole model from the root is the scope.
    const std::optional<Object> scope =
        if_alive(module_, in_baugruppe_.get().value_or(root_object(module_)));
    // In single mode the update is skipped, even if a hidden assembly widened the targets.
    if (!single() && scope) {
      module_.replacement.kx_am_kwl_update_alle_attribute_unter_baugruppe(*scope, old_contents,
                                                                          new_contents);
    }
    return true;
  }

  // Replacing such a target would destroy the new part halfway.
  bool touches(const Source& source, Object target) {
    // Both directions count: a target inside the new assembly, and a target that contains it.
    return lies_in(module_, target, source.quelle) || lies_in(module_, source.quelle, target);
  }

  // The first target, and every instance in the assembly that shares a target's contents.
  std::vector<Object> targets_in_assembly(const Source& source, const std::vector<Object>& picked) {
    // The first target is included even if it lies outside the assembly; further picked ones come
    // in through the search below.
    std::vector<Object> targets{picked.front()};
    std::set<std::string> expanded;
    for (const Object target : picked) {
      const std::string contents = module_.inquiries.vn_inq_obj_contents_sysid(target);
      // Targets with equal contents would find the same instances again. Example: T1 and T2 share
      // contents c, whose instances in the assembly are T1, T2 and T4; T1 yields T1, T2, T4, and
      // T2 is skipped.
      if (!expanded.insert(contents).second) continue;
      for (const Object instance :
           module_.replacement.kx_csysid_to_objects(contents, *in_baugruppe_)) {
        // The first target is already in the list, and instances that touch the new part are left
        // out without an error.
        if (instance != picked.front() && !touches(source, instance)) targets.push_back(instance);
      }
    }
    return targets;
  }

  Value cancel() override { return teil_loeschen(); }

  void clean_up(Ending /*ending*/) override {
    // The dialog's own viewport is removed before the former one is restored; the window
    // placements stored by start come last.
    call_action([&] { module_.windows.kx_catpos_del_vp_ers(); });
    start_state_.restore_viewport();
    start_state_.restore_workplane();
    module_.windows.kx_catpos_restore_all_window_placements();
  }

  StartState start_state_{module_};
  std::optional<Source> source_;

  Cell<Value> einzeln_{slot("einzeln")};             // 1 replaces only the picked instances
  Cell<std::vector<Object>> ziel_{slot("ziel")};     // the targets
  Cell<Object> in_baugruppe_{slot("in-baugruppe")};  // the assembly in which to replace them all
};

}  // namespace

void register_kx_catpos_part_ersetzen_ex(Module& module) {
  register_dialog<ErsetzenDialog>(module);
}

}  // namespace catalog
