/*
 * Answers questions about the model's tree and works out starting values for dialogs, such as the
 * owner that a load proposes or the holes that belong together. The changes to the model go
 * through `call_action`, while inquiries are made directly. A `StartState` notes the current
 * viewport, part and workplane when it is constructed, so it has to be made before the dialog
 * changes them.
 */
#include "core/helpers.h"

#include <chrono>
#include <ctime>
#include <unordered_set>

#include "addon/variables.h"
#include "dialog/action_call.h"
#include "host/error.h"
#include "host/model.h"

namespace catalog {

Object root_object(Module& module) {
  const std::optional<Object> root = module.inquiries.vn_pathname_to_obj("/");
  if (!root) throw Error("the model has no root");
  return *root;
}

Object owner_of(Module& module, Object object) {
  const std::optional<Object> parent = module.inquiries.vn_inq_parent_obj(object);
  return parent ? *parent : root_object(module);
}

// Climbs from the object itself through its parents and compares contents, not instances, so an
// object inside another instance of the same contents counts too. The climb ends where no parent
// is given, which is why the root is compared apart.
bool lies_in(Module& module, Object object, Object outer) {
  Inquiries& model = module.inquiries;
  const std::string contents = model.vn_inq_obj_contents_sysid(outer);
  for (std::optional<Object> at = object; at; at = model.vn_inq_parent_obj(*at)) {
    if (model.vn_inq_obj_contents_sysid(*at) == contents) return true;
  }
  return outer == root_object(module);
}

std::optional<Object> if_alive(Module& module, std::optional<Object> object) {
  return object && module.inquiries.exists(*object) ? object : std::nullopt;
}

void kx_catalog_load_new_owner(Module& module, Object besitzer, Object teil_bgr) {
  if (owner_of(module, teil_bgr) == besitzer) return;
  call_action(module, [&] { module.modelling.change_pa_owner(teil_bgr, besitzer); });
}

Object kx_catalog_load_get_init_val_owner(Module& module) {
  Inquiries& model = module.inquiries;
  // Passes over a missing owner as well as one with read-only contents. For a current part
  // directly under the root the parent inquiry gives nothing, and the root is proposed.
  const auto writable = [&](std::optional<Object> owner) {
    return owner && !model.vn_inq_obj_contents_read_only_p(*owner) ? owner : std::nullopt;
  };

  const Value last_path = module.get(variable::kx_catalog_load_last_owner_path);
  if (module.get(variable::kx_catalog_store_last_load_owner) && last_path.text()) {
    if (const auto last = writable(model.vn_pathname_to_obj(*last_path.text()))) return *last;
  }
  const std::optional<Object> part = model.vn_inq_curr_part();
  if (module.get(variable::kx_catalog_load_owner_is_parent_curr_part) && part) {
    if (const auto parent = writable(model.vn_inq_parent_obj(*part))) return *parent;
  }
  return root_object(module);
}

std::string kx_catalog_gen_temp_string() {
  using namespace std::chrono;
  // The seconds since 1900 are followed, without a separator, by the processor time, which can
  // tell apart two calls within one second. One second into 1970 with a clock of 1500 gives
  // `22089888011500`.
  constexpr sys_days start_of_universal_time = 1900y / January / 1;
  const auto universal_time = floor<seconds>(system_clock::now()) - start_of_universal_time;
  return std::to_string(universal_time.count()) + std::to_string(std::clock());
}

ReducedPattern kx_catalog_reduce_lb_to_zvx_holes(Module& module, Object face,
                                                 const HolePattern& pattern) {
  HolePatterns& holes = module.hole_patterns;
  Inquiries& model = module.inquiries;
  const std::optional<std::string> feature_pattern = holes.kx_bohrungen_get_muster_zu_flaeche(face);
  if (!feature_pattern) return {};

  std::unordered_set<std::string> members;
  for (const Object hole : holes.kx_bohrungen_get_einzelbohrungen_im_muster(
           holes.kx_get_part_to_face(face), *feature_pattern)) {
    for (const Object component : model.vn_inq_feature_components(hole)) {
      members.insert(model.vn_inq_obj_sysid(component));
    }
  }

  ReducedPattern reduced;
  // With faces A, B, C and D, of which A, C and D are members, the comparison gets D, C, A. It may
  // form no pattern of them: the faces are then returned without one.
  for (auto wall = pattern.faces.rbegin(); wall != pattern.faces.rend(); ++wall) {
    if (members.contains(model.vn_inq_obj_sysid(*wall))) reduced.faces.push_back(*wall);
  }
  const std::vector<HolePattern> formed =
      holes.kx_compare_parts_lochbilder_von_flliste(reduced.faces);
  if (!formed.empty()) reduced.pattern = formed.front();
  return reduced;
}

StartState::StartState(Module& module)
    : module_(module),
      cv_(module.graphics.vn_inq_current_vp()),
      akt_t_(module.inquiries.vn_inq_curr_part()),
      akt_wp_(module.inquiries.vn_inq_curr_wp()) {}

// When the dialog started in the positioning viewport, which a procedure called on its own left
// open, the dialog's own clean-up has removed it: there is nothing to go back to then.
void StartState::restore_viewport() const {
  if (!cv_) return;
  try {
    module_.graphics.vn_set_current_vp(*cv_);
  } catch (const Error&) {
  }
}

Value StartState::restore_workplane() const {
  // Whether the workplane still exists is asked now, not at the start; without one the result is
  // empty.
  const std::optional<Object> saved = workplane();
  if (!saved) return {};
  return call_action(module_, [&] { module_.modelling.current_wp(*saved); }).result;
}

void StartState::restore_part() const {
  if (const std::optional<Object> part = if_alive(module_, akt_t_)) {
    call_action(module_, [&] { module_.modelling.current_part(*part); });
  }
}

}  // namespace catalog
