// The inputs that the host runs for a dialog: selections, positioning and measurements.

#include <utility>

#include "dialog/dialog.h"

namespace catalog {
namespace {

// With items a and b, a variable that takes several gets both and any other gets a. With a
// position p the value is the pair of a and p, and without the position it is empty, because half
// a pair would be no use to shown_value.
Value selected_value(const Variable& variable, const SubactionResult& result) {
  if (result.items.empty() || variable.several) return result.items;
  if (!variable.with_position) return result.items.front();
  return result.position ? Value(List{result.items.front(), *result.position}) : Value();
}

}  // namespace

// The return value only tells whether there is a result to extract. The result itself stays with
// the host until dd_extract fetches it through last_transf_result.
bool Dialog::run_subaction(Slot& slot) {
  const Variable& variable = slot.variable;
  Subactions& host = module_.subactions;
  const std::string prompt = variable.prompt.value_or(variable.title).in(module_);

  switch (variable.kind) {
    case Kind::positioning:
      // The two lists are the ones that take_positioning kept from an earlier run, so a repeated
      // positioning is given what the last one returned.
      return host.dynamo({.object = positioned_object(),
                          .ui_context = variable.value_type == ValueType::wp_position
                                            ? Positioning::Context::wp_pos
                                            : Positioning::Context::parcel_pos,
                          .initial_state = slot.initial_state,
                          .variable_list = slot.variable_list,
                          .dynamo_variable_list = slot.dynamo_variable_list},
                         variable_keywords_);
    case Kind::direction: return host.measure_dir_3d_sa(prompt, variable_keywords_);
    case Kind::axis: return host.measure_axis_3d_sa(prompt, slot.value.axis(), variable_keywords_);
    default: {
      const Selection selection{filter(variable), prompt, variable.highlighted};
      return variable.with_position ? host.select_and_position(selection, variable_keywords_)
                                    : host.select(selection, variable_keywords_);
    }
  }
}

// The token starts as the keyword that ended the input, if there was one. What happens to the slot
// then depends on that keyword: "off" only redraws, a normal end stores the value, and another
// keyword stores it only for a selection of several that has picks.
Dialog::Extracted Dialog::dd_extract(Slot& slot) {
  const Variable& variable = slot.variable;
  const SubactionResult result = module_.subactions.last_transf_result();
  const Value value = variable.kind == Kind::selection     ? selected_value(variable, result)
                      : variable.kind == Kind::positioning ? take_positioning(slot, result.value)
                                                           : result.value;
  Extracted extracted{result.exit_input};

  if (result.exit_input.is_keyword("off")) {
    module_.graphics.redraw();
  } else if (!result.exit_input || (variable.several && value)) {
    // Only a selection of several keeps its picks when another keyword ends it.
    const Value replaced = value ? std::exchange(slot.value, value) : Value();
    const Value token = module_.subactions.get_after_subaction_transition_token(value);
    unhighlight(slot, replaced);
    // An ending keyword stays the token even if the picks are accepted, since the state machine
    // must still dispatch on it; acceptance is therefore reported separately.
    if (!result.exit_input) extracted.token = token;
    extracted.accepted = token == token_ok;
  }

  // A value that is refused stays in its cell, on purpose.
  if (extracted.accepted) {
    draw_feedback(slot);
    variable.after_input(*this);
    if (variable.has_indicator) {
      set_indicator(slot, true);
      slot.previous = slot.value;
    }
  }
  // This runs on every outcome because the input state may have taken the highlight away before
  // the selection began.
  highlight(slot);
  value_to_gui(slot);
  return extracted;
}

// The tool has moved its object even when another keyword ended it.
Value Dialog::take_positioning(Slot& slot, const Value& result) {
  if (result.property("position-modified")) slot.value = slot.previous = result;
  // A list that the result lacks leaves the stored one in place.
  if (const Value& list = result.property("variable-list")) slot.variable_list = list;
  if (const Value& list = result.property("dynamo-variable-list")) slot.dynamo_variable_list = list;
  return result;
}

// The returned filter refers to the variable and to this dialog, so both must outlive it. An
// object that fails the modifiable test is refused with that reason, and the variable's own check
// is not asked.
SelectionFilter Dialog::filter(const Variable& variable) {
  return {.general_focus = variable.focus,
          .single_selection = !variable.several,
          .select_wire_and_face_parts = variable.wire_and_face_parts,
          .satisfies = [this, &variable](Object object) -> Refusal {
            if (variable.modifiable) {
              Refusal refusal = module_.inquiries.check_modifiable(object, *variable.modifiable);
              if (refusal) return refusal;
            }
            return variable.check ? variable.check(*this, object) : Refusal();
          }};
}

// Kinds other than selection, and empty values, pass unchecked. Other values meet the same filter
// as an interactive pick, so a value set by a program cannot get round the variable's conditions.
Refusal Dialog::dd_check_select_variable(const Slot& slot, const Value& value) {
  if (slot.variable.kind != Kind::selection || !value) return {};
  return module_.subactions.select_subaction_check(filter(slot.variable), value.objects());
}

// The feedback from the last call is handed back with each update, and the result replaces it in
// the slot.
void Dialog::draw_feedback(Slot& slot) {
  if (const auto direction = slot.value.point();
      direction && slot.variable.kind == Kind::direction) {
    slot.feedback = module_.graphics.update_direction(*direction, slot.feedback);
  } else if (const auto axis = slot.value.axis()) {
    slot.feedback = module_.graphics.update_axis(*axis, slot.feedback);
  }
}

}  // namespace catalog
