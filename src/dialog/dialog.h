#pragma once

#include <memory>
#include <string>
#include <vector>

#include "dialog/action_call.h"
#include "dialog/cell.h"
#include "dialog/definition.h"
#include "host/subactions.h"

namespace catalog {

enum class Ending { ok, cancel, exception };

// One run of a dialog. A dialog derives from this, names its cells, and overrides what it does at
// its start and its end; the operations that every dialog shares are here.
class Dialog {
 public:
  Dialog(Module& module, std::shared_ptr<const Definition> definition);
  Dialog(const Dialog&) = delete;
  Dialog& operator=(const Dialog&) = delete;
  virtual ~Dialog() = default;

 protected:
  // False ends the run in silence, before any of the following has been called.
  virtual bool prerequisite() { return true; }
  // Gives the variables their first values, before the rows are sent.
  virtual void initialize() {}
  // The first work, after the rows are sent.
  virtual void start() {}
  // True accepts OK without a look at the must variables.
  virtual bool ok_precondition() { return false; }
  // A reason of the dialog's own to refuse OK.
  virtual Refusal ok_refusal() { return {}; }
  // The work of OK and of cancel; the result is the action's.
  virtual Value ok() = 0;
  virtual Value cancel() { return {}; }
  // Follows every way out.
  virtual void clean_up(Ending /*ending*/) {}
  // What the positioning tool moves.
  virtual std::optional<Object> positioned_object() { return {}; }

  const Definition& definition() const { return *definition_; }
  Slot& slot(std::string_view name);

  // Sends the variable to its row. One that holds a value switches the rest of its group off.
  void value_to_gui(Slot& slot);
  // Changes a row's status; it shows with the row's next refresh.
  void vn_set_variable_status(Slot& slot, const RowStatus& status);
  // Sets a variable as if the user had entered the value.
  void set_value(Slot& slot, Value value);
  // Sets a selection's first value, if a pick of it would be accepted.
  void propose(Slot& slot, std::optional<Object> object);
  // Empties a variable with its highlight and its remembered value.
  void forget(Slot& slot);

  void vn_set_dialog_title(Message title);
  void set_help_anchor(const std::string& anchor);

  template <class Command>
  Outcome call_action(const Command& command, OnFailure failure = OnFailure::show_error) {
    return catalog::call_action(module_, command, failure);
  }

  Module& module_;

 private:
  friend class Machine;

  enum class MustCheck { before_ok, silent, silent_next_variable };

  struct Extracted {
    Value token;
    bool accepted = false;
  };

  void initialize_dialog();
  // False when the dialog stays open.
  bool do_it();
  void cancel_it();
  void exception();
  void defer_termination();
  void release_feedback();
  void finish(Ending ending);

  bool must_variable_check(MustCheck kind);
  // Whether OK would be taken now, as far as the dialog and its must variables tell; it shows
  // nothing and runs no callback.
  bool ready_for_ok() { return ok_precondition() || !missing_input(); }
  Refusal missing_input();
  Value check_dialog_callbacks(const std::string& kind);

  bool run_subaction(Slot& slot);
  Extracted dd_extract(Slot& slot);
  Value take_positioning(Slot& slot, const Value& result);
  SelectionFilter filter(const Variable& variable);
  Refusal dd_check_select_variable(const Slot& slot, const Value& value);
  bool variable_enabled_p(const Slot& slot);
  void draw_feedback(Slot& slot);

  void send(Slot& slot, const RowStatus& status, bool update);
  Value shown_value(const Slot& slot);
  std::vector<Slot*> rest_of_group(const Slot& slot);
  void switch_to(Slot& slot);
  void switch_off(Slot& slot);
  void set_indicator(Slot& slot, bool on);
  void highlight(const Slot& slot);
  void unhighlight(const Slot& slot, const Value& value);

  std::shared_ptr<const Definition> definition_;
  std::string symbol_;
  std::vector<Slot> slots_;
  Subactions::ExitInputs variable_keywords_;

  bool precondition_ok_ = false;
  Slot* subaction_flag_ = nullptr;  // the variable whose subaction is running
  std::string last_entered_variable_;
  bool block_dialog_callback_p_ = false;  // the silent check after a refused OK is skipped
};

}  // namespace catalog
