#pragma once

#include <string>

#include "addon/library.h"
#include "dialog/dialog.h"

namespace catalog {

// What the three storing dialogs share: the icon window, the choice of a group, and their end.
class StoringDialog : public Dialog {
 public:
  using Dialog::Dialog;

 protected:
  // One of the two sizes of the icon window, "l" or "b".
  static Declaration icon_size(std::string name);

  void initialize() override;
  void start() override;
  Value cancel() override;
  void clean_up(Ending ending) override;

  virtual void show_icon() = 0;
  void open_icon_window(std::optional<Object> object);
  void close_icon_window();
  // The choice comes back as the input of `gr`.
  void open_browser(const char* action, const char* view_mode);
  // A failure is shown, and the dialog ends all the same.
  Value save(SaveRequest request);

  Cell<std::string> gr_{slot("gr")};  // the group

 private:
  Cell<double> l_{slot("l")};
  Cell<double> b_{slot("b")};
};

}  // namespace catalog
