/*
 * Puts the host's inquiries and commands in front of one model, through the two interfaces that
 * the class implements. What the model answers in a single call is passed on right here; the rest
 * is defined in the source file. The object holds nothing but two references, so marks,
 * checkpoints and the current part and workplane all live in the model.
 */
#pragma once

#include "standin/host/model.h"

namespace standin {

// The host's inquiries and modelling commands on the model tree.
class Modeller : public Inquiries, public Modelling {
 public:
  // Keeps references to both arguments, so they must outlive this object.
  Modeller(Model& model, const Faults& faults) : model_(model), faults_(faults) {}

  bool exists(Object object) override { return model_.exists(object); }
  Focus sel_item_type(Object object) override { return model_.type(object); }
  std::optional<Object> vn_inq_parent_obj(Object object) override;
  std::string vn_inq_obj_pathname(Object object) override { return model_.path(object); }
  std::string vn_inq_obj_basename(Object object) override { return model_.node(object).name; }
  // An empty result means that no object has this path.
  std::optional<Object> vn_pathname_to_obj(const std::string& path) override {
    return model_.find(path);
  }
  std::string vn_gen_obj_basename(Focus type, Object parent, const std::string& prefix) override;
  std::string vn_inq_obj_sysid(Object object) override;
  std::string vn_inq_obj_contents_sysid(Object object) override;
  bool vn_inq_obj_contents_read_only_p(Object object) override { return model_.read_only(object); }
  // An empty refusal means that the change is allowed. `set_path_modified` turns any other into an
  // error.
  Refusal check_modifiable(Object object, Aspect aspect) override;
  Refusal wp_with_profile_p(Object workplane) override;
  Frame vn_inq_geo_props(Object plane) override;
  std::vector<Object> vn_inq_feature_components(Object feature) override;
  std::optional<Object> vn_inq_curr_part() override { return model_.current_part(); }
  std::optional<Object> vn_inq_curr_wp() override { return model_.current_workplane(); }

  // The value given here is what `vn_return_to_model_checkpoint` takes.
  Checkpoint vn_set_model_checkpoint() override { return model_.checkpoint(); }
  void vn_return_to_model_checkpoint(Checkpoint checkpoint) override {
    model_.return_to(checkpoint);
  }
  void set_path_modified(Aspect aspect, const std::vector<Object>& objects) override;
  void current_part(Object part) override;
  void current_wp(Object workplane) override;
  void delete_3d(Object object) override;
  void change_name_pa(Object object, const std::string& name) override;
  void change_pa_owner(Object object, Object new_owner) override;
  Object create_multiple_pa(Object source, const std::string& name, Object owner) override;
  // `count` includes the source, here and in the radial pattern, and is limited in
  // `create_pattern`.
  void create_multiple_pa_array(Object source, const std::string& basename, Object owner,
                                std::int64_t count, Vec3 direction, double offset) override;
  void create_multiple_pa_radial(Object source, const std::string& basename, Object owner,
                                 std::int64_t count, const Axis& axis,
                                 double angle_increment) override;

  // For a node without contents, `set_path_modified` puts the mark on the owner under
  // `Aspect::contents`, so that is where to ask for it.
  bool is_marked_modified(Object object, Aspect aspect) const {
    return model_.is_marked_modified(object, aspect);
  }

 private:
  // Takes the name by value because it is moved into the new node.
  Object copy(Object source, std::string name, Object owner, const Frame& shift);
  // `shift` gives the motion from the source to the copy of that number.
  void create_pattern(Object source, const std::string& basename, Object owner, std::int64_t count,
                      const std::function<Frame(double)>& shift);

  Model& model_;
  const Faults& faults_;
};

}  // namespace standin
