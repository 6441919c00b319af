/*
 * Translates a dialog's definition into the descriptions from which the host builds its panel. One
 * result, dialog_ui_data, covers all the variables, with the symbols that carry their values and
 * status; the other, panel_layout, covers just the visible rows, with their toggles and actions.
 * The actions are keyword strings that the state machine later receives as input, so they must
 * match the variable names it dispatches on. Nothing is stored here between calls, and the row and
 * toggle types come from ordered tests in which the first match wins.
 */
#include "dialog/panel.h"

#include "addon/startup.h"
#include "addon/variables.h"

namespace catalog {
namespace {

// Pushes and switches are recognized before has_row is looked at, so they keep their type even
// without a row. Other variables without one become invisible.
RowType row_type(const Variable& variable) {
  if (variable.kind == Kind::subtitle) return RowType::subtitle;
  if (variable.kind == Kind::separator) return RowType::separator;
  if (variable.kind == Kind::push) return RowType::push_action;
  if (variable.is_switch()) return RowType::boolean;
  if (!variable.has_row) return RowType::invisible;
  return variable.has_indicator ? RowType::indicator_toggle_data : RowType::toggle_data;
}

// This must stay in step with Dialog::run_subaction, which starts the matching host input for each
// of these kinds.
SubactionFunction subaction_function(Kind kind) {
  switch (kind) {
    case Kind::selection: return SubactionFunction::select;
    case Kind::positioning: return SubactionFunction::dynamo;
    case Kind::direction: return SubactionFunction::measure_dir_3d_sa;
    case Kind::axis: return SubactionFunction::measure_axis_3d_sa;
    default: return SubactionFunction::none;
  }
}

VariableUi variable_ui(const Definition& dialog, const Variable& variable) {
  VariableUi ui{.keyword = variable.name,
                .type = row_type(variable),
                .value_type = variable.value_type,
                .subaction_function = subaction_function(variable.kind),
                .selection = variable.focus,
                .incl_position = variable.with_position,
                .show_select_menu = variable.select_menu};
  if (variable.is_decoration() || !variable.has_symbols) return ui;

  // A symbol is made just for an aspect that is in use; otherwise its field stays empty.
  const auto symbol_if = [&](bool wanted, const char* aspect) {
    return wanted ? dialog.panel_symbol(variable.name, aspect) : std::string();
  };
  ui.value_symbol = dialog.panel_symbol(variable.name);
  ui.enable_symbol = symbol_if(dialog.aspects.enable, "-enable");
  ui.optional_symbol = symbol_if(dialog.aspects.optional, "-optional");
  ui.title_symbol = symbol_if(dialog.aspects.title && variable.has_row, "-title-data");
  ui.visible_symbol = symbol_if(variable.can_hide, "-visibility");
  if (variable.has_indicator) ui.status_var_symbol = dialog.indicator_symbol(variable);
  return ui;
}

// The help anchor travels as if it were a variable, under the same name that
// Dialog::set_help_anchor sends to.
VariableUi help_reference_ui(const Definition& dialog) {
  return {.keyword = local_doc_file,
          .value_symbol = dialog.panel_symbol(local_doc_file),
          .unconverted_value_symbol = "pers::unconverted-ext-" + dialog.name + "-" + local_doc_file,
          .enable_symbol = dialog.panel_symbol(local_doc_file, "-enable"),
          .optional_symbol = dialog.panel_symbol(local_doc_file, "-optional")};
}

// If the anchor can change, the action reads it from the panel when help is asked for; otherwise
// it uses the anchor copied here. Both actions refer to the module, which must outlive them, but
// neither keeps a reference to the dialog definition.
std::function<void()> help_action(Module& module, const Definition& dialog) {
  if (dialog.changes_help_anchor) {
    return [&module, symbol = dialog.symbol()] {
      module.product.kx_help(
          module.panels.receive_unconverted_variable_value(symbol, local_doc_file).text_or_empty());
    };
  }
  return [&module, anchor = dialog.help_anchor] {
    module.product.kx_help(help_reference(module, anchor));
  };
}

ToggleType toggle_type(const Variable& variable) {
  if (variable.kind == Kind::subtitle) return ToggleType::subtitle;
  if (variable.kind == Kind::separator) return ToggleType::separator;
  // Grouping is tested before the push kind, so a grouped push gets a grouped toggle and only a
  // lone one gets a left toggle.
  if (variable.grouped) return ToggleType::grouped_toggle;
  if (variable.kind == Kind::push) return ToggleType::left_toggle;
  if (variable.is_switch()) return ToggleType::wide_toggle;
  return variable.has_indicator ? ToggleType::indicator_toggle_data : ToggleType::toggle_data;
}

PanelRow panel_row(const Module& module, const Variable& variable) {
  PanelRow row{.keyword = variable.name,
               .name = upper_case(variable.name),
               .title = variable.title.in(module),
               .value_type = variable.value_type,
               .toggle_type = toggle_type(variable),
               .lastrowentry = variable.ends_line,
               .toggle_value_type = variable.shown_type};
  if (variable.is_decoration()) return row;

  // A variable "width" yields ":width", which the dispatch matches against the slot names.
  const std::string input = ":" + variable.name;
  if (!variable.is_switch()) row.toggle_push_action = input;
  if (variable.kind == Kind::push && variable.grouped) row.size = RowSize::third;

  // A diamond enters the variable rather than setting it on or off. For a host-run input only the
  // on action is given, as turning it on means making the input.
  if (variable.kind == Kind::choice || (variable.has_indicator && variable.is_subaction())) {
    row.indicator_type = IndicatorType::diamond;
    row.on_action = input;
    // Pressing a choice always chooses it.
    if (variable.kind == Kind::choice) row.off_action = input;
  } else if (variable.kind == Kind::boolean || variable.has_indicator) {
    row.indicator_type = IndicatorType::square;
    // The action holds two inputs: ":width :on" first chooses the variable, and its prompt then
    // reads the :on.
    row.on_action = input + " :on";
    row.off_action = input + " :off";
  }
  return row;
}

}  // namespace

DialogUiData dialog_ui_data(Module& module, const Definition& dialog) {
  if (!dialog.has_panel()) return {};

  DialogUiData data{.dialog_title = dialog.title.in(module),
                    .panel_name = dialog.panel_name(),
                    .mutual_exclusion = dialog.mutual_exclusion,
                    .help_action = help_action(module, dialog)};
  if (dialog.must_check) data.must_variable_check_symbol = dialog.must_check_symbol();
  if (dialog.aspects.title) data.variable_titles_symbol = dialog.panel_symbol("widget--title-data");
  if (dialog.stores_persistent_data) {
    data.persistent_data_storage_module = module.get(variable::kx_zoravex_name).text_or_empty();
  }
  // The help entry comes before those of the variables.
  if (dialog.changes_help_anchor) data.variables_ui.push_back(help_reference_ui(dialog));
  // Variables without a row are described too, since they still have values to exchange with the
  // panel; panel_layout leaves them out.
  for (const Variable& variable : dialog.variables) {
    data.variables_ui.push_back(variable_ui(dialog, variable));
  }
  return data;
}

PanelLayout panel_layout(Module& module, const Definition& dialog) {
  PanelLayout layout{.dialog = dialog.symbol(),
                     .panel_name = dialog.panel_name(),
                     .dialog_title = module.framework.get_dialog_title(dialog.symbol())};
  for (const Variable& variable : dialog.variables) {
    if (variable.has_row) layout.rows.push_back(panel_row(module, variable));
  }
  return layout;
}

}  // namespace catalog
