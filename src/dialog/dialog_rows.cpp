// How a run's variables reach the panel: values, status, indicators and highlights.

#include "dialog/dialog.h"
#include "host/dialog_framework.h"
#include "host/system.h"

namespace catalog {

// A slot that holds a value first empties the rest of its exclusion group and turns their
// indicators off, then sends its own row. With A and B in one group, giving B a value sends A as
// empty and then B as filled. An empty slot leaves its group alone.
void Dialog::value_to_gui(Slot& slot) {
  if (slot.value) {
    const std::vector<Slot*> others = rest_of_group(slot);
    if (slot.variable.has_indicator && !others.empty()) set_indicator(slot, true);
    for (Slot* other : others) switch_off(*other);
  }
  send(slot, {}, true);
}

// A field that the status leaves unset keeps the slot's present setting: a status with just enable
// = false changes neither optional nor visible.
void Dialog::vn_set_variable_status(Slot& slot, const RowStatus& status) {
  slot.enabled = status.enable.value_or(slot.enabled);
  slot.optional = status.optional.value_or(slot.optional);
  slot.visible = status.visible.value_or(slot.visible);
  send(slot, status, false);
}

// The row is sent after a refusal too, so that the panel goes back to the value the slot still
// holds.
void Dialog::set_value(Slot& slot, Value value) {
  if (const Refusal refusal = dd_check_select_variable(slot, value)) {
    module_.displays.vn_display_error(*refusal);
  } else {
    // The old objects are known only from slot.value, so their highlight has to go before the
    // value is overwritten.
    unhighlight(slot, slot.value);
    slot.value = std::move(value);
    highlight(slot);
    slot.variable.after_input(*this);
  }
  value_to_gui(slot);
}

// Unlike set_value, this reports no refusal, runs no after_input and does not send the row.
void Dialog::propose(Slot& slot, std::optional<Object> object) {
  if (!dd_check_select_variable(slot, object)) slot.value = object;
}

// Clearing the previous value as well means that switch_to has nothing to bring back later.
void Dialog::forget(Slot& slot) {
  unhighlight(slot, slot.value);
  slot.value = {};
  slot.previous = {};
  send(slot, {}, true);
}

void Dialog::vn_set_dialog_title(Message title) {
  module_.panels.send_to_gui(definition_->title_symbol(), module_.text(title));
}

void Dialog::set_help_anchor(const std::string& anchor) {
  module_.panels.send_to_variable_ui(symbol_, local_doc_file, help_reference(module_, anchor), {},
                                     true);
}

// Asking has a side effect: a disabled slot puts an error on display. Callers that want a silent
// test read slot.enabled instead.
bool Dialog::variable_enabled_p(const Slot& slot) {
  if (!slot.enabled) {
    std::string text = module_.framework.disabled_input_error_text(symbol_, slot.variable.name);
    if (!slot.disabled_because.empty()) text += ": " + slot.disabled_because;
    module_.displays.vn_display_error(text);
  }
  return slot.enabled;
}

void Dialog::send(Slot& slot, const RowStatus& status, bool update) {
  if (!slot.variable.has_symbols) return;
  module_.panels.send_to_variable_ui(symbol_, slot.variable.name, shown_value(slot), status,
                                     update);
}

// The tests run in order of precedence. An empty slot shows nothing, even when the variable has
// its own function for the shown value, and a selection with a position shows just the item at
// index 0 of its pair.
Value Dialog::shown_value(const Slot& slot) {
  const Variable& variable = slot.variable;
  if (!slot.value) return {};
  if (variable.shown_value) return variable.shown_value(*this);
  if (variable.with_position) return slot.value.at(0);
  const std::optional<Object> object = slot.value.object();
  if (variable.shown_as_path && object) return module_.inquiries.vn_inq_obj_pathname(*object);
  return slot.value;
}

std::vector<Slot*> Dialog::rest_of_group(const Slot& slot) {
  std::vector<Slot*> others;
  for (const std::string& name : definition_->group_of(slot.variable)) {
    if (name != slot.variable.name) others.push_back(&this->slot(name));
  }
  return others;
}

// The user has named a member of an exclusion group.
void Dialog::switch_to(Slot& slot) {
  // The others are emptied before this slot gets its own value back, so a group does not hold two
  // restored values at once.
  for (Slot* other : rest_of_group(slot)) switch_off(*other);
  if (!slot.variable.has_indicator) return;

  // What it held may have been deleted since.
  if (dd_check_select_variable(slot, slot.previous)) slot.previous = {};
  unhighlight(slot, slot.value);
  slot.value = slot.previous;
  highlight(slot);
  set_indicator(slot, true);
  send(slot, {}, true);
  if (slot.value) slot.variable.after_restore(*this);
}

void Dialog::switch_off(Slot& slot) {
  // Only an indicator that is on saves the value. If a slot holding 5 is switched off twice, the
  // first call keeps 5 as previous, and the second finds the indicator off and does not overwrite
  // it with the empty value.
  if (slot.indicator_on) slot.previous = slot.value;
  unhighlight(slot, slot.value);
  slot.value = {};
  if (slot.variable.has_indicator) set_indicator(slot, false);
  send(slot, {}, true);
}

void Dialog::set_indicator(Slot& slot, bool on) {
  slot.indicator_on = on;
  // Being off is normal for a row that OK does not need.
  const bool dispensable = slot.optional || !definition_->group_of(slot.variable).empty();
  const char* state = on ? "indicator-on" : dispensable ? "indicator-off-normal" : "indicator-off";
  module_.panels.send_to_gui(definition_->indicator_symbol(slot.variable), Keyword{state});
}

void Dialog::highlight(const Slot& slot) {
  if (slot.variable.highlighted)
    module_.highlights.persistent_hilite_variable(slot.value.objects());
}

// The value is a parameter because dd_extract calls this after the slot has already received its
// new one.
void Dialog::unhighlight(const Slot& slot, const Value& value) {
  if (!slot.variable.highlighted || !value) return;
  std::vector<Object> assigned;
  for (const Slot& other : slots_) {
    // Objects held by other highlighted slots are passed along as still assigned. If this slot
    // gives up objects 1 and 2 while another holds 2, the host receives 1 and 2 to release and 2
    // as assigned.
    if (&other == &slot || !other.variable.highlighted) continue;
    for (const Object object : other.value.objects()) assigned.push_back(object);
  }
  module_.highlights.persistent_unhilite_variable(value.objects(), assigned);
}

}  // namespace catalog
