/*
 * Declares the hole queries and the seating that work directly on the host's model. Patterns are
 * handed out as values that refer to holes by their objects, so a caller reads them first, by face
 * or by part, and passes them back to be compared or seated.
 */
#pragma once

#include "addon/hole_patterns.h"
#include "standin/host/model.h"

namespace standin {

class HoleMatcher : public HolePatterns {
 public:
  // Both are kept by reference and must outlive the matcher.
  HoleMatcher(Model& model, const Faults& faults) : model_(model), faults_(faults) {}

  std::vector<HolePattern> kx_compare_parts_get_lochbilder_in_tbgr(Object object) override;
  std::vector<HolePattern> kx_compare_parts_lochbilder_von_flliste(
      const std::vector<Object>& faces) override;
  std::optional<HolePattern> kx_compare_parts_identify_lb_from_face(Object face) override;
  int kx_compare_parts_get_anzahl_pos_alternativen_in_lb(const HolePattern& pattern) override;
  bool kx_compare_parts_check_lochbilder_zusammenpassend(const HolePattern& target,
                                                         const HolePattern& own) override;
  bool kx_compare_parts_pos_part_lb_get_geo_umkehren_pkt(Object face, Vec3 pick) override;
  // Returns false and moves nothing when the centres do not fit. `own` is read where it lies now,
  // so its holes must belong to what `assembly` moves.
  bool kx_compare_parts_pos_part_lb(const HolePattern& target, const HolePattern& own,
                                    PatternMatch match, Object assembly) override;
  std::vector<Object> kx_get_kreiskanten_von_flaechenliste(const std::vector<Object>& faces,
                                                           Vec3 pick) override;
  std::vector<Object> kx_get_kreiskanten_von_ebener_flaeche(Object face) override;
  Object kx_get_part_to_face(Object face) override { return model_.owner(face); }
  std::optional<std::string> kx_bohrungen_get_muster_zu_flaeche(Object face) override;
  std::vector<Object> kx_bohrungen_get_einzelbohrungen_im_muster(
      Object part, const std::string& pattern) override;

 private:
  std::vector<Object> holes_of(Object part);
  Object nearer_rim(Object hole, Vec3 pick) const;
  // `leader` is the top of the pattern's first hole and supplies the record's centre and normal.
  Value record_of(const HolePattern& pattern, const Frame& leader) const;

  Model& model_;
  const Faults& faults_;
};

}  // namespace standin
