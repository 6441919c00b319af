/*
 * Carries out the inquiries and commands that take more than one call to the model. The commands
 * that change the tree begin with `faults_.check` under their own name, before anything is
 * touched. Those that take several steps hold a `Transaction` meanwhile. Copies are made by
 * `copy`, and the two pattern commands differ only in the motion that they hand to
 * `create_pattern`.
 */
#include "standin/host/modeller.h"

#include <cctype>

#include "standin/host/frames.h"

namespace standin {
namespace {

// A slip of the finger must not use up the memory, and with it the unsaved model.
constexpr std::int64_t largest_pattern = 1'000'000;

}  // namespace

std::optional<Object> Modeller::vn_inq_parent_obj(Object object) {
  const Object owner = model_.owner(object);
  // The root is not reported as a parent, so an object directly under it has none.
  return owner == Model::root() ? std::nullopt : std::optional(owner);
}

// A digit that ends the prefix may be part of a size, as in "din933-m8x30", which the number must
// not run into.
std::string Modeller::vn_gen_obj_basename(Focus type, Object parent, const std::string& prefix) {
  const char* usual = type == Focus::workplane ? "w" : type == Focus::part ? "p" : "a";
  if (prefix.empty()) return model_.free_name(parent, usual);
  // The cast matters: `isdigit` is undefined for a negative `char`, which a byte of non-ASCII text
  // can be.
  const bool ends_in_digit = std::isdigit(static_cast<unsigned char>(prefix.back())) != 0;
  // For the prefix "din933-m8x30" the number 1 gives "din933-m8x30-1", where "din933-m8x301" would
  // read as another size.
  return model_.free_name(parent, ends_in_digit ? prefix + "-" : prefix);
}

std::string Modeller::vn_inq_obj_sysid(Object object) {
  // The part before the dot is that of the node, so the wall and the cone of one hole differ only
  // behind it.
  return std::to_string(model_.serial(model_.node_id(object))) + "." +
         std::to_string(static_cast<int>(Model::element(object)));
}

std::string Modeller::vn_inq_obj_contents_sysid(Object object) {
  const Node& node = model_.node(object);
  // Instances that share contents give the same text here, though their own identifiers differ.
  // Other nodes give an empty text.
  return node.is_instance() ? std::to_string(model_.contents(node.contents).serial) : std::string();
}

Refusal Modeller::check_modifiable(Object object, Aspect aspect) {
  // Tested first, because the next line would ask for the owner of the root.
  if (aspect == Aspect::instance && object == Model::root()) return "the root is not an instance";
  // An instance's own data are held by its owner, so there the owner must be writable. For the
  // contents the object itself is asked.
  const Object holder = aspect == Aspect::instance ? model_.owner(object) : object;
  if (!model_.read_only(holder)) return {};
  return model_.path(holder) + " is read-only";
}

Refusal Modeller::wp_with_profile_p(Object workplane) {
  if (model_.node(workplane).profile) return {};
  return model_.path(workplane) + " has no profile";
}

Frame Modeller::vn_inq_geo_props(Object plane) {
  if (!accepts(Focus::workplane | Focus::plane, model_.type(plane)))
    throw Error(model_.path(plane) + " is not a plane");
  return model_.global(plane);
}

std::vector<Object> Modeller::vn_inq_feature_components(Object feature) {
  const Node& node = model_.node(feature);
  // Only holes have components: the wall, and the cone as well where there is a countersink.
  if (node.kind != NodeKind::hole) return {};
  std::vector<Object> faces{Model::with_element(feature, Element::wall)};
  if (node.hole.countersink > 0) faces.push_back(Model::with_element(feature, Element::cone));
  return faces;
}

// A face, edge, hole feature or workplane changes with the contents that hold it.
void Modeller::set_path_modified(Aspect aspect, const std::vector<Object>& objects) {
  // All are checked first, so that a refusal marks none.
  for (const Object object : objects) {
    if (const Refusal refusal = check_modifiable(object, aspect)) throw Error(*refusal);
  }
  for (const Object object : objects) {
    if (model_.node(object).contents == no_contents) {
      model_.mark_modified(model_.owner(object), Aspect::contents);
    } else {
      model_.mark_modified(object, aspect);
    }
  }
}

void Modeller::current_part(Object part) {
  faults_.check("current_part");
  model_.set_current_part(part);
}

void Modeller::current_wp(Object workplane) {
  faults_.check("current_wp");
  model_.set_current_workplane(workplane);
}

void Modeller::delete_3d(Object object) {
  faults_.check("delete_3d");
  model_.remove(object);
}

void Modeller::change_name_pa(Object object, const std::string& name) {
  faults_.check("change_name_pa");
  model_.rename(object, name);
}

void Modeller::change_pa_owner(Object object, Object new_owner) {
  faults_.check("change_pa_owner");
  if (model_.type(new_owner) != Focus::assembly)
    throw Error(model_.path(new_owner) + " is not an assembly");
  const Transaction transaction(model_);
  // Taken as a copy, since it is still needed after `vacate` has changed the model.
  const std::string name = model_.node(object).name;
  model_.vacate(new_owner, name);
  model_.move(object, new_owner, name);
}

Object Modeller::copy(Object source, std::string name, Object owner, const Frame& shift) {
  // A copy of the node, which still names the source's contents; only name and frame are replaced.
  Node node = model_.node(source);
  node.name = std::move(name);
  // The motion is applied to the source's global frame, so directions and axes are meant in global
  // coordinates.
  node.frame = shift * model_.global(source);
  return model_.create(owner, std::move(node));
}

Object Modeller::create_multiple_pa(Object source, const std::string& name, Object owner) {
  faults_.check("create_multiple_pa");
  return copy(source, name, owner, {});
}

void Modeller::create_pattern(Object source, const std::string& basename, Object owner,
                              std::int64_t count, const std::function<Frame(double)>& shift) {
  faults_.check("create pattern");
  if (count > largest_pattern)
    throw Error("a pattern can have at most " + std::to_string(largest_pattern) + " parts");
  const Transaction transaction(model_);
  // The source counts as the first of the pattern: a count of 4 makes three copies, and a count of
  // 1 or less makes none.
  for (std::int64_t number = 1; number < count; ++number) {
    // The name is asked for anew each time, so that it takes account of the copies just made.
    copy(source, model_.free_name(owner, basename + "."), owner,
         shift(static_cast<double>(number)));
  }
}

void Modeller::create_multiple_pa_array(Object source, const std::string& basename, Object owner,
                                        std::int64_t count, Vec3 direction, double offset) {
  // With a unit vector the offset is the true distance, however long the direction is: for (0, 0,
  // 2) and an offset of 5, copy 2 lies 10 along z.
  const std::optional<Vec3> along = unit(direction);
  if (!along) throw Error("the direction is zero");
  create_pattern(source, basename, owner, count,
                 [&](double number) { return Frame{number * offset * *along}; });
}

void Modeller::create_multiple_pa_radial(Object source, const std::string& basename, Object owner,
                                         std::int64_t count, const Axis& axis,
                                         double angle_increment) {
  create_pattern(source, basename, owner, count,
                 [&](double number) { return rotation(axis, number * angle_increment); });
}

}  // namespace standin
