/*
 * Places one loaded part and its copies, and keeps account of where each stands. The seat methods
 * move the positioning assembly, while copies are made inside it and placed one by one. Each
 * instance is booked with its offset from the seat, and move_to brings it from there to the wanted
 * distance; a new copy starts at 0 until exemplare_verschieben or add_point moves it. Host calls
 * can fail, so the list of copies and the booked offsets change only after a success. The plane
 * for points is a snapshot and must be set again after the part has been turned.
 */
#include "placement/placement.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <map>

#include "dialog/action_call.h"
#include "host/model.h"

namespace catalog {
namespace {

std::optional<std::int64_t> parse_index(const Value& stored) {
  if (!stored.text()) return stored.integer();
  std::string_view text = *stored.text();
  while (text.starts_with(' ')) text.remove_prefix(1);
  while (text.ends_with(' ')) text.remove_suffix(1);
  // " 3 " gives 3, while "3a", an empty text and a number too large for 64 bits give nothing:
  // from_chars must succeed and use up the text.
  std::int64_t index = 0;
  const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), index);
  return error == std::errc() && end == text.data() + text.size() ? std::optional(index)
                                                                  : std::nullopt;
}

Frame orientation_of(const Frame& frame) { return {{}, frame.u, frame.v}; }

// Far out a step of 1 mm would vanish in the rounding of the origin, and the points would
// coincide. A step of a millionth of the distance keeps the directions to about 1e-10.
double step_from(Vec3 origin) {
  const double far = std::max({std::abs(origin.x), std::abs(origin.y), std::abs(origin.z)});
  // 2 to the 20th is 1,048,576. At 3,000,000 ilogb gives 21, so the step is 2; at the bound itself
  // it is 1, so there is no jump.
  constexpr int precision = 20;
  if (!std::isfinite(far) || far < std::ldexp(1.0, precision)) return 1;
  return std::ldexp(1.0, std::ilogb(far) - precision);
}

}  // namespace

void place_by_points(Module& module, Object object, const Frame& seat, const Situation& situation) {
  const double step = step_from(seat.origin);
  module.seating.kx_pnull_part_pos_points(object, seat.origin, seat.origin + step * seat.u,
                                          seat.origin + step * seat.v, situation);
}

int inq_einbau_aktuell(Module& module, Object instance) {
  const std::int64_t index =
      parse_index(module.situations.kx_lage_lese_einbau_von_instanz(instance)).value_or(1);
  const auto count = std::ssize(module.situations.kx_lage_lese_einbausituationen(instance));
  // With three situations a stored 4 falls back to 1, as does any index on a part without
  // situations. The range is tested before the cast, so a large number is not cut down to a valid
  // one.
  return index >= 1 && index <= count ? static_cast<int>(index) : 1;
}

// The initializers run in the order in which the members are declared, and later ones read part_,
// teil_bgr_ and einbausysteme_, so that order must stay. wrapped_seat_ is the assembly's frame
// seen from the part. An einbau of 0 becomes 1 when the part has situations.
Placement::Placement(Module& module, LoadResult loaded, int einbau, std::optional<Object> workplane,
                     double distance)
    : module_(module),
      workplane_(workplane),
      teil_bgr_(loaded.teil_bgr),
      part_{loaded.teil_bgr_v},
      abst_(distance),
      einbausysteme_(module.situations.kx_lage_lese_einbausituationen(part_.object)),
      einbau_aktuell_(einbausysteme_.empty() ? 0 : std::max(einbau, 1)),
      wrapped_seat_(module.situations.kx_get_object_orientation(part_.object).inverse() *
                    module.situations.kx_get_object_orientation(teil_bgr_)) {}

void Placement::seat_on_edge(Object edge) {
  module_.seating.kx_pnull_pos_part_zyl(teil_bgr_, edge, workplane_, {});
}

bool Placement::seat_on_cone(Object cone) {
  const bool seated = module_.seating.kx_pnull_pos_part_gr_konus(teil_bgr_, cone, workplane_);
  if (!seated) module_.show_error(Message::cone_placement_failed);
  return seated;
}

bool Placement::seat_on_point(Vec3 point) {
  // If the part stands turned by 30 degrees in its assembly, the inverse sets the assembly 30
  // degrees back, so that the part's axes meet the plane's and the turn does not count twice.
  return place_on_point(teil_bgr_, Frame{point, plane_.u, plane_.v} * plane_in_assembly_.inverse(),
                        {});
}

bool Placement::seat_on_pattern(const HolePattern& target, const HolePattern& own,
                                PatternMatch match) {
  const auto attempt = [&] {
    return module_.hole_patterns.kx_compare_parts_pos_part_lb(target, own, match, teil_bgr_);
  };
  // A mismatch ends here, before the part has been moved back.
  if (!attempt()) return false;
  // The holes meet wherever the part stands in its assembly, which would swallow the distance.
  if (part_.offset != 0) {
    teil_bgr_v_rueckverschieben();
    attempt();
  }
  exemplare_verschieben();
  return true;
}

void Placement::kopien_erzeugen(std::span<const Object> edges) {
  for (const Object edge : edges) {
    if (const Instance* copy = create_copy()) {
      module_.seating.kx_pnull_pos_part_zyl(copy->object, edge, workplane_, situation());
    }
  }
}

void Placement::kopien_erzeugen_koni(std::span<const Object> cones) {
  for (const Object cone : cones) {
    const Instance* copy = create_copy();
    if (!copy || module_.seating.kx_pnull_pos_part_gr_konus(copy->object, cone, workplane_))
      continue;
    // It would stay hidden inside the first part.
    module_.show_error(Message::cone_placement_failed);
    // A copy that cannot be deleted stays in the list, which thus still holds what is in the
    // model.
    if (delete_instance(*copy)) exemplare_.pop_back();
  }
}

void Placement::loesche_vorige_ex() {
  std::erase_if(exemplare_, [this](const Instance& copy) { return delete_instance(copy); });
}

void Placement::add_point(Vec3 point) {
  Instance* placed = &part_;
  if (points_ == 0) {
    loesche_vorige_ex();
    // points_ stays 0 after a refusal, so the next point takes the part again.
    if (!seat_on_point(point)) return;
  } else {
    placed = create_copy();
    if (!placed) return;
    if (!place_on_point(placed->object, {point, plane_.u, plane_.v}, situation())) {
      // Unplaced, it would stand where the part does.
      if (delete_instance(*placed)) exemplare_.pop_back();
      return;
    }
  }
  ++points_;
  move_to({placed}, abst_);
}

// Three points are the part and two copies. Two calls delete the copies and leave points_ at 1;
// the third finds no copy, sets it to 0 and gives false, so the next point moves the part.
bool Placement::delete_last() {
  if (exemplare_.empty()) {
    points_ = 0;
    return false;
  }
  if (delete_instance(exemplare_.back())) {
    exemplare_.pop_back();
    // Copies on edges or cones were not counted as points.
    if (points_ > 0) --points_;
  }
  return true;
}

void Placement::use_plane(const Frame& plane) {
  plane_ = plane;
  plane_in_assembly_ = {};
}

void Placement::setze_pkt_ebene_vektoren() {
  Situations& situations = module_.situations;
  plane_ = situations.kx_lage_transfer_einbau_to_global(part_.object,
                                                        situation().value_or(wrapped_seat_));
  plane_in_assembly_ =
      orientation_of(situations.kx_get_object_orientation(teil_bgr_).inverse() * plane_);
}

void Placement::set_distance(double distance) {
  abst_ = distance;
  exemplare_verschieben();
}

void Placement::exemplare_verschieben() { move_to(alle_exemplare(), abst_); }

void Placement::teil_bgr_v_rueckverschieben() { move_to({&part_}, 0); }

void Placement::turn(double degrees) { rotate(FrameAxis::w, degrees); }

void Placement::flip() {
  if (!rotate(FrameAxis::v, 180)) return;
  // After the turn axis 3 points the other way: an instance at 5 now stands at -5, and with a
  // distance of 5 the next call moves it by 10.
  for (Instance* instance : alle_exemplare()) instance->offset = -instance->offset;
  exemplare_verschieben();
}

void Placement::alternative_action() {
  const Situation previous = situation();
  // Also keeps the modulo below from dividing by zero.
  if (!previous) return;
  // With three situations 1, 2, 3 lead to 2, 3, 1.
  einbau_aktuell_ = einbau_aktuell_ % anzahl_einbausysteme() + 1;
  for (const Object object : objects()) {
    place(object, module_.situations.kx_lage_transfer_einbau_to_global(object, *previous),
          situation());
  }
  exemplare_verschieben();

  Inquiries& model = module_.inquiries;
  const std::string& name = auxiliary_names.workplane;
  const auto workplane =
      model.vn_pathname_to_obj(model.vn_inq_obj_pathname(teil_bgr_) + "/" + name);
  if (workplane && model.sel_item_type(*workplane) == Focus::workplane) {
    // The workplane was made for the old situation, so it is deleted and made again for the new
    // one.
    call_action(module_, [&] { module_.modelling.delete_3d(*workplane); });
    call_action(module_, [&] {
      module_.wrapping.kx_catalog_erzeuge_waelz_ae(teil_bgr_, name, einbau_aktuell_);
    });
  }
}

void Placement::record_situation() { record_situation(objects()); }

void Placement::record_situation(const std::vector<Object>& instances) {
  if (einbau_aktuell_ > 0)
    module_.situations.kx_lage_merke_einbau_an_instanzen(instances, einbau_aktuell_);
}

std::vector<Object> Placement::integrate() {
  return module_.wrapping.kx_catalog_et_integrieren(teil_bgr_, auxiliary_names);
}

Situation Placement::situation() const {
  if (einbausysteme_.empty()) return {};
  return einbausysteme_.at(static_cast<std::size_t>(einbau_aktuell_ - 1));
}

std::vector<Placement::Instance*> Placement::alle_exemplare() {
  std::vector<Instance*> instances{&part_};
  // The pointers lead into exemplare_ and hold only until a copy is added or removed.
  for (Instance& copy : exemplare_) instances.push_back(&copy);
  return instances;
}

std::vector<Object> Placement::objects() {
  std::vector<Object> handles;
  for (const Instance* instance : alle_exemplare()) handles.push_back(instance->object);
  return handles;
}

// The caller places the copy at once. Null after a failure, which has been shown.
Placement::Instance* Placement::create_copy() {
  Inquiries& model = module_.inquiries;
  const std::string name = model.vn_gen_obj_basename(model.sel_item_type(part_.object), teil_bgr_,
                                                     model.vn_inq_obj_basename(part_.object) + ".");
  const auto copy = call_action(module_, [&] {
                      return module_.modelling.create_multiple_pa(part_.object, name, teil_bgr_);
                    }).result.object();
  return copy ? &exemplare_.emplace_back(Instance{*copy}) : nullptr;
}

bool Placement::delete_instance(const Instance& copy) {
  return call_action(module_, [&] { module_.modelling.delete_3d(copy.object); }).success;
}

void Placement::place(Object object, const Frame& seat, const Situation& situation) {
  place_by_points(module_, object, seat, situation);
}

bool Placement::place_on_point(Object object, const Frame& seat, const Situation& situation) {
  return call_action(module_, [&] { place(object, seat, situation); }).success;
}

// Instances that carry the same distance move in one command, and are booked only if it succeeds.
void Placement::move_to(const std::vector<Instance*>& instances, double distance) {
  // Offsets 0, 0 and 5 on the way to 8 give two groups, moved by 8 and by 3. Exact keys work
  // because offsets are only assigned or negated, never summed up.
  std::map<double, std::vector<Object>> by_offset;
  for (const Instance* instance : instances) {
    if (instance->offset != distance) by_offset[instance->offset].push_back(instance->object);
  }
  for (const auto& group : by_offset) {
    const Outcome move = call_action(module_, [&] {
      module_.seating.kx_pnull_move_parts(group.second, FrameAxis::w, distance - group.first,
                                          situation());
    });
    for (Instance* instance : instances) {
      if (move.success && instance->offset == group.first) instance->offset = distance;
    }
  }
}

bool Placement::rotate(FrameAxis axis, double degrees) {
  return call_action(
             module_,
             [&] { module_.seating.kx_pnull_rot_parts(objects(), axis, degrees, situation()); })
      .success;
}

}  // namespace catalog
