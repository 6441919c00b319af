#pragma once

#include <optional>
#include <span>
#include <vector>

#include "addon/hole_patterns.h"
#include "addon/module.h"
#include "placement/load_procedures.h"

namespace catalog {

// The mounting situation recorded on an instance; 1 unless it names one that the part has.
int inq_einbau_aktuell(Module& module, Object instance);

// Places the object so that its situation, or without one its own frame, lies on the seat, by the
// seat's origin and a point along each of its first two axes.
void place_by_points(Module& module, Object object, const Frame& seat, const Situation& situation);

// One part on its way into the model, from the load to the integration: its copies, its distance
// from the seat, its mounting situation and the plane for points.
//
// The positioning assembly's origin is the part's seat, and is what gets placed; a copy is placed
// by itself. Every instance lives, and stands as far from its seat as is booked for it.
class Placement {
 public:
  // `einbau` is the situation that the part was wrapped with, 0 for none. `workplane` is the
  // user's. The distance is not applied until the part is placed.
  Placement(Module& module, LoadResult loaded, int einbau, std::optional<Object> workplane,
            double distance);

  Object teil_bgr() const { return teil_bgr_; }
  Object teil_bgr_v() const { return part_.object; }
  int einbau_aktuell() const { return einbau_aktuell_; }
  int anzahl_einbausysteme() const { return static_cast<int>(einbausysteme_.size()); }

  // Each places the part alone.
  void seat_on_edge(Object edge);
  bool seat_on_cone(Object cone);
  // A seat that the host refuses, as one far out can be, is shown; the part stays where it was.
  bool seat_on_point(Vec3 point);
  // The part lies on the target itself, at no distance. False, and nothing moves, on a mismatch.
  bool seat_on_pattern(const HolePattern& target, const HolePattern& own, PatternMatch match);

  // Make a copy on each edge or cone.
  void kopien_erzeugen(std::span<const Object> edges);
  void kopien_erzeugen_koni(std::span<const Object> cones);
  // Deletes the copies.
  void loesche_vorige_ex();

  // The first point takes the part in place of all copies; each further one gets a copy.
  void add_point(Vec3 point);
  // Deletes the newest copy with the newest point. Without copies it starts the points afresh, and
  // gives false.
  bool delete_last();

  // The plane for points: a picked one, or the one in which the part's seat lies now.
  void use_plane(const Frame& plane);
  void setze_pkt_ebene_vektoren();

  void set_distance(double distance);
  // Brings every instance to the distance.
  void exemplare_verschieben();
  // Brings the part back onto its seat.
  void teil_bgr_v_rueckverschieben();
  void turn(double degrees);
  // Turns the instances over; they change sides with their distance.
  void flip();
  // Puts the next mounting situation where the present one is.
  void alternative_action();

  // Records the present situation on the part and its copies, or on the instances given, as the
  // copies of a pattern of the part, which it does not hold; nothing for a part without one.
  void record_situation();
  void record_situation(const std::vector<Object>& instances);
  // Ends the placement. Returns the instances, the part first.
  std::vector<Object> integrate();

 private:
  struct Instance {
    Object object;
    double offset = 0;  // along axis 3 of its seat
  };

  Situation situation() const;
  std::vector<Instance*> alle_exemplare();
  std::vector<Object> objects();
  Instance* create_copy();
  bool delete_instance(const Instance& copy);
  void place(Object object, const Frame& seat, const Situation& situation);
  // The same for a point, shown when it fails.
  bool place_on_point(Object object, const Frame& seat, const Situation& situation);
  void move_to(const std::vector<Instance*>& instances, double distance);
  bool rotate(FrameAxis axis, double degrees);

  Module& module_;
  std::optional<Object> workplane_;
  Object teil_bgr_;
  Instance part_;
  std::vector<Instance> exemplare_;  // the copies, oldest first
  double abst_;                      // the wanted distance
  std::size_t points_ = 0;

  std::vector<Frame> einbausysteme_;  // the mounting situations
  int einbau_aktuell_;                // counts from 1; 0 for a part without situations
  Frame wrapped_seat_;                // in the part; its seat when it has no situations

  Frame plane_;
  Frame plane_in_assembly_;  // the turns that the plane has already taken over from the part
};

}  // namespace catalog
