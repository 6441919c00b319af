/*
 * Resolves the texts of a dialog and builds the variables that its definition consists of. Each
 * function in `declare` fills a `Variable`, through `make` or another of these functions, and
 * returns it inside a `Declaration`. The options then change that one variable in place and return
 * the same declaration, so they can be chained, and where two of them set the same member the
 * later one wins. The finished declaration converts to a `Variable` by copy.
 */
#include "dialog/variable.h"

namespace catalog {

std::string Text::in(const Module& module) const {
  std::string text = message_ ? module.text(*message_) : literal_;
  // The arguments are put in one after the other, each into the result of the one before, so their
  // order counts. A literal has none and comes back unchanged.
  for (const std::string& argument : arguments_) text = format_text(std::move(text), {argument});
  return text;
}

// Sets both types each time: `typed(type)` alone puts the shown type back to `defundef`.
Declaration& Declaration::typed(ValueType type, ToggleValueType shown) {
  return set(variable_.value_type, type).set(variable_.shown_type, shown);
}

// Without an argument this also turns off `has_symbols`; `without_row(true)` leaves it on.
Declaration& Declaration::without_row(bool sent) {
  return set(variable_.has_row, false).set(variable_.has_symbols, sent);
}

Declaration& Declaration::with_indicator(bool starts_on) {
  return set(variable_.has_indicator).set(variable_.starts_on, starts_on);
}

// Belongs after `typed`, which would otherwise replace the string type set here.
Declaration& Declaration::shown_as_path() {
  return set(variable_.shown_as_path).set(variable_.shown_type, ToggleValueType::string);
}

namespace declare {
namespace {

// What is not named here keeps the default of `Variable`, such as having a row and starting
// enabled.
Declaration make(Kind kind, std::string name, Text title, std::optional<Text> prompt = {},
                 ValueType type = ValueType::none, ToggleValueType shown = ToggleValueType::none) {
  return Declaration({.name = std::move(name),
                      .kind = kind,
                      .title = std::move(title),
                      .prompt = std::move(prompt),
                      .value_type = type,
                      .shown_type = shown});
}

}  // namespace

Declaration selection(std::string name, Focus focus, Text title, std::optional<Text> prompt) {
  Variable variable = make(Kind::selection, std::move(name), std::move(title), std::move(prompt));
  // No option sets the focus, so the variable is taken out of its declaration, changed and wrapped
  // again.
  variable.focus = focus;
  return Declaration(variable).typed(ValueType::none);
}

Declaration positioning(std::string name, ValueType type) {
  return make(Kind::positioning, std::move(name), Message::positioning).typed(type);
}

Declaration direction(std::string name, Text title, Text prompt) {
  return make(Kind::direction, std::move(name), std::move(title), std::move(prompt),
              ValueType::measure_direction, ToggleValueType::direction);
}

Declaration axis(std::string name, Text title, Text prompt) {
  return make(Kind::axis, std::move(name), std::move(title), std::move(prompt),
              ValueType::measure_axis, ToggleValueType::axis);
}

Declaration boolean(std::string name, Text title) {
  return make(Kind::boolean, std::move(name), std::move(title), {}, ValueType::boolean,
              ToggleValueType::boolean);
}

Declaration point(std::string name, Text title, Text prompt) {
  return make(Kind::point, std::move(name), std::move(title), std::move(prompt),
              ValueType::point_3d, ToggleValueType::point);
}

Declaration length(std::string name, Text title, Text prompt) {
  return make(Kind::length, std::move(name), std::move(title), std::move(prompt), ValueType::length,
              ToggleValueType::length);
}

Declaration number(std::string name, Text title, Text prompt) {
  return make(Kind::number, std::move(name), std::move(title), std::move(prompt), ValueType::number,
              ToggleValueType::number);
}

// The host is told of a positive integer, but the row is shown like that of any number.
Declaration count(std::string name, Text title, Text prompt) {
  return make(Kind::count, std::move(name), std::move(title), std::move(prompt),
              ValueType::positive_integer, ToggleValueType::number);
}

Declaration string(std::string name, Text title, Text prompt) {
  return make(Kind::string, std::move(name), std::move(title), std::move(prompt), ValueType::string,
              ToggleValueType::string);
}

// The row is a switch whatever the type is, so only the value type varies between choices.
Declaration choice(std::string name, Text title, ValueType type) {
  return make(Kind::choice, std::move(name), std::move(title), {}, type, ToggleValueType::boolean);
}

Declaration push(std::string name, Text title, Hook action) {
  // The action takes the place of the hook before input, so a later `before_input` on a push would
  // replace the action.
  return make(Kind::push, std::move(name), std::move(title)).before_input(std::move(action));
}

Declaration subtitle(std::string name, Text title) {
  return make(Kind::subtitle, std::move(name), std::move(title));
}

Declaration separator(std::string name, Text title) {
  return make(Kind::separator, std::move(name), std::move(title));
}

}  // namespace declare
}  // namespace catalog
