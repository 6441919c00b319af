#pragma once

#include "placement/placing_dialog.h"

namespace catalog {

// Seats one part and, at OK, makes a pattern of shared copies from it.
class PatternDialog : public PlacingDialog {
 public:
  using PlacingDialog::PlacingDialog;

 protected:
  // `geometry` and `step` say where the copies go; `after_plane` are the rows that follow a plane.
  static Definition pattern_definition(std::string name, Declaration geometry, Declaration step,
                                       Dependents after_plane = {});

  virtual void dd_after_input_con() = 0;
  virtual void create_pattern(Object source, const std::string& basename, Object owner,
                              std::int64_t count) = 0;
  // Whether the geometry and the step have their values.
  virtual bool pattern_is_defined() = 0;

  Cell<Object> con_{slot("con")};  // the cone

 private:
  bool ok_precondition() override;
  Value ok() override;
  void restore_part_and_windows() override;
  void dd_after_input_ka();
  void dd_after_input_pospkt() override;

  Cell<Object> ka_{slot("ka")};                // the circular edge
  Cell<std::int64_t> anzahl_{slot("anzahl")};  // the count, with the part itself
};

}  // namespace catalog
