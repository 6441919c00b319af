#pragma once

#include <optional>
#include <string>
#include <vector>

#include "host/geometry.h"
#include "host/interface.h"
#include "host/object.h"

namespace catalog {

struct Viewport {
  std::string name;
};

// A drawn arrow or axis.
struct Feedback {
  int id = 0;
};

// What only shows something. Removing what is not shown is harmless.
class Graphics : public Interface {
 public:
  virtual std::optional<Viewport> vn_inq_current_vp() = 0;
  // Fails when the viewport is gone.
  virtual void vn_set_current_vp(const Viewport& viewport) = 0;
  virtual void redraw() = 0;

  // Each draws anew and removes the previous drawing.
  virtual Feedback update_direction(Vec3 direction, std::optional<Feedback> previous) = 0;
  virtual Feedback update_axis(const Axis& axis, std::optional<Feedback> previous) = 0;
  virtual void undraw(Feedback feedback) = 0;
  // Removes the markers of the running dialog.
  virtual void clear_dialog_polestars() = 0;

  // Bracket an input that catches a point in space; they need not be balanced.
  virtual void start_3d_operation() = 0;
  virtual void end_3d_operation() = 0;

  // Set a control of an open window without running its action.
  virtual void vn_set_togglebutton(const std::string& control) = 0;
  virtual void vn_set_text_control_value(const std::string& control, const std::string& text) = 0;
};

// The lasting highlights of the running action. Objects that are gone are harmless.
class Highlights : public Interface {
 public:
  virtual void persistent_hilite_variable(const std::vector<Object>& objects) = 0;
  // Spares the objects that are still assigned to another variable.
  virtual void persistent_unhilite_variable(const std::vector<Object>& objects,
                                            const std::vector<Object>& assigned) = 0;
  virtual void hilite_clear_all() = 0;
};

}  // namespace catalog
