#pragma once

#include <optional>
#include <string>
#include <vector>

#include "host/geometry.h"
#include "host/interface.h"
#include "host/value.h"

// An object's seat is the mounting situation that a call names; without one its reference system;
// without that its own frame. All placements are global, through any nesting, and lengths are in
// mm. Nothing here waits; a call about an object that is gone fails.
namespace catalog {

// A mounting situation in the object's own coordinates, or none.
using Situation = std::optional<Frame>;

// The names of the temporary objects of a placement: the positioning assembly and its
// workplanes.
struct AuxiliaryNames {
  std::string assembly;
  std::string workplane;
  std::string ksyst;
  std::string ksyst_z;
};

// The positioning assembly around a part that is being placed. What is placed is a part or an
// assembly: one of the model placed again may be either, and "part" below means both. Indices of
// mounting situations count from 1; none, or 0, means no situation. Each workplane that these
// create becomes the current one.
class Wrapping : public Interface {
 public:
  // Wraps the part, which keeps its place and name, into a new assembly of that name under the
  // part's owner, whose frame is the part's seat for the index, with the mounting workplane
  // "KX-CATALOG-WP" there. An object of that name that an aborted run left in the way is renamed.
  // Leaves the assembly in `kx_catalog_part_to_pos`, and keeps the index for
  // `Seating::kx_pnull_pos_part_gr_konus`.
  virtual void kx_catalog_erzeuge_wp(Object part, const std::string& assembly,
                                     std::optional<int> index) = 0;
  // Adds a workplane of that name, made unique, at the seat without a situation (the reference
  // system, else the own frame) of the part or assembly that the positioning assembly holds.
  // Fails when it holds neither.
  virtual void kx_catalog_erzeuge_wp_ksyst2(Object assembly, const std::string& workplane) = 0;
  // Wraps the part as `kx_catalog_erzeuge_wp` does, with the workplane of the reference system
  // alone.
  virtual void kx_catalog_erzeuge_wp_ksyst(Object part, const std::string& assembly,
                                           const std::string& workplane,
                                           std::optional<int> index) = 0;
  // Creates the mounting workplane at that situation of the wrapped part.
  virtual void kx_catalog_erzeuge_waelz_ae(Object assembly, const std::string& workplane,
                                           int index) = 0;
  // Moves the instances to the assembly's owner, where they keep their places and clashing names
  // are made unique, and deletes the assembly with its workplanes. Returns the instances, oldest
  // first. Fails for an assembly that does not bear the name in `names`.
  virtual std::vector<Object> kx_catalog_et_integrieren(Object assembly,
                                                        const AuxiliaryNames& names) = 0;
};

// Moves objects by their seats, and keeps for each the situation that it was seated with, for a
// later seat on a cone. The workplane is the user's, which stays current.
class Seating : public Interface {
 public:
  // Onto the centre of a circular edge, with axis 3 pointing out of the material, so reversed on a
  // hole's bottom rim. Fails for another kind of object.
  virtual void kx_pnull_pos_part_zyl(Object object, Object edge, std::optional<Object> workplane,
                                     const Situation& situation) = 0;
  // The same at a cone's wide rim, by the situation that the object was wrapped or last seated
  // with. False, and nothing moves, when that fails or the object is no cone.
  virtual bool kx_pnull_pos_part_gr_konus(Object object, Object cone,
                                          std::optional<Object> workplane) = 0;
  // Onto the first point, with axis 1 pointing to the second and axis 2 towards the third.
  virtual void kx_pnull_part_pos_points(Object object, Vec3 origin, Vec3 towards_u, Vec3 towards_v,
                                        const Situation& situation) = 0;
  // Each instance along, or right-handed about, the axis of its own seat where that is now; all
  // of them or none.
  virtual void kx_pnull_move_parts(const std::vector<Object>& instances, FrameAxis axis,
                                   double distance, const Situation& situation) = 0;
  virtual void kx_pnull_rot_parts(const std::vector<Object>& instances, FrameAxis axis,
                                  double degrees, const Situation& situation) = 0;
};

// The mounting situations ("Einbau") that a part offers, and the one that an instance uses.
class Situations : public Interface {
 public:
  // In the instance's own coordinates, in the order of their indices; empty when it has none.
  virtual std::vector<Frame> kx_lage_lese_einbausituationen(Object instance) = 0;
  // The one of that index, global; empty when there is none.
  virtual std::optional<Frame> kx_lage_lese_einbausituation(Object instance,
                                                            std::int64_t index) = 0;
  // The recorded index as it was stored: a number, a text or NIL.
  virtual Value kx_lage_lese_einbau_von_instanz(Object instance) = 0;
  // Records the index on each instance; all of them or none.
  virtual void kx_lage_merke_einbau_an_instanzen(const std::vector<Object>& instances,
                                                 std::int64_t index) = 0;
  // A situation given in the instance's own coordinates, globally.
  virtual Frame kx_lage_transfer_einbau_to_global(Object instance, const Frame& situation) = 0;
  // The object's own origin and axes, global.
  virtual Frame kx_get_object_orientation(Object object) = 0;
};

// A part's or an assembly's reference system ("Nullpunkt"): a frame in the object's own
// coordinates, kept in its contents, so that every instance of them shares it. One that was never
// set is the object's own frame. The dialogs give either kind of object, and "part" below means
// both.
class ReferenceSystems : public Interface {
 public:
  // Sets it to the workplane's frame. Without `reset` the part moves so that the new reference
  // system lies where the old one lay; with it nothing moves. `recursive` gives every component
  // below the part the same one. Fails for read-only contents.
  virtual void kx_pnull_ref_ae(Object part, Object workplane, bool reset, bool recursive) = 0;
  // Creates a workplane of that name under the owner (the root, an assembly or a workplane set) at
  // the part's reference system, global, and makes it current: for an assembly as for a part, at
  // the one kept in its contents, else at its own frame. The workplane is the owner's child, not
  // the assembly's, unless the assembly is the owner. Refuses a name that is taken.
  virtual void kx_pnull_part_erz_ksyst_ae(Object part, const std::string& name, Object owner) = 0;
};

// The texts with which a replacement reports.
struct ReplacementTexts {
  std::string one_replaced;
  std::string several_replaced;  // takes the count
  std::string failed;
  std::string read_only;  // takes the path
};

struct ReplacementRequest {
  Object new_part;  // in its positioning assembly, where the user has adjusted it
  Frame proposed;   // the assembly's frame before that adjustment
  std::vector<Object> targets;
  Value single;  // anything but the integer 1 replaces every instance of the targets' contents
  ReplacementTexts texts;
  std::string name;
};

class Replacement : public Interface {
 public:
  // Replaces all targets or none, and reports with the texts: a target that may not be changed
  // fails with `read_only`, any failure with `failed` in front of its reason. Each new instance
  // shares the new contents, takes its target's owner, and bears `name` (made unique when another
  // object there bears it). It stands, globally, at P * inverse(proposed) * N, where N is the new
  // part's global frame as the user left it, so that the user's adjustment from `proposed` is made
  // alike in each target's own seat, and P is where the position proposal puts the positioning
  // assembly at that target:
  // - the target's seat is its global frame times its situation of the index that it records,
  //   where that index is an integer and the target has such a situation; else times its
  //   reference system, or its own frame where it has none;
  // - where the new part too has a situation of that index, P puts the new part's situation on
  //   that seat: P = seat * inverse(n * s), with n the new part's frame in its positioning
  //   assembly and s that situation; else P is the seat itself.
  // It records the index of the situation by which P seats it, the target's index in the second
  // case, and none otherwise (`Situations::kx_lage_lese_einbau_von_instanz` gives NIL). What the
  // new part itself records does not count, nor does an index stored as text. The new instances
  // outlive the positioning assembly.
  virtual void kx_tools_part_ersetzen(const ReplacementRequest& request) = 0;
  // Moves the positioning assembly onto the target's seat.
  virtual void kx_tools_part_pos_ksyst(Object target, Object assembly) = 0;
  // The instances of the contents anywhere below the assembly.
  virtual std::vector<Object> kx_csysid_to_objects(const std::string& contents,
                                                   Object assembly) = 0;
  // Gives the instances of the new contents below the scope the attributes that the catalogue now
  // gives, ahead of those that a user added; instances of the old contents are left alone.
  virtual void kx_am_kwl_update_alle_attribute_unter_baugruppe(Object scope,
                                                               const std::string& old_contents,
                                                               const std::string& new_contents) = 0;
};

}  // namespace catalog
