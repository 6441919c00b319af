#pragma once

#include <optional>
#include <vector>

#include "addon/hole_patterns.h"
#include "dialog/cell.h"
#include "placement/placement.h"

namespace catalog {

// Seats one loaded part by laying its own hole pattern on one of the model.
class HolePatternSeat {
 public:
  HolePatternSeat(Module& module, Placement& placement);

  // Makes the pattern at the pick the target, and returns its faces. `feature_only` narrows it to
  // the hole feature pattern of the picked hole.
  std::vector<Object> identify(const FacePick& pick, bool feature_only);
  bool has_both_patterns() const { return lochbild1_ && lochbild2_; }
  bool part_has_pattern() const { return lochbild2_.has_value(); }
  bool patterns_fit() const;
  // What is left to seat the part on when a pattern is missing on either side.
  std::vector<Object> circular_edges(const FacePick& pick) const;

  // Places the part at the end nearer the pick, the other way up if it must. Returns what it used.
  PatternMatch place_first(const FacePick& pick, bool reversed);
  // These two act only while the part is placed by its pattern.
  void place_again(bool reversed, bool exchanged);
  bool next_alternative();

  bool placed() const { return positioniert_mit_lochbild_; }
  // The part has been seated in another way.
  void leave() { positioniert_mit_lochbild_ = false; }

  int alternatives() const { return alternatives_; }
  // Counts from 1; 0 when there are none.
  int alternative_number() const { return alternatives_ > 0 ? alternative_ + 1 : 0; }

 private:
  bool attempt(PatternMatch match);

  Module& module_;
  Placement& placement_;
  std::optional<HolePattern> lochbild1_;  // the target's pattern
  std::optional<HolePattern> lochbild2_;  // the part's own
  int alternatives_ = 0;
  int alternative_ = 0;  // survives a new pick, on purpose
  bool positioniert_mit_lochbild_ = false;
};

}  // namespace catalog
