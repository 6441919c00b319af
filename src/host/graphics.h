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
  // Empty when no viewport is current.
  virtual std::optional<Viewport> vn_inq_current_vp() = 0;
  // Fails when the viewport is gone.
  virtual void vn_set_current_vp(const Viewport& viewport) = 0;
  // Draws the viewports anew.
  virtual void redraw() = 0;

  // Draw a direction, or an axis through a point in mm, as feedback in the model, remove
  // `previous`, and return the new drawing. Neither direction need be of unit length.
  virtual Feedback update_direction(Vec3 direction, std::optional<Feedback> previous) = 0;
  virtual Feedback update_axis(const Axis& axis, std::optional<Feedback> previous) = 0;
  virtual void undraw(Feedback feedback) = 0;
  // Removes the markers that the running dialog's inputs have left, such as a caught point's.
  virtual void clear_dialog_polestars() = 0;

  // Bracket an input that catches a point in space; they need not be balanced.
  virtual void start_3d_operation() = 0;
  virtual void end_3d_operation() = 0;

  // Switch on a toggle button, or set a text field, of an open window without running its action.
  // A control that does not exist is ignored.
  virtual void vn_set_togglebutton(const std::string& control) = 0;
  virtual void vn_set_text_control_value(const std::string& control, const std::string& text) = 0;
};

// The lasting highlights of the running action, which end with it. The running action is the
// topmost record of the action loop: while an action lies under a called or an interrupting one,
// whether it waits there or its code is held in a call or a nested input loop, the calls below
// highlight and unhighlight for that topmost one alone, and the highlights of the action below stay
// shown, untouched by them, until that action itself ends. The module calls these only from the
// code of the topmost action, inside an action: an action below runs none of its code while another
// lies on it. Objects that are gone are harmless.
class Highlights : public Interface {
 public:
  // Highlights the objects until they are unhighlighted or the action ends.
  virtual void persistent_hilite_variable(const std::vector<Object>& objects) = 0;
  // Removes the running action's highlight of the objects, sparing those still assigned to another
  // variable; an object that only an action below highlights stays highlighted.
  virtual void persistent_unhilite_variable(const std::vector<Object>& objects,
                                            const std::vector<Object>& assigned) = 0;
  // Removes every highlight of the running action.
  virtual void hilite_clear_all() = 0;
};

}  // namespace catalog
