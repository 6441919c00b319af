#pragma once

#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "host/interface.h"
#include "host/model.h"
#include "host/value.h"

namespace catalog {

enum class FrameType { user_frame, no_frame };

enum class RowType {
  none,
  invisible,
  toggle_data,
  indicator_toggle_data,
  boolean,
  push_action,
  subtitle,
  separator,
};

enum class ValueType {
  none,
  number,
  positive_integer,
  string,
  boolean,
  grouped_boolean,
  length,
  point_3d,
  part_assembly,
  assembly,
  part_position,
  face,
  wp,
  wp_position,
  wp_with_profile,
  measure_direction,
  measure_axis,
};

enum class SubactionFunction { none, select, dynamo, measure_dir_3d_sa, measure_axis_3d_sa };

// One variable or decorative row of a dialog. A symbol that it lacks is empty. Lengths and points
// are converted by their value type, and a measurement reports under its own keyword.
struct VariableUi {
  std::string keyword{};
  RowType type = RowType::none;
  ValueType value_type = ValueType::none;
  SubactionFunction subaction_function = SubactionFunction::none;
  Focus selection = Focus::none;  // also assigns preselected objects
  bool incl_position = false;
  bool show_select_menu = false;

  std::string value_symbol{};
  std::string unconverted_value_symbol{};
  std::string enable_symbol{};
  std::string optional_symbol{};
  std::string title_symbol{};
  std::string visible_symbol{};
  std::string status_var_symbol{};
};

// The module registers each of its dialogs without a panel with all of this empty. The host tells
// whether a dialog has a panel by `panel_name` alone: a registration whose `panel_name` is empty
// has none, whatever else it holds, as one of another module's with a title and no panel.
struct DialogUiData {
  std::string dialog_title{};
  std::string panel_name{};
  std::string must_variable_check_symbol{};
  std::string variable_titles_symbol{};
  std::vector<std::vector<std::string>> mutual_exclusion{};
  std::string persistent_data_storage_module{};
  std::function<void()> help_action{};
  std::vector<VariableUi> variables_ui{};
};

struct VariableState {
  std::string keyword;
  bool has_value = false;
  bool optional = false;
  bool enabled = true;
  bool visible = true;
};

// What the host keeps about each dialog, and its checks. A dialog is named by its symbol with the
// package ("kx-catalog-modul::kx-pnull-dialog"). A refusal's text is meant for the user.
//
// At activation the module registers each dialog: its frame type, its panel, its toolbox entry and
// its transitions, and defines its command procedure under the symbol. Calling that procedure
// (`Runtime::funcall`, with the command's arguments) starts the dialog through the `ActionLoop`.
// For a dialog with a panel it also defines two procedures that the host never needs to call, for
// other modules: `pers::NAME-install-function` (no arguments) builds the panel anew, as the entry
// transition does, and `pers::NAME-update-dependent-variables` (a variable's keyword) refreshes
// the rows that depend on that variable, failing for a keyword that has no dependent rows.
class DialogFramework : public Interface {
 public:
  // How the dialog's action runs: `user_frame` for one that ends the open dialog, `no_frame` for
  // one that interrupts it. The same as the symbol's property `frame2::action-eval`.
  virtual void set_action_frame_type_from_action_definition(const std::string& dialog,
                                                            FrameType type) = 0;
  // Registers what the panel shows and how its variables reach the panel; replaces an earlier
  // registration of the dialog.
  virtual void set_dialog_ui_data(const std::string& dialog, DialogUiData data) = 0;
  // The `dialog_title` of the latest `set_dialog_ui_data`, with a panel or without; empty for a
  // dialog registered by its frame type alone, and so for each of the module's dialogs without a
  // panel. Setting the frame type keeps the title. Fails for a dialog that was never registered,
  // neither by `set_dialog_ui_data` nor by `set_action_frame_type_from_action_definition`.
  virtual std::string get_dialog_title(const std::string& dialog) = 0;
  // Lists the dialog under the title among the host's commands.
  virtual void attach_dialog_to_toolbox(const std::string& dialog, const std::string& title) = 0;
  // Stores a procedure in the transition table, replacing one under the same key. The key is a
  // symbol ("pers::kx-pnull-dialog_entry") or a list of two, as printed
  // ("(kx-catalog-modul::kx-pnull-dialog frame2::action-interrupt-by-iaction)"), exactly as here.
  // The module runs most of them itself through `ActionLoop::handle_transition`; the loop runs
  // four of them, at the moments that `ActionLoop` gives: `pers::NAME_entry`, `pers::NAME_exit`,
  // `(D frame2::action-interrupt-by-iaction)` and `(D frame2::action-continue-from-iaction)`. A
  // procedure may fail with `Error`; it does not wait. The loop runs those four under its catch
  // (`ActionLoop`).
  virtual void set_transition(const std::string& key, std::function<void()> transition) = 0;

  // Names the variables without a value, skipping optional, disabled and hidden ones; empty when
  // none is missing.
  virtual Refusal check_must_variables(const std::string& dialog,
                                       const std::vector<VariableState>& variables) = 0;
  // Refuses a group of which more than one member holds a value.
  virtual Refusal check_must_exclusions(const std::string& dialog,
                                        const std::vector<VariableState>& group) = 0;
  // Refuses anything but an integer above 0.
  virtual Refusal check_positive_integer(const Value& input) = 0;
  // The text that says that the variable's row is disabled; the module shows it, followed by ": "
  // and the reason where it knows why.
  virtual std::string disabled_input_error_text(const std::string& dialog,
                                                const std::string& keyword) = 0;
  // Shows that the top prompt does not take the input, and what it would take.
  virtual void display_invalid_top_opt_input_error(const std::string& dialog,
                                                   const Value& input) = 0;

  // Callbacks that others have registered for a dialog. The kind is "pers::before-ok-action",
  // "pers::after-ok-action", "pers::after-ok-action-defer-termination", "pers::exception", or the
  // keyword of the variable last entered (":abst"), asked at the top prompt. `values` is a
  // property list of the variables but the push buttons. From the first and the last kind, NIL
  // means that the dialog is not ready for OK, and refuses OK; after OK, the keyword
  // :defer-dialog-termination keeps the dialog open. The module calls only callbacks that exist;
  // a callback's `Error` passes through.
  virtual bool dialog_callbacks_exist_p(const std::string& dialog, const std::string& kind) = 0;
  virtual Value call_dialog_callbacks(const std::string& dialog, const std::string& kind,
                                      const Value& values) = 0;
};

// The host's assistant, which follows the user through a dialog with a panel. It is only told;
// the module uses nothing that it keeps. Nothing here fails.
class Agent : public Interface {
 public:
  // A dialog with a panel starts.
  virtual void initialize_dialog_tracking() = 0;
  // The dialog waits at its top prompt.
  virtual void top_prompt_entered(const std::string& dialog) = 0;
  // The input that the top prompt dispatches, and the keyword of the variable that the dialog
  // goes on to by itself, NIL when none.
  virtual void store_last_state_input(const Value& input) = 0;
  virtual void store_current_prompt_variable(const Value& keyword) = 0;
};

}  // namespace catalog
