/*
 * Groups the model's holes into patterns, compares patterns by the layout of their centres and
 * seats a part by one pattern on another. Holes with one diameter, one direction and their tops in
 * one plane make a pattern, and the queries for faces, parts and assemblies all go through that
 * grouping. To compare or seat, a pattern is reduced to a frame at one end of its holes and the
 * centres drawn flat in it; the turns that lay one figure on the other decide whether they fit and
 * where the part goes. Only seating changes the model.
 */
#include "standin/addon/hole_matcher.h"

#include <algorithm>
#include <array>
#include <set>

#include "standin/addon/congruence.h"
#include "standin/addon/seats.h"
#include "standin/host/frames.h"

namespace standin {
namespace {

constexpr double same_length = 1e-3;
// Bounds the length of the difference or cross product of two normals, which for unit normals is
// about the angle between them in radians.
constexpr double same_direction = 1e-5;

// Signed: positive on the side to which the plane's w points, so a point inside a hole is below
// its top and gives a negative height.
double height_above(const Frame& plane, Vec3 point) { return dot(point - plane.origin, plane.w()); }

// The rims at one end of a pattern's holes, seen from outside the material.
struct End {
  Frame frame;  // at their centroid
  Figure centres;
};

// `facing_in` looks at them from inside, as the part's are seen from the target.
End end_of(const Model& model, const HolePattern& pattern, Element rim, bool facing_in) {
  // The first face gives the end its orientation and the centroid divides by the number of faces,
  // so an empty pattern cannot go further.
  if (pattern.faces.empty()) throw Error("the hole pattern is empty");
  std::vector<Vec3> centres;
  Vec3 sum;
  for (const Object wall : pattern.faces) {
    centres.push_back(rim_frame(model, Model::with_element(wall, rim)).origin);
    sum = sum + centres.back();
  }

  End end{rim_frame(model, Model::with_element(pattern.faces.front(), rim))};
  // Reversing v reverses w with it and mirrors the centres as they are drawn below, while u stays.
  if (facing_in) end.frame.v = -end.frame.v;
  // With holes of several depths, the longest one says where the material ends.
  const Vec3 centroid = 1 / static_cast<double>(centres.size()) * sum;
  // Seen from inside, w points into the material, so it is negated again to lead out of it.
  const Vec3 outward = facing_in ? -end.frame.w() : end.frame.w();
  double overhang = 0;
  // Bottom rims at depths 10 and 20 have their centroid at 15 and lie at -5 and 5 along `outward`,
  // so the origin moves by 5 to depth 20. Rims at one height give 0.
  for (const Vec3 centre : centres) overhang = std::max(overhang, dot(centre - centroid, outward));
  end.frame.origin = centroid + overhang * outward;

  // The height along w is dropped, so holes of unequal depth are still compared by their layout.
  for (const Vec3 centre : centres) {
    end.centres.emplace_back(dot(centre - centroid, end.frame.u),
                             dot(centre - centroid, end.frame.v));
  }
  return end;
}

}  // namespace

std::vector<Object> HoleMatcher::holes_of(Object part) {
  std::vector<Object> holes = model_.children(part);
  std::erase_if(holes, [&](Object child) { return model_.node(child).kind != NodeKind::hole; });
  return holes;
}

Object HoleMatcher::nearer_rim(Object hole, Vec3 pick) const {
  // In a hole 20 deep, a pick at height -12 is below the middle at -10 and takes the bottom rim;
  // one at exactly -10 takes the top.
  const bool bottom = height_above(model_.global(hole), pick) < -model_.node(hole).hole.depth / 2;
  return Model::with_element(hole, bottom ? Element::bottom : Element::top);
}

std::vector<HolePattern> HoleMatcher::kx_compare_parts_get_lochbilder_in_tbgr(Object object) {
  faults_.check("read hole patterns");
  std::vector<HolePattern> patterns;
  std::set<ContentsId> seen;
  const auto collect = [&](Object instance) {
    // Instances that share contents have the same holes, so only the first one met is read, and
    // the global places in its patterns are those of that instance. This also keeps `object` from
    // being read twice should the walk come to it.
    if (seen.insert(model_.node(instance).contents).second) {
      for (HolePattern& pattern : kx_compare_parts_lochbilder_von_flliste(holes_of(instance)))
        patterns.push_back(std::move(pattern));
    }
    return true;
  };
  collect(object);
  model_.for_each_instance(object, collect);
  return patterns;
}

std::vector<HolePattern> HoleMatcher::kx_compare_parts_lochbilder_von_flliste(
    const std::vector<Object>& faces) {
  std::vector<HolePattern> patterns;
  std::vector<std::pair<Frame, double>> leaders;  // each pattern's first hole and its diameter
  for (const Object face : faces) {
    const Node& node = model_.node(face);
    if (node.kind != NodeKind::hole) continue;
    const Frame top = model_.global(face);
    // Each hole is measured against the first hole of a pattern, not the latest, so small
    // differences cannot add up: with tops at 0, 0.0008 and 0.0016 the second joins the first, and
    // the third starts a pattern of its own.
    const auto leader = std::ranges::find_if(leaders, [&](const std::pair<Frame, double>& first) {
      return std::abs(first.second - node.hole.diameter) < same_length &&
             length(first.first.w() - top.w()) < same_direction &&
             std::abs(height_above(first.first, top.origin)) < same_length;
    });

    const Object wall = Model::with_element(face, Element::wall);
    if (leader == leaders.end()) {
      leaders.emplace_back(top, node.hole.diameter);
      patterns.push_back({HolePattern::lone_hole, {wall}});
    } else {
      // `leaders` and `patterns` grow together, so the index of a leader is that of its pattern.
      HolePattern& pattern = patterns[static_cast<std::size_t>(leader - leaders.begin())];
      pattern.type = "P";
      pattern.faces.push_back(wall);
    }
  }
  // A record holds the count, the type and all the holes, so it is made only once the grouping is
  // complete.
  for (std::size_t index = 0; index < patterns.size(); ++index)
    patterns[index].record = record_of(patterns[index], leaders[index].first);
  return patterns;
}

// (part count type diameter centre normal entries), with an entry (hole centre diameter depth
// wall) for each hole: the centres are those of the top rims, all global.
Value HoleMatcher::record_of(const HolePattern& pattern, const Frame& leader) const {
  List entries;
  for (const Object wall : pattern.faces) {
    const Object hole = Model::with_element(wall, Element::whole);
    entries.emplace_back(List{hole, model_.global(hole).origin, model_.node(hole).hole.diameter,
                              model_.node(hole).hole.depth, wall});
  }
  const Object first = pattern.faces.front();
  return List{model_.owner(first), static_cast<std::int64_t>(pattern.faces.size()),
              pattern.type,        model_.node(first).hole.diameter,
              leader.origin,       leader.w(),
              std::move(entries)};
}

// Of several patterns in a face it is the one with the most holes; lone holes of several sizes are
// none.
std::optional<HolePattern> HoleMatcher::kx_compare_parts_identify_lb_from_face(Object face) {
  faults_.check("identify hole pattern");
  if (model_.type(face) != Focus::plane) {
    const Object wall = Model::with_element(face, Element::wall);
    for (HolePattern& pattern :
         kx_compare_parts_lochbilder_von_flliste(holes_of(model_.owner(face)))) {
      // The pattern is moved out of the temporary list that the call returned; the grouping stores
      // walls, hence the comparison with `wall` whatever element of the hole was given.
      if (std::ranges::count(pattern.faces, wall) > 0) return std::move(pattern);
    }
    return std::nullopt;
  }

  const std::vector<HolePattern> patterns =
      kx_compare_parts_lochbilder_von_flliste(kx_get_kreiskanten_von_ebener_flaeche(face));
  const auto largest = std::ranges::max_element(
      patterns, {}, [](const HolePattern& pattern) { return pattern.faces.size(); });
  // Sizes 4 and 1 give the pattern of four, a single lone hole gives itself, and 1 and 1 give
  // none. Of equally large patterns the first is taken. The test for emptiness comes first, as
  // `largest` then points at nothing.
  if (patterns.empty() || (patterns.size() > 1 && largest->faces.size() == 1)) return std::nullopt;
  return *largest;
}

int HoleMatcher::kx_compare_parts_get_anzahl_pos_alternativen_in_lb(const HolePattern& pattern) {
  // Each turn that lays the figure onto itself is another way to seat the part on the same holes.
  const Figure centres = end_of(model_, pattern, Element::top, false).centres;
  return static_cast<int>(congruent_turns(centres, centres).size());
}

bool HoleMatcher::kx_compare_parts_check_lochbilder_zusammenpassend(const HolePattern& target,
                                                                    const HolePattern& own) {
  const Figure onto = end_of(model_, target, Element::top, false).centres;
  // Bottom rims seen from inside show the same layout as top rims seen from outside, so the plain
  // top view stands for a part lying on its bottom rims and the mirrored one for a part turned
  // over. Only centres are compared, not diameters or depths.
  return std::ranges::any_of(std::array{false, true}, [&](bool turned_over) {
    return !congruent_turns(end_of(model_, own, Element::top, turned_over).centres, onto).empty();
  });
}

bool HoleMatcher::kx_compare_parts_pos_part_lb_get_geo_umkehren_pkt(Object face, Vec3 pick) {
  const std::optional<HolePattern> pattern = kx_compare_parts_identify_lb_from_face(face);
  if (!pattern) return false;
  // For a plane, the first hole stands for the whole pattern when the pick is judged.
  const Object hole = model_.type(face) == Focus::plane ? pattern->faces.front() : face;
  return Model::element(nearer_rim(hole, pick)) == Element::bottom;
}

// Turned over, the part lies on its top rims, and so is still outside the target.
bool HoleMatcher::kx_compare_parts_pos_part_lb(const HolePattern& target, const HolePattern& own,
                                               PatternMatch match, Object assembly) {
  faults_.check("seat on hole pattern");
  const End onto = end_of(model_, target, match.exchanged ? Element::bottom : Element::top, false);
  const End from = end_of(model_, own, match.reversed ? Element::top : Element::bottom, true);
  const std::vector<double> turns = congruent_turns(from.centres, onto.centres);
  // Leaving here keeps the assembly where it is, and keeps the remainder below from dividing by
  // zero.
  if (turns.empty()) return false;

  // The alternative wraps round: with 4 turns, 5 selects the same one as 1.
  const double angle = turns[static_cast<std::size_t>(match.alternative) % turns.size()];
  // Read from the right: the assembly is expressed in the frame of its own pattern, turned about w
  // and set into the target's frame. The one w points into the part and the other out of the
  // target, so the part comes to lie against the target from outside.
  model_.set_global(assembly, onto.frame * rotation({{}, {0, 0, 1}}, angle) * from.frame.inverse() *
                                  model_.global(assembly));
  return true;
}

std::vector<Object> HoleMatcher::kx_get_kreiskanten_von_flaechenliste(
    const std::vector<Object>& faces, Vec3 pick) {
  std::vector<Object> rims;
  for (const Object face : faces) {
    if (model_.node(face).kind == NodeKind::hole) rims.push_back(nearer_rim(face, pick));
  }
  return rims;
}

std::vector<Object> HoleMatcher::kx_get_kreiskanten_von_ebener_flaeche(Object face) {
  const Frame plane = model_.global(face);
  std::vector<Object> rims;
  for (const Object hole : holes_of(model_.owner(face))) {
    // For a hole at right angles to the plane, any point of the plane tells which rim is nearer,
    // so its origin serves as the pick.
    const Object rim = nearer_rim(hole, plane.origin);
    const Frame circle = rim_frame(model_, rim);
    // The cross product also vanishes for opposite normals, so a rim counts whichever way its
    // circle faces. A slanting hole is dropped here.
    if (length(cross(circle.w(), plane.w())) < same_direction &&
        std::abs(height_above(plane, circle.origin)) < same_length) {
      rims.push_back(rim);
    }
  }
  return rims;
}

std::optional<std::string> HoleMatcher::kx_bohrungen_get_muster_zu_flaeche(Object face) {
  const std::string& pattern = model_.node(face).hole.pattern;
  return pattern.empty() ? std::nullopt : std::optional(pattern);
}

std::vector<Object> HoleMatcher::kx_bohrungen_get_einzelbohrungen_im_muster(
    Object part, const std::string& pattern) {
  std::vector<Object> holes = holes_of(part);
  // An empty name selects the holes that belong to no pattern.
  std::erase_if(holes, [&](Object hole) { return model_.node(hole).hole.pattern != pattern; });
  return holes;
}

}  // namespace standin
