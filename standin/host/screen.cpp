/*
 * Keeps the names of the open viewports and the numbers of the feedback still drawn, which
 * is_at_rest compares with the starting state.
 */
#include "standin/host/screen.h"

namespace standin {

std::optional<Viewport> Screen::vn_inq_current_vp() {
  // Closing the current viewport leaves its name in current_, so the name counts only while it is
  // still open.
  return viewports_.contains(current_) ? std::optional(Viewport{current_}) : std::nullopt;
}

void Screen::vn_set_current_vp(const Viewport& viewport) {
  if (!viewports_.contains(viewport.name)) throw Error("there is no viewport " + viewport.name);
  current_ = viewport.name;
}

void Screen::open_viewport(const std::string& name) {
  viewports_.insert(name);
  current_ = name;
}

void Screen::close_viewport(const std::string& name) { viewports_.erase(name); }

bool Screen::is_at_rest() const {
  return viewports_.size() == 1 && current_ == main_viewport && drawn_.empty() && !catching_;
}

// Numbers only count up, so undrawing old feedback twice cannot erase newer feedback.
Feedback Screen::draw(std::optional<Feedback> previous) {
  if (previous) undraw(*previous);
  drawn_.insert(++last_drawn_);
  return {last_drawn_};
}

}  // namespace standin
