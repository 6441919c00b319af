#pragma once

#include <optional>
#include <string>
#include <vector>

#include "host/geometry.h"
#include "host/interface.h"
#include "host/object.h"
#include "host/value.h"

namespace catalog {

// A hole pattern ("Lochbild"): parallel holes of one diameter whose top rims lie in one plane. A
// lone hole is one of type "B".
struct HolePattern {
  static constexpr const char* lone_hole = "B";

  std::string type;
  std::vector<Object> faces;  // the holes' walls
  // The comparison's own record of the pattern, which other modules receive whole: a list with
  // the type third and the face entries seventh, each entry with its face fifth.
  Value record;
};

// One way to lay a part's pattern on a target's.
struct PatternMatch {
  int alternative = 0;     // which of the turns, counted from 0
  bool reversed = false;   // the part is turned over
  bool exchanged = false;  // it lies at the other end of the holes
};

// Comparing and placing by hole patterns. Faces and picks are global, lengths in mm, and two
// patterns fit when their hole centres are congruent within 0.01 mm. Nothing here waits.
class HolePatterns : public Interface {
 public:
  // The patterns of every part in the object, the object included; parts that share their
  // contents count once.
  virtual std::vector<HolePattern> kx_compare_parts_get_lochbilder_in_tbgr(Object object) = 0;
  // The patterns that the holes of these faces form; faces of no hole are skipped.
  virtual std::vector<HolePattern> kx_compare_parts_lochbilder_von_flliste(
      const std::vector<Object>& faces) = 0;
  // For a plane face the pattern of the rims that lie in it, the largest of several; for a
  // hole's face the pattern that its hole belongs to. Empty when there is none, and for lone
  // holes of several sizes in a plane.
  virtual std::optional<HolePattern> kx_compare_parts_identify_lb_from_face(Object face) = 0;
  // The number of turns that map the pattern onto itself, at least 1. Fails for a pattern
  // without holes.
  virtual int kx_compare_parts_get_anzahl_pos_alternativen_in_lb(const HolePattern& pattern) = 0;
  // Whether the part's own pattern fits on the target's, one way up or the other.
  virtual bool kx_compare_parts_check_lochbilder_zusammenpassend(const HolePattern& target,
                                                                 const HolePattern& own) = 0;
  // The `exchanged` flag that puts a part at the end of the face's holes nearer the pick; false
  // when the face belongs to no pattern.
  virtual bool kx_compare_parts_pos_part_lb_get_geo_umkehren_pkt(Object face, Vec3 pick) = 0;
  // Moves the assembly so that its own pattern's bottom rims, or top ones when reversed, lie on
  // the target's top rims, or bottom ones when exchanged, turned by the alternative (modulo their
  // number). False, and nothing moves, when they do not fit that way up.
  virtual bool kx_compare_parts_pos_part_lb(const HolePattern& target, const HolePattern& own,
                                            PatternMatch match, Object assembly) = 0;

  // One circular edge for each hole's face, the rim nearer to the pick; faces of no hole are
  // skipped.
  virtual std::vector<Object> kx_get_kreiskanten_von_flaechenliste(const std::vector<Object>& faces,
                                                                   Vec3 pick) = 0;
  // The rims of the part's holes that lie in the plane face.
  virtual std::vector<Object> kx_get_kreiskanten_von_ebener_flaeche(Object face) = 0;
  // The part that the face belongs to.
  virtual Object kx_get_part_to_face(Object face) = 0;
  // The name of the hole feature pattern that the face's hole belongs to, empty when none; and
  // the hole features of that name in the part ("/asm/part:h1", of the type `Focus::feature`),
  // whose faces `Inquiries::vn_inq_feature_components` gives.
  virtual std::optional<std::string> kx_bohrungen_get_muster_zu_flaeche(Object face) = 0;
  virtual std::vector<Object> kx_bohrungen_get_einzelbohrungen_im_muster(
      Object part, const std::string& pattern) = 0;
};

}  // namespace catalog
