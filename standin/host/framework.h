/*
 * Stores what dialogs register, in maps keyed by dialog name, transition key, or dialog and
 * callback kind, and offers the checks that are run on their input. The setters fill the maps, and
 * the lookups and checks read them without adding entries. The agent at the end accepts each
 * notification and does nothing with it.
 */
#pragma once

#include <map>

#include "host/dialog_framework.h"
#include "host/system.h"
#include "standin/host/common.h"

namespace standin {

// A declaration is enough here, as the class holds just a reference; the calls on it are in the
// source file.
class PanelSet;

// The register of dialogs, with the transition table and the checks before OK.
class Framework : public DialogFramework {
 public:
  // Its parts arrive through separate setters, so until each has been called its default stands.
  struct Registration {
    FrameType frame_type = FrameType::user_frame;
    DialogUiData ui;
    std::string toolbox_title;
  };
  using Callback = std::function<Value(const Value& values)>;

  // Must do no more than bind the references: Host builds the framework before its panels, which
  // in turn refer back to the framework.
  Framework(Displays& displays, const PanelSet& panels) : displays_(displays), panels_(panels) {}

  void set_action_frame_type_from_action_definition(const std::string& dialog,
                                                    FrameType type) override {
    // Indexing creates the entry when the dialog is new, so the setters for frame type, UI data
    // and toolbox can come in any order.
    dialogs_[dialog].frame_type = type;
  }
  void set_dialog_ui_data(const std::string& dialog, DialogUiData data) override {
    // Replaces the UI data whole, but leaves the frame type and toolbox title of the same dialog
    // alone.
    dialogs_[dialog].ui = std::move(data);
  }
  std::string get_dialog_title(const std::string& dialog) override {
    // Throws for a dialog that no setter has named; one that has only a frame type gives the title
    // of a default DialogUiData.
    return registration(dialog).ui.dialog_title;
  }
  void attach_dialog_to_toolbox(const std::string& dialog, const std::string& title) override {
    dialogs_[dialog].toolbox_title = title;
  }
  void set_transition(const std::string& key, std::function<void()> transition) override {
    // Setting a key again replaces its procedure.
    transitions_[key] = std::move(transition);
  }

  Refusal check_must_variables(const std::string& dialog,
                               const std::vector<VariableState>& variables) override;
  Refusal check_must_exclusions(const std::string& dialog,
                                const std::vector<VariableState>& group) override;
  Refusal check_positive_integer(const Value& input) override;
  std::string disabled_input_error_text(const std::string& dialog,
                                        const std::string& keyword) override;
  void display_invalid_top_opt_input_error(const std::string& dialog, const Value& input) override;
  bool dialog_callbacks_exist_p(const std::string& dialog, const std::string& kind) override {
    // Kinds are matched by exact name, and separately for each dialog.
    return callbacks_.contains({dialog, kind});
  }
  Value call_dialog_callbacks(const std::string& dialog, const std::string& kind,
                              const Value& values) override {
    // at() throws std::out_of_range when nothing is set for this dialog and kind, so ask
    // dialog_callbacks_exist_p first.
    return callbacks_.at({dialog, kind})(values);
  }

  void set_callback(const std::string& dialog, const std::string& kind, Callback callback) {
    // There is one callback for each dialog and kind; a later one takes the place of the earlier.
    callbacks_[{dialog, kind}] = std::move(callback);
  }
  const Registration& registration(const std::string& dialog) const;
  // The keywords of the rows that take input now, each followed by a space.
  std::string accepted_keywords(const std::string& dialog) const;
  // This is the live map, not a copy, so later calls of set_transition show through it.
  const std::map<std::string, std::function<void()>>& transitions() const { return transitions_; }
  // A key without a procedure is harmless.
  void run_transition(const std::string& key) const;

 private:
  std::string row_name(const std::string& dialog, const std::string& keyword) const;

  // Both references are borrowed, so the displays and the panels must outlive every call that uses
  // them.
  Displays& displays_;
  const PanelSet& panels_;
  std::map<std::string, Registration> dialogs_;
  std::map<std::string, std::function<void()>> transitions_;
  std::map<std::pair<std::string, std::string>, Callback> callbacks_;
};

// The stand-in has no assistant to tell.
class NoAgent : public Agent {
 public:
  void initialize_dialog_tracking() override {}
  void top_prompt_entered(const std::string& /*dialog*/) override {}
  void store_last_state_input(const Value& /*input*/) override {}
  void store_current_prompt_variable(const Value& /*keyword*/) override {}
};

}  // namespace standin
