#pragma once

#include "addon/placing.h"
#include "standin/host/model.h"

namespace standin {

// The situation of that index, counted from 1, if the object has one.
Situation situation_at(const Model& model, Object object, std::int64_t index);
// The object's seat in its own coordinates, and globally.
Frame local_seat(const Model& model, Object object, const Situation& situation);
Frame global_seat(const Model& model, Object object, const Situation& situation);
// A hole's rim, with axis 3 pointing out of the material. A cone's is the top one.
Frame rim_frame(const Model& model, Object rim);

// Placing by seats, mounting situations and reference systems.
class Seats : public Seating, public Situations, public ReferenceSystems {
 public:
  Seats(Model& model, const Faults& faults) : model_(model), faults_(faults) {}

  void kx_pnull_pos_part_zyl(Object object, Object edge, std::optional<Object> workplane,
                             const Situation& situation) override;
  bool kx_pnull_pos_part_gr_konus(Object object, Object cone,
                                  std::optional<Object> workplane) override;
  void kx_pnull_part_pos_points(Object object, Vec3 origin, Vec3 towards_u, Vec3 towards_v,
                                const Situation& situation) override;
  void kx_pnull_move_parts(const std::vector<Object>& instances, FrameAxis axis, double distance,
                           const Situation& situation) override;
  void kx_pnull_rot_parts(const std::vector<Object>& instances, FrameAxis axis, double degrees,
                          const Situation& situation) override;

  std::vector<Frame> kx_lage_lese_einbausituationen(Object instance) override {
    return model_.contents(instance).situations;
  }
  std::optional<Frame> kx_lage_lese_einbausituation(Object instance, std::int64_t index) override;
  Value kx_lage_lese_einbau_von_instanz(Object instance) override {
    return model_.node(instance).situation;
  }
  void kx_lage_merke_einbau_an_instanzen(const std::vector<Object>& instances,
                                         std::int64_t index) override;
  Frame kx_lage_transfer_einbau_to_global(Object instance, const Frame& situation) override {
    return model_.global(instance) * situation;
  }
  Frame kx_get_object_orientation(Object object) override { return model_.global(object); }

  void kx_pnull_ref_ae(Object part, Object workplane, bool reset, bool recursive) override;
  void kx_pnull_part_erz_ksyst_ae(Object part, const std::string& name, Object owner) override;

 private:
  void seat(Object object, const Frame& target, const Situation& situation);
  // `motion` is given in each instance's own seat.
  void displace(const std::vector<Object>& instances, const Frame& motion,
                const Situation& situation);
  void set_reference(Object part, const Frame& global);

  Model& model_;
  const Faults& faults_;
};

}  // namespace standin
