/*
 * Puts a part into a new assembly at the part's own level, gives that assembly workplanes, and
 * later dissolves it again. The entry points that take a part run wrap and then add_workplane
 * under one Transaction and leave the assembly in an environment variable; those that take an
 * assembly only add a plane to it. kx_catalog_et_integrieren is the way back: the instances move
 * up to the owner and the assembly is removed with what is left in it.
 */
#include "standin/addon/wrapper.h"

#include "addon/variables.h"
#include "standin/addon/seats.h"

namespace standin {

// The new assembly's frame is worked out from the part's situation `index` before set_seat and
// move change the part.
Object Wrapper::wrap(Object part, const std::string& name, int index) {
  const Object owner = model_.owner(part);
  const ContentsId contents = model_.add_contents(NodeKind::assembly);
  model_.label_contents(contents);
  // For the name "A" the assembly starts as "A-NEW", made unique if need be, and becomes "A" only
  // once the part is inside and vacate has run.
  const Object assembly =
      model_.create(owner, {.kind = NodeKind::assembly,
                            .name = model_.unique_name(owner, name + "-NEW"),
                            .frame = global_seat(model_, part, situation_at(model_, part, index)),
                            .contents = contents});
  model_.set_seat(part, index);
  model_.move(part, assembly, std::string(model_.node(part).name));

  // Only now, since the part itself may be what an aborted dialog left behind under that name.
  model_.vacate(owner, name);
  model_.rename(assembly, name);
  return assembly;
}

void Wrapper::add_workplane(Object assembly, const std::string& name, int index) {
  host_.faults.check("create workplane");
  for (const NodeId id : model_.contents(assembly).children) {
    // The first instance among the children decides the seat; later instances are ignored, and an
    // assembly without one, or an empty one, ends in the error below.
    if (!model_.node(id).is_instance()) continue;
    const Object part = model_.find_child(assembly, model_.node(id).name).value_or(assembly);
    const Frame seat = global_seat(model_, part, situation_at(model_, part, index));
    model_.set_current_workplane(model_.create(
        assembly,
        {.kind = NodeKind::workplane, .name = model_.unique_name(assembly, name), .frame = seat}));
    return;
  }
  throw Error(model_.path(assembly) + " holds no part");
}

void Wrapper::kx_catalog_erzeuge_wp(Object part, const std::string& assembly,
                                    std::optional<int> index) {
  const Transaction transaction(model_);
  const Object wrapper = wrap(part, assembly, index.value_or(0));
  add_workplane(wrapper, "KX-CATALOG-WP", index.value_or(0));
  // Reached only when both steps succeeded, so a failure leaves the variable as it was.
  host_.environment.set(variable::kx_catalog_part_to_pos, wrapper);
}

void Wrapper::kx_catalog_erzeuge_wp_ksyst2(Object assembly, const std::string& workplane) {
  add_workplane(assembly, workplane, 0);
}

void Wrapper::kx_catalog_erzeuge_wp_ksyst(Object part, const std::string& assembly,
                                          const std::string& workplane, std::optional<int> index) {
  const Transaction transaction(model_);
  const Object wrapper = wrap(part, assembly, index.value_or(0));
  // The index seats the part only: with index 2 the plane still goes to situation 0, where
  // kx_catalog_erzeuge_wp would use 2.
  add_workplane(wrapper, workplane, 0);
  host_.environment.set(variable::kx_catalog_part_to_pos, wrapper);
}

void Wrapper::kx_catalog_erzeuge_waelz_ae(Object assembly, const std::string& workplane,
                                          int index) {
  add_workplane(assembly, workplane, index);
}

// The workplanes go with the assembly, whatever their names. Its name may have been made unique
// while its dialog was open, when a procedure called meanwhile wrapped another part.
std::vector<Object> Wrapper::kx_catalog_et_integrieren(Object assembly,
                                                       const AuxiliaryNames& names) {
  host_.faults.check("integrate");
  const std::string& name = model_.node(assembly).name;
  // With "A" expected, "A" and "A.1" pass, but "AB" does not.
  if (name != names.assembly && !name.starts_with(names.assembly + "."))
    throw Error(model_.path(assembly) + " is not a positioning assembly");
  const Object owner = model_.owner(assembly);
  std::vector<Object> instances = model_.children(assembly);
  std::erase_if(instances, [&](Object child) { return !model_.node(child).is_instance(); });

  const Transaction transaction(model_);
  // Those whose names are free go first, so that a clash renames no more than it must.
  std::vector<Object> clashing;
  for (const Object instance : instances) {
    const std::string name = model_.node(instance).name;
    // The assembly is still in the owner here, so an instance that shares its name counts as a
    // clash.
    if (model_.contents(owner).names.contains(name)) {
      clashing.push_back(instance);
    } else {
      model_.move(instance, owner, name);
    }
  }
  for (const Object instance : clashing)
    model_.move(instance, owner, model_.unique_name(owner, model_.node(instance).name));
  model_.remove(assembly);
  // In the order they had in the assembly, not the order of the moves; clashing ones now carry new
  // names.
  return instances;
}

}  // namespace standin
