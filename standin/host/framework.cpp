/*
 * Looks up registered dialogs, checks a dialog's values and words the messages that a person sees.
 * A check returns an empty Refusal to accept and a text to refuse. The names in those texts come
 * from the panels' rows, so they match the titles on show, and the listing of accepted keywords
 * combines the registered variables with the present state of their rows.
 */
#include "standin/host/framework.h"

#include "standin/host/lisp.h"
#include "standin/host/panel_set.h"

namespace standin {

const Framework::Registration& Framework::registration(const std::string& dialog) const {
  const auto found = dialogs_.find(dialog);
  // Unlike an unknown transition key, an unknown dialog is an error.
  if (found == dialogs_.end()) throw Error(dialog + " is not a dialog");
  return found->second;
}

void Framework::run_transition(const std::string& key) const {
  if (const auto found = transitions_.find(key); found != transitions_.end()) found->second();
}

std::string Framework::row_name(const std::string& dialog, const std::string& keyword) const {
  const PanelSet::Row* row = panels_.find_row(dialog, keyword);
  // Gives "Width (:width)" for a row with that title, and ":width" where there is no row.
  return row ? row->shown.title + " (:" + keyword + ")" : ":" + keyword;
}

Refusal Framework::check_must_variables(const std::string& dialog,
                                        const std::vector<VariableState>& variables) {
  std::string missing;
  for (const VariableState& variable : variables) {
    // A disabled or hidden variable cannot hold up OK, since its value could not be given at the
    // moment.
    if (variable.has_value || variable.optional || !variable.enabled || !variable.visible) continue;
    // All missing values are gathered into one message, such as "OK needs a value for Width
    // (:width), :depth".
    missing += (missing.empty() ? "" : ", ") + row_name(dialog, variable.keyword);
  }
  if (missing.empty()) return {};
  return "OK needs a value for " + missing;
}

Refusal Framework::check_must_exclusions(const std::string& dialog,
                                         const std::vector<VariableState>& group) {
  // Remembers the first member that has a value; the next one with a value ends the check. With a
  // empty, b = 3 and c = 5, the refusal names b and c. A group without any value passes.
  const VariableState* holder = nullptr;
  for (const VariableState& member : group) {
    if (!member.has_value) continue;
    if (holder)
      return row_name(dialog, holder->keyword) + " and " + row_name(dialog, member.keyword) +
             " exclude each other";
    holder = &member;
  }
  return {};
}

Refusal Framework::check_positive_integer(const Value& input) {
  // Input that holds no integer counts as 0, and so is refused together with zero and negative
  // numbers.
  if (input.integer().value_or(0) > 0) return {};
  return print_brief(input) + " is not a positive integer";
}

std::string Framework::disabled_input_error_text(const std::string& dialog,
                                                 const std::string& keyword) {
  return row_name(dialog, keyword) + " is disabled at the moment";
}

// A dialog's variables without a row are its command's arguments, which a panel does not show.
std::string Framework::accepted_keywords(const std::string& dialog) const {
  const DialogUiData& ui = registration(dialog).ui;
  std::string accepted;
  for (const VariableUi& variable : ui.variables_ui) {
    // These row types take no input, so their keywords are not offered.
    if (variable.type == RowType::none || variable.type == RowType::subtitle ||
        variable.type == RowType::separator)
      continue;
    const PanelSet::Row* row = panels_.find_row(dialog, variable.keyword);
    // An existing row decides by its state. Without one, the variable is listed only if the dialog
    // names no panel; otherwise it is an argument that cannot be typed here.
    if (row ? row->shown.enabled && row->shown.visible : ui.panel_name.empty())
      accepted += ":" + variable.keyword + " ";
  }
  return accepted;
}

void Framework::display_invalid_top_opt_input_error(const std::string& dialog, const Value& input) {
  // The space after each keyword separates the last one from "ok", as in ":width :depth ok
  // cancel".
  displays_.vn_display_error(print_brief(input) + " is not expected here; give one of " +
                             accepted_keywords(dialog) + "ok cancel");
}

}  // namespace standin
