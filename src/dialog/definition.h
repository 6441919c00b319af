#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "dialog/variable.h"

namespace catalog {

inline constexpr const char* module_package_name = "kx-catalog-modul";
inline constexpr const char* module_package = "kx-catalog-modul::";
// The hidden variable that holds a help reference which changes during a run.
inline constexpr const char* local_doc_file = "local-doc-file";

// The aspects of its rows that a dialog changes while it runs.
struct RowAspects {
  bool enable = false;
  bool optional = false;
  bool title = false;
};

// All that the engine needs to register a dialog, build its panel and run it.
struct Definition {
  std::string name;
  // For a dialog without variables, which has no panel, the title of its toolbox entry.
  Text title;
  std::string help_anchor;
  // In the order of the panel.
  std::vector<Variable> variables;
  // Groups of variables of which only one may hold a value.
  std::vector<Names> mutual_exclusion;
  RowAspects aspects;

  bool interrupts = false;  // runs in the middle of another dialog instead of ending it
  bool pre_init = true;     // has the state that asks for its prerequisite
  bool must_check = true;   // without it OK is never refused, and the top prompt is one state
  bool changes_help_anchor = false;
  bool changes_title = false;
  bool stores_persistent_data = false;

  bool has_panel() const { return !variables.empty(); }
  const Variable& variable(std::string_view wanted) const;
  // The exclusion group of the variable; empty when it is in none.
  const Names& group_of(const Variable& member) const;

  // The names by which the host knows the dialog.
  std::string symbol() const { return module_package + name; }
  std::string panel_name() const;
  // "pers::" with the dialog's name and the ending.
  std::string framework_symbol(std::string_view ending) const;
  // The panel symbol of a variable, or of one of its aspects.
  std::string panel_symbol(std::string_view variable, std::string_view aspect = {}) const;
  std::string indicator_symbol(const Variable& row) const {
    return panel_symbol(row.name, "-on/off");
  }
  std::string title_symbol() const { return panel_symbol("dialog-title"); }
  std::string must_check_symbol() const { return framework_symbol("-must-variable-check"); }
};

// The moves of a dialog, and those of each of its variables, that have a transition key.
enum class DialogMove {
  entry,
  exit,
  deferred_end,
  interrupt,
  resume,
  init,
  complete_button_focus,
  dispatch,
  dispatch_error,
  dispatch_to_end,
};
enum class VariableMove {
  enter,
  indicator,
  done,
  on,
  off,
  not_ok,
  cancelled,
  // Nothing is stored under these.
  extract,
  check,
  repeat,
};

std::string transition_key(const Definition& dialog, DialogMove move);
std::string transition_key(const Definition& dialog, const Variable& variable, VariableMove move);

// The help document, opened at the anchor.
std::string help_reference(const Module& module, const std::string& anchor);
std::string upper_case(std::string name);
bool contains(const Names& names, std::string_view name);

}  // namespace catalog
