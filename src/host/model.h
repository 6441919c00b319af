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

// An instance belongs to its owner; the contents are shared by all instances.
enum class Aspect { instance, contents };

// Questions about the model. Asking about an object that is gone fails.
class Inquiries : public Interface {
 public:
  virtual bool exists(Object object) = 0;
  virtual Focus sel_item_type(Object object) = 0;
  // Empty for the root and for an object directly under it.
  virtual std::optional<Object> vn_inq_parent_obj(Object object) = 0;
  virtual std::string vn_inq_obj_pathname(Object object) = 0;
  virtual std::string vn_inq_obj_basename(Object object) = 0;
  // "/" is the root. Empty when nothing is there.
  virtual std::optional<Object> vn_pathname_to_obj(const std::string& path) = 0;
  // A name that is free under the parent and begins with the prefix; without a prefix, with the
  // host's own for that type.
  virtual std::string vn_gen_obj_basename(Focus type, Object parent, const std::string& prefix) = 0;

  virtual std::string vn_inq_obj_sysid(Object object) = 0;
  // Equal for instances that share their contents; empty for an object that has none.
  virtual std::string vn_inq_obj_contents_sysid(Object object) = 0;
  virtual bool vn_inq_obj_contents_read_only_p(Object object) = 0;
  virtual Refusal check_modifiable(Object object, Aspect aspect) = 0;
  // Refuses a workplane without a profile.
  virtual Refusal wp_with_profile_p(Object workplane) = 0;

  // The frame of a workplane or plane face; axis 3 is its normal.
  virtual Frame vn_inq_geo_props(Object plane) = 0;
  // The faces of a hole feature.
  virtual std::vector<Object> vn_inq_feature_components(Object feature) = 0;

  virtual std::optional<Object> vn_inq_curr_part() = 0;
  virtual std::optional<Object> vn_inq_curr_wp() = 0;
};

struct Checkpoint {
  std::uint64_t id = 0;
};

// The modelling commands. Each refuses to change read-only contents.
class Modelling : public Interface {
 public:
  // A checkpoint holds until the dialog ends or the model returns to an earlier one.
  virtual Checkpoint vn_set_model_checkpoint() = 0;
  virtual void vn_return_to_model_checkpoint(Checkpoint checkpoint) = 0;
  virtual void set_path_modified(Aspect aspect, const std::vector<Object>& objects) = 0;

  virtual void current_part(Object part) = 0;
  virtual void current_wp(Object workplane) = 0;
  virtual void delete_3d(Object object) = 0;
  virtual void change_name_pa(Object object, const std::string& name) = 0;
  // Keeps the global position. A sibling of the same name is renamed; fails when the new owner
  // lies inside the object.
  virtual void change_pa_owner(Object object, Object new_owner) = 0;

  // A copy where the source stands, which shares its contents and keeps its attributes.
  virtual Object create_multiple_pa(Object source, const std::string& name, Object owner) = 0;
  // Patterns of such copies, named after `basename`. The count includes the source.
  virtual void create_multiple_pa_array(Object source, const std::string& basename, Object owner,
                                        std::int64_t count, Vec3 direction, double offset) = 0;
  // The increment is in radians, and the copies turn with the pattern.
  virtual void create_multiple_pa_radial(Object source, const std::string& basename, Object owner,
                                         std::int64_t count, const Axis& axis,
                                         double angle_increment) = 0;
};

}  // namespace catalog
