#pragma once

#include <optional>

#include "core/helpers.h"
#include "dialog/dialog.h"

namespace catalog {

// The part or assembly whose reference system is meant.
Declaration part_variable();

// A workplane that the running dialog has created, and no other: it gets deleted.
class GeneratedWorkplane {
 public:
  explicit GeneratedWorkplane(Module& module) : module_(module) {}

  std::optional<Object> get() const { return ae_gen_; }
  // Replaces it by the one that `create` makes current; none when that leaves the current one as
  // it was. False when the old one could not be deleted, and so is still the one.
  bool renew(const std::function<void()>& create);
  // Deletes it; false when that failed.
  bool loesche_letzte();
  // Leaves it in the model for good.
  void keep() { ae_gen_.reset(); }

 private:
  Module& module_;
  std::optional<Object> ae_gen_;
};

// What the two dialogs that set a reference system share.
class ReferenceDialog : public Dialog {
 public:
  using Dialog::Dialog;

 protected:
  static Declaration reset_variable();

  void initialize() override;
  // A failure is shown, and the dialog ends all the same.
  Value set_reference_system(Object workplane, bool recursive);

  Cell<Object> teil_bgr_{slot("teil_bgr")};  // the part or assembly

 private:
  void dd_after_input_rueck();

  Cell<bool> rueck_{slot("rueck")};  // the reset switch
};

}  // namespace catalog
