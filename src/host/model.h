#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "host/geometry.h"
#include "host/interface.h"
#include "host/object.h"

namespace catalog {

// Why something may not be done; empty when it may.
using Refusal = std::optional<std::string>;

// What a change concerns: an instance (its name and place) belongs to its owner's contents; the
// contents (its body and children) are shared by all instances.
enum class Aspect { instance, contents };

// Questions about the model. Paths are "/asm/part", "/" for the root; "/asm/part:top" for a plane
// face and "/asm/part:h1" for a hole feature of the part; "/asm/part:h1.wall", ".cone", ".top" and
// ".bottom" for a hole's cylinder, cone and rims (circular edges). Paths and names are
// case-sensitive. Asking about an object that is gone fails, but for `exists`.
class Inquiries : public Interface {
 public:
  // Whether the object is still in the model: false once it is deleted, or taken back by a return
  // to a checkpoint. Never fails.
  virtual bool exists(Object object) = 0;
  // What the object is: one type, never a combination nor `Focus::none`. The root is an assembly,
  // a hole feature `Focus::feature`.
  virtual Focus sel_item_type(Object object) = 0;
  // The owner, the part for a face or edge; empty for the root and for an object directly under
  // it.
  virtual std::optional<Object> vn_inq_parent_obj(Object object) = 0;
  // The path, as above.
  virtual std::string vn_inq_obj_pathname(Object object) = 0;
  // The name of a part, assembly or workplane: the last step of its path, "/" for the root. The
  // module asks it of nothing else.
  virtual std::string vn_inq_obj_basename(Object object) = 0;
  // Empty when nothing is there, also for a text that is no path.
  virtual std::optional<Object> vn_pathname_to_obj(const std::string& path) = 0;
  // The prefix followed by a number (1, 2, ...) such that no child of the parent bears the name:
  // "p1" for "p", "bolt.3" for "bolt.". A prefix that ends in a digit may end in a size, which the
  // number must not run into, so a hyphen comes between them: "din933-m8x30-1" for "din933-m8x30",
  // never "din933-m8x301". Without a prefix, the host's own name for that type. It names nothing
  // yet: two calls before a creation may give the same name.
  virtual std::string vn_gen_obj_basename(Focus type, Object parent, const std::string& prefix) = 0;

  // Identifies the object within the contents that hold it: equal for its handles along every
  // path, and for the same face of two instances that share their contents.
  virtual std::string vn_inq_obj_sysid(Object object) = 0;
  // Equal for instances that share their contents; empty for an object that has none.
  virtual std::string vn_inq_obj_contents_sysid(Object object) = 0;
  // Whether the contents that the object is or lies in are read-only.
  virtual bool vn_inq_obj_contents_read_only_p(Object object) = 0;
  // Why that aspect of the object may not be changed: read-only contents, or the root as an
  // instance.
  virtual Refusal check_modifiable(Object object, Aspect aspect) = 0;
  // Refuses a workplane without a profile.
  virtual Refusal wp_with_profile_p(Object workplane) = 0;

  // The global frame of a workplane or plane face; axis 3 is its normal, out of the material for
  // a face. Fails for any other object.
  virtual Frame vn_inq_geo_props(Object plane) = 0;
  // The faces of a hole feature (`Focus::feature`): its wall, and its cone when it has one. Empty
  // for an object that is no hole feature.
  virtual std::vector<Object> vn_inq_feature_components(Object feature) = 0;

  // Empty when there is none.
  virtual std::optional<Object> vn_inq_curr_part() = 0;
  virtual std::optional<Object> vn_inq_curr_wp() = 0;
};

struct Checkpoint {
  std::uint64_t id = 0;
};

// The modelling commands. Each refuses to change read-only contents, and to rename, move or delete
// the root; it changes nothing when it fails, a pattern included. Names are made unique by the
// host only where a function says so, by appending a point and a number (1, 2, ...) to the name
// ("bolt" becomes "bolt.1"), so that a trailing number that is a size stays.
class Modelling : public Interface {
 public:
  // Marks the present state of the model. Returning to it undoes every change made since, by
  // anyone; the objects that come back keep their handles, and those made since are gone. A
  // checkpoint holds until the outermost running action ends, when the host's loop forgets them
  // all, or the model returns to an earlier one; one set while no action runs (the module sets
  // none so) holds until the next outermost action ends. The module returns only to one that holds,
  // so what a return to any other does is the host's choice. A return needs no memory, and gives
  // back what the changes since took: when the memory runs out (`std::bad_alloc`) after a pattern,
  // the module returns to a checkpoint before it to integrate the one part.
  virtual Checkpoint vn_set_model_checkpoint() = 0;
  virtual void vn_return_to_model_checkpoint(Checkpoint checkpoint) = 0;
  // Marks that aspect of each object as changed, so that the host saves it. A part, an assembly
  // and a workplane set have contents of their own (a set's are the workplanes that it holds):
  // `instance` marks the object's name and place in its owner, `contents` what it holds. A face,
  // edge, hole feature or workplane has no contents of its own: either aspect of it marks the
  // contents that hold it, those of its part or of its owner, a workplane set's for a workplane
  // in one. (The module marks parts and assemblies by either aspect, and by `contents` the owner
  // that a workplane was made for, which may also be a workplane or a workplane set.) Fails, and
  // marks none, when any of them may not be changed (`check_modifiable`).
  virtual void set_path_modified(Aspect aspect, const std::vector<Object>& objects) = 0;

  // Make it the current part or workplane; fail for an object of another type.
  virtual void current_part(Object part) = 0;
  virtual void current_wp(Object workplane) = 0;
  // Removes the object with all that lies below it.
  virtual void delete_3d(Object object) = 0;
  // Fails when a sibling has the name, or it cannot be a name (`is_base_name`).
  virtual void change_name_pa(Object object, const std::string& name) = 0;
  // Moves the object under the assembly, keeping its name and its global position. A child of the
  // same name there is renamed first, made unique as above. Fails when the new owner is not an
  // assembly or lies inside the object.
  virtual void change_pa_owner(Object object, Object new_owner) = 0;

  // A copy under the owner, where the source stands globally, which shares its contents and keeps
  // its attributes. Fails when the name is taken there.
  virtual Object create_multiple_pa(Object source, const std::string& name, Object owner) = 0;
  // Patterns of such copies under the owner, named `basename` with a point and a number that no
  // child bears, rising in the order of the copies ("bolt.1", "bolt.2" where none bears one). The
  // count includes the source, so count - 1 copies are made; none, and no failure, for a count
  // below 2. Fails, making no copy, when any copy fails or the count is beyond what the host can
  // make. A linear pattern steps `offset` mm along the direction, which need not be of unit
  // length; a radial one turns by `angle_increment` radians about the global axis, right-handed
  // about its direction, and the copies turn with it. Fails for a zero direction.
  virtual void create_multiple_pa_array(Object source, const std::string& basename, Object owner,
                                        std::int64_t count, Vec3 direction, double offset) = 0;
  virtual void create_multiple_pa_radial(Object source, const std::string& basename, Object owner,
                                         std::int64_t count, const Axis& axis,
                                         double angle_increment) = 0;
};

}  // namespace catalog
