/*
 * Brings a catalog part into the model and wraps it in a positioning assembly, ready to be placed.
 * The steps hand their result on through the variable kx_catalog_part_to_pos: a load leaves the
 * part there, wrap_part finds it replaced by the assembly, and part_to_pos reads either.
 * kx_catalog_laden_nach_neu runs one of three loads and goes on to kx_catalog_laden_nach_auswahl,
 * which chooses the owner, wraps, moves and shows. Because the variable changes its meaning
 * halfway, the part's handle is read before the wrapping and kept for the result.
 */
#include "placement/load_procedures.h"

#include "addon/couplings.h"
#include "addon/library.h"
#include "addon/variables.h"
#include "core/helpers.h"
#include "core/model_management.h"
#include "core/settings.h"
#include "dialog/action_call.h"
#include "host/system.h"

namespace catalog {
namespace {

void load_through_coupling(Module& module) {
  Couplings& couplings = module.couplings;
  couplings.kx_catalog_set_akt_bgr_name();
  const PartNumber number = couplings.kx_catalog_get_tnr_for_part();
  const Value titel = module.get(variable::kx_catalog_g_titel);

  // load_stored_part comes here when at least one of the three couplings answers, so the last
  // branch is left for kx_catalog_get_qde_loesung.
  if (couplings.kx_catalog_get_qj_loesung()) {
    couplings.kx_catalog_lade_qj_normteil(number.number);
  } else if (kx_catalog_get_jvxe_loesung(module)) {
    couplings.kx_catalog_lade_jvxe_normteil(number, titel,
                                            module.get(variable::kx_catalog_g_varflags),
                                            module.get(variable::kx_catalog_g_typ));
  } else {
    couplings.kx_catalog_lade_qde_normteil(number, titel);
  }
  // The call's result is stored back, so that the later steps go on with the object it returns.
  module.set(variable::kx_catalog_part_to_pos,
             couplings.kx_catalog_owner_aendern(module.get(variable::kx_catalog_part_to_pos),
                                                module.get(variable::kx_catalog_akt_bgr_name)));
}

void load_stored_part(Module& module) {
  if (module.couplings.kx_catalog_get_qj_loesung() || kx_catalog_get_qde_loesung(module) ||
      kx_catalog_get_jvxe_loesung(module)) {
    load_through_coupling(module);
  } else if (uses_outside_part_source(module)) {
    const std::string path = last_part_path(module);
    call_action(module, [&] {
      // Takes the name after the last slash: "a/b/c" gives "c". Without a slash rfind gives npos,
      // and adding 1 wraps to 0, so the whole path is used.
      module.couplings.kx_catalog_load_part_from_vornith(path.substr(path.rfind('/') + 1));
    });
  } else {
    module.loaders.kx_normteil_normal_load_and_create();
  }
}

TableAttributes last_part_attributes(const Module& module) {
  const Value titel = module.get(variable::kx_catalog_g_titel);
  const Value var_titel = module.get(variable::kx_catalog_g_var_titel);
  const Value varwerte = module.get(variable::kx_catalog_g_varwerte);
  // A stored part puts its title first and leaves the next two places empty; a parametric one has
  // its title second, after kx_catalog_parameter_verz.
  if (last_part_is_stored(module)) return {titel, "", "", var_titel, varwerte};
  return {module.get(variable::kx_catalog_parameter_verz), titel,
          module.get(variable::kx_catalog_g_gridwerte), var_titel, varwerte};
}

std::optional<std::string> last_group(Module& module) {
  const std::string path = last_part_path(module);
  if (!module.get(variable::kx_catalog_parameter_verz).text() || path.empty()) return {};
  return module.library.kx_get_parent_path_check(path);
}

Object choose_owner(Module& module, std::optional<Object> instanz, std::optional<Object> besitzer) {
  Inquiries& model = module.inquiries;
  // instanz goes before besitzer, and the current part is asked for only when neither is given. A
  // sibling without a parent leads to the root, even if besitzer was given.
  const std::optional<Object> sibling = instanz    ? instanz
                                        : besitzer ? std::nullopt
                                                   : model.vn_inq_curr_part();
  const std::optional<Object> owner = sibling ? model.vn_inq_parent_obj(*sibling) : besitzer;
  if (!owner) return root_object(module);
  if (!model.vn_inq_obj_contents_read_only_p(*owner)) return *owner;

  module.displays.display(module.text(Message::owner_read_only));
  module.displays.display(
      module.text(Message::read_only_path, {model.vn_inq_obj_pathname(*owner)}));
  return root_object(module);
}

// Told by the workplanes that a wrapping adds, since a loaded part may bear the assembly's name.
bool is_positioning_assembly(Module& module, Object object) {
  Inquiries& model = module.inquiries;
  const AuxiliaryNames& names = auxiliary_names;
  if (model.vn_inq_obj_basename(object) != names.assembly) return false;
  const std::string path = model.vn_inq_obj_pathname(object) + "/";
  // Either of the two workplanes is enough.
  return model.vn_pathname_to_obj(path + names.ksyst) ||
         model.vn_pathname_to_obj(path + names.workplane);
}

}  // namespace

void kx_catalog_laden_zuletzt(Module& module) {
  // What an earlier run left there is somebody's placed part by now.
  module.set(variable::kx_catalog_part_to_pos, {});
  // With nothing to repeat the variable stays empty, so the caller finds no part.
  if (!module.get(variable::kx_catalog_g_typ))
    return show_no_last_part(module, Message::no_last_part);

  if (last_part_is_stored(module)) {
    load_stored_part(module);
  } else {
    module.loaders.kx_catalog_lade_parameterteil();
  }
  if (const std::optional<Object> part = part_to_pos(module)) {
    module.loaders.kx_catalog_add_table_attributes(*part, last_part_attributes(module));
  }
}

std::optional<LoadResult> kx_catalog_laden_nach_neu(Module& module, const LoadSource& source,
                                                    std::optional<Object> besitzer,
                                                    const ShowOptions& show) {
  const Outcome load = call_action(module, [&] {
    if (!source.neu) {
      kx_catalog_laden_zuletzt(module);
    } else if (source.letztes_para) {
      module.loaders.kx_catalog_laden_para_zuletzt();
    } else {
      module.loaders.kx_catalog_laden(source.letzte_gruppe ? last_group(module) : std::nullopt);
    }
  });
  // The browser's flag counts for a new choice alone; a last part that did not load shows as an
  // empty variable in the next step.
  if (!load.success || (source.neu && !module.get(variable::kx_cat_uict_something_selected)))
    return {};
  // A fresh load starts at mounting situation 1, and Placement makes the same 1 out of the 0 that
  // the dialog gives it.
  return kx_catalog_laden_nach_auswahl(module, {}, 1, besitzer, show);
}

std::optional<LoadResult> kx_catalog_laden_nach_auswahl(Module& module,
                                                        std::optional<Object> instanz, int einbau,
                                                        std::optional<Object> besitzer,
                                                        const ShowOptions& show) {
  const std::optional<Object> part = part_to_pos(module);
  // An earlier wrapping left its assembly there: its part is placed already, or left to be rescued
  // after an abort, and wrapping it again would nest one positioning assembly in another.
  if (!part || (!instanz && is_positioning_assembly(module, *part))) return {};
  // Must come before wrap_part: afterwards the parent of instanz, when that is the part itself,
  // would be the positioning assembly.
  const Object owner = choose_owner(module, instanz, besitzer);
  const std::optional<Object> assembly = wrap_part(module, *part, einbau);
  if (!assembly) return {};

  kx_catalog_load_new_owner(module, owner, *assembly);
  call_action(module, [&] { module.windows.kx_catpos_show_part(*assembly, show); });
  module.windows.kx_catalog_set_special_show_modes(
      module.get(variable::kx_zoravex_name).text_or_empty());
  return LoadResult{*assembly, *part};
}

std::optional<Object> part_to_pos(Module& module) {
  return if_alive(module, module.get(variable::kx_catalog_part_to_pos).object());
}

std::optional<Object> wrap_part(Module& module, Object part, std::optional<int> einbau) {
  Wrapping& wrapping = module.wrapping;
  const AuxiliaryNames& names = auxiliary_names;
  // Told by the handle, since the part itself may bear the assembly's name.
  const auto wrapper = [&] {
    const std::optional<Object> held = part_to_pos(module);
    // An empty variable and an unchanged part both count as not wrapped: nullopt differs from the
    // part and is returned as it is.
    return held != part ? held : std::nullopt;
  };

  call_action(module, [&] { wrapping.kx_catalog_erzeuge_wp(part, names.assembly, einbau); });
  if (const std::optional<Object> assembly = wrapper()) {
    call_action(module, [&] { wrapping.kx_catalog_erzeuge_wp_ksyst2(*assembly, names.ksyst); });
  } else {
    call_action(module, [&] {
      wrapping.kx_catalog_erzeuge_wp_ksyst(part, names.assembly, names.ksyst, einbau);
    });
  }
  // Read again, since the second way, too, hands over its assembly through the variable.
  return wrapper();
}

Refusal refuse_inside(Module& module, Object object, Object teil_bgr) {
  // An empty refusal accepts the object.
  if (!lies_in(module, object, teil_bgr)) return {};
  return module.inquiries.vn_inq_obj_pathname(object) + " belongs to the part that is being placed";
}

}  // namespace catalog
