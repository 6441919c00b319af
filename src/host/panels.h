#pragma once

#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "host/dialog_framework.h"
#include "host/interface.h"
#include "host/value.h"

namespace catalog {

enum class ToggleType {
  toggle_data,
  indicator_toggle_data,
  left_toggle,
  grouped_toggle,
  wide_toggle,
  subtitle,
  separator,
};

enum class IndicatorType { none, diamond, square };

// How a row shows its value; `defundef` only says whether there is one.
enum class ToggleValueType {
  none,
  defundef,
  boolean,
  number,
  length,
  string,
  point,
  direction,
  axis,
  part,
  part_list,
  assembly,
  workplane,
};

enum class RowSize { half, third };

struct PanelRow {
  std::string keyword{};
  std::string name{};
  std::string title{};
  ValueType value_type = ValueType::none;
  ToggleType toggle_type = ToggleType::toggle_data;
  bool lastrowentry = false;  // ends a line of grouped toggles
  // The command input that the row sends.
  std::string toggle_push_action{};
  std::string on_action{};
  std::string off_action{};
  IndicatorType indicator_type = IndicatorType::none;
  ToggleValueType toggle_value_type = ToggleValueType::none;
  RowSize size = RowSize::half;
};

struct PanelLayout {
  std::string dialog;
  std::string panel_name;
  std::string dialog_title;
  std::vector<PanelRow> rows;
};

// Which aspects of a row to bring up to date.
struct Refresh {
  bool value = true;
  bool sensitivity = false;
  bool optional = false;
  bool title = false;
  bool visibility = false;
  bool deferred_termination = false;
};

// The aspects of a row to change; the others stay.
struct RowStatus {
  std::optional<bool> enable{};
  std::optional<bool> optional{};
  std::optional<bool> visible{};
  std::optional<std::string> title{};
};

// A dialog's panel. The dialog sends a row's state to the panel's symbols, and the row shows it
// once it is refreshed. A call for a dialog without a panel, or a variable without a row, is
// harmless. A panel symbol ("pers::kx-pnull-dialog-must-variable-check", those of
// `DialogUiData` and `VariableUi`) names a value that the panel keeps, not a variable: the module
// never reads one back, through `Runtime` or otherwise, so the host may keep them where it likes;
// only the host reads them, to show the OK button, a title or an indicator.
class Panels : public Interface {
 public:
  // At the dialog's entry: calls `install` once before it returns, which builds the panel with
  // `create_dialog_ui` (the rows that the dialog sends next need it), and does not show it yet.
  // What `install` throws passes through. The host keeps `install` no longer than the call.
  virtual void enter_dialog_ui(const std::string& dialog, const std::function<void()>& install) = 0;
  // Builds the panel, replacing an earlier one of the dialog. Fails for a row whose keyword the
  // dialog's registered `variables_ui` lack. The keywords are compared whole; every row that the
  // module sends has one that is not empty, a subtitle's or separator's too ("t1",
  // "title-231"), registered with the row type `subtitle` or `separator`.
  virtual void create_dialog_ui(PanelLayout layout) = 0;
  // Removes the panel and the values of its symbols, so that the next run starts clean.
  virtual void exit_dialog_ui(const std::string& dialog) = 0;
  // Whether the module is to show its panel itself, with `show_shell_menu_box`.
  virtual bool show_ui_on_request_p() = 0;
  virtual void show_shell_menu_box(const std::string& panel_name) = 0;
  // Around an interrupting action; `entirely` also disables or enables the controls.
  virtual void deactivate_dialog_ui(const std::string& dialog, bool entirely) = 0;
  virtual void reactivate_dialog_ui(const std::string& dialog, bool entirely) = 0;
  // At the entry and exit of a dialog without a panel: the button that started it stays pressed
  // in between.
  virtual void map_and_set_active_dialog() = 0;
  virtual void reset_active_dialog() = 0;

  // Sets the variable's value and the aspects of the status that are given. With `update` the row
  // shows all of it at once.
  virtual void send_to_variable_ui(const std::string& dialog, const std::string& keyword,
                                   const Value& value, const RowStatus& status, bool update) = 0;
  // The value last sent for the variable, as it was sent; NIL when none was.
  virtual Value receive_unconverted_variable_value(const std::string& dialog,
                                                   const std::string& keyword) = 0;
  // Sets a panel symbol: the must-check symbol to true when OK can be given, the title symbol to a
  // text, and an indicator's to :indicator-on, :indicator-off-normal or :indicator-off.
  virtual void send_to_gui(const std::string& symbol, Value value) = 0;

  // The row shows those aspects of what was sent.
  virtual void update_variable_ui(const std::string& dialog, const std::string& keyword,
                                  Refresh refresh) = 0;
  // The row's indicator shows what its symbol holds.
  virtual void update_variable_indicator_ui(const std::string& dialog,
                                            const std::string& keyword) = 0;
  // Mark the row whose input starts, or unmark it when the input is over or broken off. With
  // `sensitivity` the row is also made usable again.
  virtual void enter_variable_ui(const std::string& dialog, const std::string& keyword) = 0;
  virtual void reset_variable_ui(const std::string& dialog, const std::string& keyword,
                                 bool sensitivity) = 0;
  // Unmarks the row after an input that was broken off, as `reset_variable_ui` does without
  // `sensitivity`.
  virtual void cancel_variable_ui(const std::string& dialog, const std::string& keyword) = 0;
  // The rows show their titles from the layout again.
  virtual void reset_variable_titles(const std::string& dialog) = 0;
  // Shows on the OK button what the must-check symbol holds. Called at the top prompt, and also
  // while a value's input is read, after an input that leads straight on to the next variable.
  virtual void update_complete_button_focus(const std::string& dialog) = 0;

  // Takes the title from a panel symbol, when that holds a text.
  virtual void receive_dialog_title(const std::string& dialog, const std::string& symbol) = 0;
  virtual void change_dialog_title(const std::string& dialog, const std::string& title) = 0;
};

}  // namespace catalog
