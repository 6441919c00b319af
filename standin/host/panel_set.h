/*
 * Implements the Panels interface in memory, so that dialogs can be driven without a window and
 * their panels read back as text. Panels are stored by dialog and symbols by their own name, and a
 * symbol reaches a panel only when an update looks it up. The framework and the model are held by
 * reference, so both must outlive this object.
 */
#pragma once

#include <map>

#include "host/panels.h"
#include "standin/host/model.h"

namespace standin {

class Framework;

// The panels of the open dialogs, as text.
class PanelSet : public Panels {
 public:
  // Each row holds this twice, as sent and as shown, so that a change can be sent now and appear
  // later.
  struct RowState {
    Value value;
    std::string title;
    bool enabled = true;
    bool optional = false;
    bool visible = true;
  };

  struct Row {
    PanelRow layout;
    // Where this is empty, updates leave indicator_on alone.
    std::string indicator_symbol;
    RowState sent;
    RowState shown;
    bool indicator_on = false;
    bool entered = false;
  };

  PanelSet(const Framework& framework, const Model& model) : framework_(framework), model_(model) {}

  void enter_dialog_ui(const std::string& /*dialog*/,
                       const std::function<void()>& install) override {
    // Runs before the call returns, so the callback need not be kept.
    install();
  }
  void create_dialog_ui(PanelLayout layout) override;
  void exit_dialog_ui(const std::string& dialog) override;
  bool show_ui_on_request_p() override { return true; }
  void show_shell_menu_box(const std::string& panel_name) override;
  void deactivate_dialog_ui(const std::string& dialog, bool /*entirely*/) override {
    // The panel stays and is still printed, marked as interrupted, until it is reactivated.
    set_active(dialog, false);
  }
  void reactivate_dialog_ui(const std::string& dialog, bool /*entirely*/) override {
    set_active(dialog, true);
  }
  // The console has no button that could stay pressed.
  void map_and_set_active_dialog() override {}
  void reset_active_dialog() override {}

  void send_to_variable_ui(const std::string& dialog, const std::string& keyword,
                           const Value& value, const RowStatus& status, bool update) override;
  Value receive_unconverted_variable_value(const std::string& dialog,
                                           const std::string& keyword) override;
  void send_to_gui(const std::string& symbol, Value value) override {
    // Changes no panel by itself; a row, title or button follows at its next update.
    symbols_[symbol] = std::move(value);
  }

  void update_variable_ui(const std::string& dialog, const std::string& keyword,
                          Refresh refresh) override;
  void update_variable_indicator_ui(const std::string& dialog,
                                    const std::string& keyword) override {
    // The shown value stays as it is, while the indicator is read again from its symbol.
    update_variable_ui(dialog, keyword, {.value = false});
  }
  void enter_variable_ui(const std::string& dialog, const std::string& keyword) override;
  void reset_variable_ui(const std::string& dialog, const std::string& keyword,
                         bool sensitivity) override;
  void cancel_variable_ui(const std::string& dialog, const std::string& keyword) override {
    // Releases the row without enabling it.
    reset_variable_ui(dialog, keyword, false);
  }
  void reset_variable_titles(const std::string& dialog) override;
  void update_complete_button_focus(const std::string& dialog) override;
  void receive_dialog_title(const std::string& dialog, const std::string& symbol) override;
  void change_dialog_title(const std::string& dialog, const std::string& title) override;

  // Null when the dialog has no panel or the panel no such row. The pointer holds until the
  // dialog's panel is created anew or exits.
  const Row* find_row(const std::string& dialog, const std::string& keyword) const;
  // Empty when the dialog shows no panel.
  std::string text(const std::string& dialog) const;

 private:
  struct Panel {
    std::string name;
    std::string title;
    std::vector<Row> rows;
    // Values sent for keywords that the layout has no row for.
    std::map<std::string, Value> without_row;
    bool shown = false;
    bool active = true;
    // Starts true, and changes only when the button's focus is updated.
    bool complete = true;
  };

  Panel* find_panel(const std::string& dialog);
  Row* row_of(const std::string& dialog, const std::string& keyword);
  void set_active(const std::string& dialog, bool active);
  std::string row_text(const Row& row) const;
  std::string value_text(const Row& row) const;

  const Framework& framework_;
  const Model& model_;
  std::map<std::string, Panel> panels_;
  // Shared by all dialogs, which is why an exit has to pick out its own by name.
  std::map<std::string, Value> symbols_;
};

}  // namespace standin
