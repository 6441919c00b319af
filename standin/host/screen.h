#pragma once

#include <map>
#include <set>

#include "host/graphics.h"
#include "standin/host/common.h"

namespace standin {

// There are no graphics: this keeps only enough to see that a dialog has put everything back.
class Screen : public Graphics {
 public:
  static constexpr const char* main_viewport = "vport1";

  std::optional<Viewport> vn_inq_current_vp() override;
  void vn_set_current_vp(const Viewport& viewport) override;
  void redraw() override {}
  Feedback update_direction(Vec3 /*direction*/, std::optional<Feedback> previous) override {
    return draw(previous);
  }
  Feedback update_axis(const Axis& /*axis*/, std::optional<Feedback> previous) override {
    return draw(previous);
  }
  void undraw(Feedback feedback) override { drawn_.erase(feedback.id); }
  // The marker of a point that is being caught is the only one.
  void clear_dialog_polestars() override { catching_ = false; }
  void start_3d_operation() override { catching_ = true; }
  void end_3d_operation() override { catching_ = false; }
  void vn_set_togglebutton(const std::string& control) override { controls[control] = "on"; }
  void vn_set_text_control_value(const std::string& control, const std::string& text) override {
    controls[control] = text;
  }

  // An opened viewport becomes the current one; after it is closed none is.
  void open_viewport(const std::string& name);
  void close_viewport(const std::string& name);
  bool is_at_rest() const;

  std::map<std::string, std::string> controls;

 private:
  Feedback draw(std::optional<Feedback> previous);

  std::set<std::string> viewports_{main_viewport};
  std::string current_ = main_viewport;
  std::set<int> drawn_;
  int last_drawn_ = 0;
  bool catching_ = false;
};

}  // namespace standin
