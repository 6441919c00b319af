/*
 * Keeps a text model of each dialog's panel and prints it on request. A panel is built by matching
 * the rows of a layout against the dialog's registered variables, and it prints as nothing until
 * it is shown by its panel name. What is sent to a row lands in its sent state first, and a
 * refresh copies chosen parts of it to the shown state, which is what gets printed. Symbols lie in
 * a map of their own and are read when an indicator, the completeness mark or the title is
 * updated, so they have to be sent before that call.
 */
#include "standin/host/panel_set.h"

#include <algorithm>
#include <utility>

#include "standin/host/framework.h"
#include "standin/host/lisp.h"

namespace standin {
namespace {

// Never cuts: a text that fills the width still gets one space, so that columns do not run
// together. With width 19, a text of 7 characters gets 12 spaces, and one of 19 grows to 20.
std::string padded(std::string text, std::size_t width) {
  text.resize(std::max(width, text.size() + 1), ' ');
  return text;
}

}  // namespace

void PanelSet::create_dialog_ui(PanelLayout layout) {
  const std::vector<VariableUi>& variables = framework_.registration(layout.dialog).ui.variables_ui;
  Panel panel{.name = layout.panel_name, .title = layout.dialog_title};
  for (const PanelRow& row : layout.rows) {
    const auto variable = std::ranges::find(variables, row.keyword, &VariableUi::keyword);
    if (variable == variables.end())
      throw Error(layout.dialog + " has no variable for the row " + row.name);
    // Both states start with the layout's title and the defaults of RowState, so a row prints
    // sensibly before anything is sent to it.
    panel.rows.push_back(
        {row, variable->status_var_symbol, {.title = row.title}, {.title = row.title}});
  }
  // Stored only once every row has found its variable, so a throw above leaves an earlier panel of
  // the dialog in place. A new panel replaces the earlier one whole and has to be shown again.
  panels_[layout.dialog] = std::move(panel);
}

// The symbols go with the panel, so that the next run starts clean.
void PanelSet::exit_dialog_ui(const std::string& dialog) {
  panels_.erase(dialog);
  // Without a colon, rfind gives npos, and adding 1 wraps to 0, so the whole name is taken; "a:b"
  // gives "b".
  const std::string name = dialog.substr(dialog.rfind(':') + 1);
  std::erase_if(symbols_,
                [&](const auto& symbol) { return symbol.first.find(name) != std::string::npos; });
}

void PanelSet::show_shell_menu_box(const std::string& panel_name) {
  for (auto& [dialog, panel] : panels_) {
    if (panel.name == panel_name) panel.shown = true;
  }
}

void PanelSet::set_active(const std::string& dialog, bool active) {
  if (Panel* panel = find_panel(dialog)) panel->active = active;
}

void PanelSet::send_to_variable_ui(const std::string& dialog, const std::string& keyword,
                                   const Value& value, const RowStatus& status, bool update) {
  Row* row = row_of(dialog, keyword);
  if (!row) {
    // A variable without a row still keeps its value, so that it can be received later; its status
    // has nowhere to go and is dropped.
    if (Panel* panel = find_panel(dialog)) panel->without_row[keyword] = value;
    return;
  }
  RowState& sent = row->sent;
  // The value is always replaced, but a status part that is not given keeps what was sent before:
  // a row sent as disabled stays so when the next status names only a title.
  sent = {value, status.title.value_or(sent.title), status.enable.value_or(sent.enabled),
          status.optional.value_or(sent.optional), status.visible.value_or(sent.visible)};
  if (update) update_variable_ui(dialog, keyword, {true, true, true, true, true});
}

Value PanelSet::receive_unconverted_variable_value(const std::string& dialog,
                                                   const std::string& keyword) {
  // Reads the sent state, so a value is received even when it was sent without an update and is
  // not on the panel yet.
  if (const Row* row = find_row(dialog, keyword)) return row->sent.value;
  Panel* panel = find_panel(dialog);
  return panel ? panel->without_row[keyword] : Value();
}

void PanelSet::update_variable_ui(const std::string& dialog, const std::string& keyword,
                                  Refresh refresh) {
  Row* row = row_of(dialog, keyword);
  if (!row) return;
  if (refresh.value) row->shown.value = row->sent.value;
  if (refresh.sensitivity) row->shown.enabled = row->sent.enabled;
  if (refresh.optional) row->shown.optional = row->sent.optional;
  if (refresh.title) row->shown.title = row->sent.title;
  if (refresh.visibility) row->shown.visible = row->sent.visible;
  if (refresh.deferred_termination) row->entered = false;
  // Read again at each call, whatever parts are refreshed: a symbol sent in the meantime shows on
  // the row only from here on.
  if (!row->indicator_symbol.empty())
    row->indicator_on = symbols_[row->indicator_symbol].is_keyword("indicator-on");
}

void PanelSet::enter_variable_ui(const std::string& dialog, const std::string& keyword) {
  Panel* panel = find_panel(dialog);
  if (!panel) return;
  // Only a row that waits for a value stays pressed.
  for (Row& row : panel->rows) {
    // Assigned for every row, so entering one releases whichever was pressed before, even when the
    // entered row itself is of a type that does not stay pressed.
    row.entered = row.layout.keyword == keyword &&
                  (row.layout.toggle_type == ToggleType::toggle_data ||
                   row.layout.toggle_type == ToggleType::indicator_toggle_data);
  }
}

void PanelSet::reset_variable_ui(const std::string& dialog, const std::string& keyword,
                                 bool sensitivity) {
  Row* row = row_of(dialog, keyword);
  if (!row) return;
  row->entered = false;
  // Only the shown state is enabled. The sent one is untouched, so a later refresh of the
  // sensitivity brings back what was sent.
  if (sensitivity) row->shown.enabled = true;
}

void PanelSet::reset_variable_titles(const std::string& dialog) {
  Panel* panel = find_panel(dialog);
  if (!panel) return;
  // Back to the layout's titles, while the sent titles remain and return with the next refresh of
  // the title.
  for (Row& row : panel->rows) row.shown.title = row.layout.title;
}

void PanelSet::update_complete_button_focus(const std::string& dialog) {
  if (Panel* panel = find_panel(dialog)) {
    panel->complete =
        static_cast<bool>(symbols_[framework_.registration(dialog).ui.must_variable_check_symbol]);
  }
}

void PanelSet::receive_dialog_title(const std::string& dialog, const std::string& symbol) {
  // A symbol that holds no text leaves the title as it is.
  if (const std::string* title = symbols_[symbol].text()) change_dialog_title(dialog, *title);
}

void PanelSet::change_dialog_title(const std::string& dialog, const std::string& title) {
  if (Panel* panel = find_panel(dialog)) panel->title = title;
}

PanelSet::Panel* PanelSet::find_panel(const std::string& dialog) {
  const auto found = panels_.find(dialog);
  return found == panels_.end() ? nullptr : &found->second;
}

const PanelSet::Row* PanelSet::find_row(const std::string& dialog,
                                        const std::string& keyword) const {
  const auto panel = panels_.find(dialog);
  if (panel == panels_.end()) return nullptr;
  for (const Row& row : panel->second.rows) {
    if (row.layout.keyword == keyword) return &row;
  }
  return nullptr;
}

PanelSet::Row* PanelSet::row_of(const std::string& dialog, const std::string& keyword) {
  // The cast is sound because this method is not const, so the row belongs to a panel that may be
  // changed here.
  return const_cast<Row*>(find_row(dialog, keyword));
}

std::string PanelSet::text(const std::string& dialog) const {
  const auto found = panels_.find(dialog);
  if (found == panels_.end() || !found->second.shown) return {};
  const Panel& panel = found->second;

  std::string text = "+- " + panel.title + (panel.active ? "\n" : " (interrupted)\n");
  for (const Row& row : panel.rows) {
    if (!row.shown.visible) continue;
    std::string line = "|" + row_text(row);
    // The leading bar is never a space, so something is always found, and a separator prints as a
    // bare "|".
    line.erase(line.find_last_not_of(' ') + 1);
    text += line + "\n";
  }
  return text + (panel.complete ? "+- [ok]" : "+- ok") + "  cancel  help\n";
}

std::string PanelSet::row_text(const Row& row) const {
  const PanelRow& layout = row.layout;
  if (layout.toggle_type == ToggleType::separator) return {};
  if (layout.toggle_type == ToggleType::subtitle) return " " + row.shown.title;

  // A boolean row is its own indicator; the others follow their symbol as it was at the last
  // update.
  const bool on = layout.toggle_value_type == ToggleValueType::boolean
                      ? static_cast<bool>(row.shown.value)
                      : row.indicator_on;
  const char* indicator = layout.indicator_type == IndicatorType::diamond  ? (on ? "(*) " : "( ) ")
                          : layout.indicator_type == IndicatorType::square ? (on ? "[x] " : "[ ] ")
                                                                           : "    ";
  std::string value = value_text(row);
  if (!row.shown.enabled) value += value.empty() ? "(disabled)" : " (disabled)";
  // The value starts after 3 + 19 + 4 + 21 = 47 characters, unless a long keyword or title pushes
  // it right.
  return (row.entered ? " > " : "   ") + padded(":" + layout.keyword, 19) + indicator +
         padded(row.shown.title, 21) + value;
}

std::string PanelSet::value_text(const Row& row) const {
  const Value& value = row.shown.value;
  // A boolean has no text, since the indicator already tells its value.
  if (!value || row.layout.toggle_value_type == ToggleValueType::boolean) return {};
  if (const std::vector<Object> objects = value.objects(); !objects.empty()) {
    // The path is asked for only while the object exists, as a row may still hold one that was
    // deleted. Three objects print as the first one "and 2 more".
    const std::string first =
        model_.exists(objects.front()) ? model_.path(objects.front()) : "(deleted)";
    return objects.size() == 1 ? first
                               : first + " and " + std::to_string(objects.size() - 1) + " more";
  }
  if (row.layout.toggle_value_type == ToggleValueType::defundef) return "set";
  if (const auto number = value.number()) return print_number(*number);
  if (const auto point = value.point()) return print_vector(*point);
  if (const auto axis = value.axis())
    return print_vector(axis->point) + " " + print_vector(axis->direction);
  return value.text_or_empty();
}

}  // namespace standin
