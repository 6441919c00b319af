/*
 * Keeps two hole patterns, the part's own from construction and the target's from the latest
 * identify(), and lays one on the other through the placement. identify() comes first, then
 * place_first() looks for a match that works; place_again() and next_alternative() build on that
 * success until leave() ends it.
 */
#include "load/hole_pattern_seat.h"

#include "core/helpers.h"

namespace catalog {

HolePatternSeat::HolePatternSeat(Module& module, Placement& placement)
    : module_(module), placement_(placement) {
  HolePatterns& holes = module_.hole_patterns;
  call_action(module_, [&] {
    for (HolePattern& pattern :
         holes.kx_compare_parts_get_lochbilder_in_tbgr(placement_.teil_bgr())) {
      if (!lochbild2_ && pattern.type != HolePattern::lone_hole) lochbild2_ = std::move(pattern);
    }
  });
  // Without a pattern of the part's own, alternatives_ stays 0, which makes attempt() refuse even
  // alternative 0.
  if (lochbild2_)
    alternatives_ = holes.kx_compare_parts_get_anzahl_pos_alternativen_in_lb(*lochbild2_);
}

std::vector<Object> HolePatternSeat::identify(const FacePick& pick, bool feature_only) {
  // Leaves the old seating first, so placed() is false even when the pick gives no pattern.
  leave();
  lochbild1_ = module_.hole_patterns.kx_compare_parts_identify_lb_from_face(pick.face);
  if (!lochbild1_) return {};
  if (!feature_only) return lochbild1_->faces;

  ReducedPattern reduced = kx_catalog_reduce_lb_to_zvx_holes(module_, pick.face, *lochbild1_);
  // patterns_fit() and the placing must work on the narrowed pattern, so it replaces the full one.
  lochbild1_ = std::move(reduced.pattern);
  return reduced.faces;
}

bool HolePatternSeat::patterns_fit() const {
  return lochbild1_ && lochbild2_ &&
         module_.hole_patterns.kx_compare_parts_check_lochbilder_zusammenpassend(*lochbild1_,
                                                                                 *lochbild2_);
}

std::vector<Object> HolePatternSeat::circular_edges(const FacePick& pick) const {
  HolePatterns& holes = module_.hole_patterns;
  if (lochbild1_)
    return holes.kx_get_kreiskanten_von_flaechenliste(lochbild1_->faces, pick.position);
  if (module_.inquiries.sel_item_type(pick.face) == Focus::plane) {
    return holes.kx_get_kreiskanten_von_ebener_flaeche(pick.face);
  }
  return holes.kx_get_kreiskanten_von_flaechenliste({pick.face}, pick.position);
}

PatternMatch HolePatternSeat::place_first(const FacePick& pick, bool reversed) {
  const bool exchanged = module_.hole_patterns.kx_compare_parts_pos_part_lb_get_geo_umkehren_pkt(
      pick.face, pick.position);
  // Tries the wish first, then its opposite: with `reversed` false, false and then true. The
  // returned match tells the caller which one held.
  for (const bool way_up : {reversed, !reversed}) {
    const PatternMatch match{alternative_, way_up, exchanged};
    positioniert_mit_lochbild_ = attempt(match);
    if (positioniert_mit_lochbild_) return match;
  }
  module_.show_error(Message::pattern_placement_failed);
  return {alternative_, reversed, exchanged};
}

void HolePatternSeat::place_again(bool reversed, bool exchanged) {
  // A failure here leaves placed() true, so another setting can still be tried.
  if (placed() && !attempt({alternative_, reversed, exchanged}))
    module_.show_error(Message::pattern_placement_failed);
}

bool HolePatternSeat::next_alternative() {
  if (!placed() || alternatives_ <= 1) return false;
  // Wraps round: three alternatives run 0, 1, 2, 0. This changes the index alone; the part moves
  // when place_again() follows.
  alternative_ = (alternative_ + 1) % alternatives_;
  return true;
}

bool HolePatternSeat::attempt(PatternMatch match) {
  return lochbild1_ && lochbild2_ && match.alternative < alternatives_ &&
         placement_.seat_on_pattern(*lochbild1_, *lochbild2_, match);
}

}  // namespace catalog
