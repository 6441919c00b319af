/*
 * Places objects by making one of their seats coincide with a target frame. A seat is a mounting
 * situation if one is given, otherwise the reference system of the contents, and an object's
 * global frame times its local seat gives the global seat. Seating, moving, turning and changing
 * the reference system all rest on that product and its inverse. Situations and reference systems
 * are read from an object's contents, while the index of the seat used is recorded on the object
 * itself.
 */
#include "standin/addon/seats.h"

#include <algorithm>
#include <set>

#include "standin/host/frames.h"

namespace standin {

Situation situation_at(const Model& model, Object object, std::int64_t index) {
  const std::vector<Frame>& situations = model.contents(object).situations;
  // Indices count from 1: with three situations, 3 reads element 2, while 0 and 4 give none.
  // Callers use 0 for no situation.
  if (index < 1 || index > std::ssize(situations)) return std::nullopt;
  return situations[static_cast<std::size_t>(index - 1)];
}

Frame local_seat(const Model& model, Object object, const Situation& situation) {
  // A given situation wins over the reference system; contents without a reference system fall
  // back to the default frame.
  return situation ? *situation : model.contents(object).reference.value_or(Frame{});
}

Frame global_seat(const Model& model, Object object, const Situation& situation) {
  return model.global(object) * local_seat(model, object, situation);
}

Frame rim_frame(const Model& model, Object rim) {
  const Frame top = model.global(rim);
  if (Model::element(rim) != Element::bottom) return top;
  // The bottom rim lies the hole's depth below the top one, at (0, 0, -10) for a depth of 10.
  // Negating v while keeping u turns axis 3 round, so that it points out of the material there
  // too.
  return {top.point({0, 0, -model.node(rim).hole.depth}), top.u, -top.v};
}

void Seats::seat(Object object, const Frame& target, const Situation& situation) {
  const std::vector<Frame>& own = model_.contents(object).situations;
  // The caller hands over a frame, not an index, so the index is found again by comparing values.
  // Of two equal situations the first is recorded.
  const auto used = situation ? std::ranges::find(own, *situation) : own.end();
  // Solves global * seat = target for the object's global frame.
  model_.set_global(object, target * local_seat(model_, object, situation).inverse());
  // An offset of 2 is recorded as 3. A situation that is not among the object's own is recorded as
  // 0, as is seating by the reference system.
  model_.set_seat(object, used == own.end() ? 0 : static_cast<int>(used - own.begin()) + 1);
}

// The stand-in needs no helper workplane, so the user's stays current by itself.
void Seats::kx_pnull_pos_part_zyl(Object object, Object edge, std::optional<Object> /*workplane*/,
                                  const Situation& situation) {
  faults_.check("seat on edge");
  // Checked before seating, so a wrong edge leaves the object where it was.
  if (model_.type(edge) != Focus::circle_3d)
    throw Error(model_.path(edge) + " is not a circular edge");
  seat(object, rim_frame(model_, edge), situation);
}

// Reports an unsuitable cone or a failed seating as false instead of throwing, so the caller must
// look at the result.
bool Seats::kx_pnull_pos_part_gr_konus(Object object, Object cone,
                                       std::optional<Object> /*workplane*/) {
  if (model_.type(cone) != Focus::cone) return false;
  try {
    faults_.check("seat on cone");
    // Reuses the seat that an earlier seating recorded; a recorded 0 yields no situation and so
    // the reference system.
    seat(object, rim_frame(model_, cone), situation_at(model_, object, model_.node(object).seat));
    return true;
  } catch (const Error&) {
    return false;
  }
}

void Seats::kx_pnull_part_pos_points(Object object, Vec3 origin, Vec3 towards_u, Vec3 towards_v,
                                     const Situation& situation) {
  faults_.check("seat on points");
  // The last two arguments are points, not directions: an origin of (1, 0, 0) and a u point of (3,
  // 0, 0) give the direction (2, 0, 0).
  seat(object, tidy({origin, towards_u - origin, towards_v - origin}), situation);
}

void Seats::displace(const std::vector<Object>& instances, const Frame& motion,
                     const Situation& situation) {
  faults_.check("move or turn");
  const Transaction transaction(model_);
  for (const Object instance : instances) {
    const Frame seat = local_seat(model_, instance, situation);
    // Goes into the seat, applies the motion there and comes back out. Instances that are turned
    // differently therefore each move along their own seat's axis.
    model_.set_global(instance, model_.global(instance) * seat * motion * seat.inverse());
  }
}

void Seats::kx_pnull_move_parts(const std::vector<Object>& instances, FrameAxis axis,
                                double distance, const Situation& situation) {
  displace(instances, {distance * Frame{}.axis(axis)}, situation);
}

void Seats::kx_pnull_rot_parts(const std::vector<Object>& instances, FrameAxis axis, double degrees,
                               const Situation& situation) {
  displace(instances, rotation({{}, Frame{}.axis(axis)}, radians(degrees)), situation);
}

std::optional<Frame> Seats::kx_lage_lese_einbausituation(Object instance, std::int64_t index) {
  // An index without a situation must end here, because global_seat would otherwise answer with
  // the reference system.
  const Situation situation = situation_at(model_, instance, index);
  return situation ? std::optional(global_seat(model_, instance, situation)) : std::nullopt;
}

void Seats::kx_lage_merke_einbau_an_instanzen(const std::vector<Object>& instances,
                                              std::int64_t index) {
  faults_.check("record situation");
  const Transaction transaction(model_);
  for (const Object instance : instances) model_.set_situation(instance, index);
}

// Without `reset` the instance moves, so that its new reference system lies where the old one lay.
// `recursive` gives every component the same one, each contents by its first instance.
void Seats::kx_pnull_ref_ae(Object part, Object workplane, bool reset, bool recursive) {
  faults_.check("set reference system");
  // Read before anything changes, because the last step needs the place of the old reference
  // system.
  const Frame before = global_seat(model_, part, {});
  const Frame wanted = model_.global(workplane);

  const Transaction transaction(model_);
  // Comes before the comparison, so that a read-only part is refused even if its reference system
  // already lies there.
  set_reference(part, wanted);
  if (coincide(before, wanted)) return;
  if (recursive) {
    std::set<ContentsId> done;
    model_.for_each_instance(part, [&](Object component) {
      // The reference system belongs to the contents, so setting it again through a second
      // instance would overwrite the one computed from the first.
      if (done.insert(model_.node(component).contents).second) set_reference(component, wanted);
      return true;
    });
  }
  // local_seat now gives the new reference system, so the product puts that one exactly where the
  // old one lay.
  if (!reset) model_.set_global(part, before * local_seat(model_, part, {}).inverse());
}

void Seats::set_reference(Object part, const Frame& global) {
  if (model_.read_only(part)) throw Error(model_.path(part) + " is read-only");
  // The wanted frame is global but is stored in the part's own coordinates, hence the inverse.
  // Nothing is written if the two already coincide.
  if (!coincide(global_seat(model_, part, {}), global))
    model_.set_reference(part, model_.global(part).inverse() * global);
}

void Seats::kx_pnull_part_erz_ksyst_ae(Object part, const std::string& name, Object owner) {
  faults_.check("create workplane");
  const Node workplane{
      .kind = NodeKind::workplane, .name = name, .frame = global_seat(model_, part, {})};
  model_.set_current_workplane(model_.create(owner, workplane));
}

}  // namespace standin
