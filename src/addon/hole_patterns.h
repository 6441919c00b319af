#pragma once

#include <optional>
#include <string>
#include <vector>

#include "host/geometry.h"
#include "host/interface.h"
#include "host/object.h"
#include "host/value.h"

namespace catalog {

// A hole pattern ("Lochbild"): parallel holes of one diameter that start in one plane.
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
  int alternative = 0;     // counts from 0
  bool reversed = false;   // the part is turned over
  bool exchanged = false;  // it lies at the other end of the holes
};

class HolePatterns : public Interface {
 public:
  // The patterns of the parts in the object.
  virtual std::vector<HolePattern> kx_compare_parts_get_lochbilder_in_tbgr(Object object) = 0;
  // The patterns that these faces form.
  virtual std::vector<HolePattern> kx_compare_parts_lochbilder_von_flliste(
      const std::vector<Object>& faces) = 0;
  // The pattern that opens in a plane face, or that a hole's face belongs to.
  virtual std::optional<HolePattern> kx_compare_parts_identify_lb_from_face(Object face) = 0;
  // The number of turns that map the pattern onto itself.
  virtual int kx_compare_parts_get_anzahl_pos_alternativen_in_lb(const HolePattern& pattern) = 0;
  // Whether the two fit, one way up or the other.
  virtual bool kx_compare_parts_check_lochbilder_zusammenpassend(const HolePattern& target,
                                                                 const HolePattern& own) = 0;
  // The `exchanged` flag that puts a part at the end nearer the pick.
  virtual bool kx_compare_parts_pos_part_lb_get_geo_umkehren_pkt(Object face, Vec3 pick) = 0;
  // Moves the assembly so that its own pattern lies on the target. False, and nothing moves, when
  // they do not fit that way up.
  virtual bool kx_compare_parts_pos_part_lb(const HolePattern& target, const HolePattern& own,
                                            PatternMatch match, Object assembly) = 0;

  // One circular edge for each hole's face, the nearer to the pick.
  virtual std::vector<Object> kx_get_kreiskanten_von_flaechenliste(const std::vector<Object>& faces,
                                                                   Vec3 pick) = 0;
  // The circular edges that lie in a plane face.
  virtual std::vector<Object> kx_get_kreiskanten_von_ebener_flaeche(Object face) = 0;
  virtual Object kx_get_part_to_face(Object face) = 0;
  // The name of the hole feature pattern that the face belongs to, and that pattern's holes.
  virtual std::optional<std::string> kx_bohrungen_get_muster_zu_flaeche(Object face) = 0;
  virtual std::vector<Object> kx_bohrungen_get_einzelbohrungen_im_muster(
      Object part, const std::string& pattern) = 0;
};

}  // namespace catalog
