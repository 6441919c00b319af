/*
 * Looks up a dialog's variables and exclusion groups, and builds the strings by which the host
 * knows the dialog, its panel rows and its transitions. The keys are put together from the
 * definition's name and its variables' names, so renaming either changes the keys that the host
 * must find.
 */
#include "dialog/definition.h"

#include <algorithm>
#include <cctype>

#include "addon/variables.h"
#include "host/error.h"

namespace catalog {

const Variable& Definition::variable(std::string_view wanted) const {
  const auto found = std::ranges::find(variables, wanted, &Variable::name);
  if (found == variables.end()) throw Error(name + " has no variable " + std::string(wanted));
  // Slots keep this reference and are found again by its address, so the list of variables must
  // not change while a run uses the definition.
  return *found;
}

const Names& Definition::group_of(const Variable& member) const {
  // Static, because the function returns a reference that must outlive the call.
  static const Names none;
  for (const Names& group : mutual_exclusion) {
    // A variable listed in two groups gets the first.
    if (contains(group, member.name)) return group;
  }
  return none;
}

std::string Definition::panel_name() const { return upper_case(name); }

std::string Definition::framework_symbol(std::string_view ending) const {
  return ("pers::" + name).append(ending);
}

std::string Definition::panel_symbol(std::string_view variable, std::string_view aspect) const {
  // For a dialog "move", the variable "part" and the aspect "-on/off" this gives
  // "pers::ext-move-part-on/off".
  return ("pers::ext-" + name + "-").append(variable).append(aspect);
}

std::string transition_key(const Definition& dialog, DialogMove move) {
  switch (move) {
    case DialogMove::entry: return dialog.framework_symbol("_entry");
    case DialogMove::exit: return dialog.framework_symbol("_exit");
    case DialogMove::deferred_end: return dialog.framework_symbol("-end->top-prompt");
    case DialogMove::interrupt:
      // This key and the next are written as a list in parentheses and use the symbol in the
      // module's package, not the "pers::" one.
      return "(" + dialog.symbol() + " frame2::action-interrupt-by-iaction)";
    case DialogMove::resume:
      return "(" + dialog.symbol() + " frame2::action-continue-from-iaction)";
    case DialogMove::init: return dialog.framework_symbol("-init->top-prompt");
    case DialogMove::complete_button_focus:
      return dialog.framework_symbol("->complete-button-focus");
    case DialogMove::dispatch: return dialog.framework_symbol("-top-prompt->top-opt");
    case DialogMove::dispatch_error: return dialog.framework_symbol("-top-opt->top-opt-error");
    case DialogMove::dispatch_to_end: return dialog.framework_symbol("-top-opt->nil");
  }
  return {};
}

std::string transition_key(const Definition& dialog, const Variable& variable, VariableMove move) {
  const auto leaving = [&](const char* prefix, const char* ending) {
    // With the dialog "move" and the variable "part", the move `on` gives
    // "pers::on-move-part->top-prompt".
    return std::string("pers::") + prefix + dialog.name + "-" + variable.name + ending;
  };
  switch (move) {
    case VariableMove::enter: return dialog.framework_symbol("-top-opt->" + variable.name);
    case VariableMove::indicator: return leaving("", "->indicator-data-input");
    case VariableMove::done: return leaving("", "->top-prompt");
    case VariableMove::on: return leaving("on-", "->top-prompt");
    case VariableMove::off: return leaving("off-", "->top-prompt");
    case VariableMove::not_ok: return leaving("", "->top-prompt-not-ok");
    case VariableMove::cancelled: return leaving("", "-cancelled->top-opt");
    case VariableMove::extract: return leaving("", "->extract");
    case VariableMove::check: return leaving("dummy-", "->check");
    case VariableMove::repeat:
      return dialog.framework_symbol("-check-" + variable.name + "->repeat");
  }
  return {};
}

std::string help_reference(const Module& module, const std::string& anchor) {
  return module.get(variable::kx_catalog_doc_file).text_or_empty() + "#" + anchor;
}

std::string upper_case(std::string name) {
  for (char& letter : name)
    letter = static_cast<char>(std::toupper(static_cast<unsigned char>(letter)));
  return name;
}

bool contains(const Names& names, std::string_view name) {
  return std::ranges::find(names, name) != names.end();
}

}  // namespace catalog
