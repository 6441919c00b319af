#pragma once

#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "addon/module.h"
#include "dialog/action_call.h"
#include "host/panels.h"

namespace catalog {

class Dialog;

// A title or prompt: a message, which is looked up each time it is needed, or a literal.
class Text {
 public:
  Text() = default;
  Text(Message message, std::vector<std::string> arguments = {})
      : message_(message), arguments_(std::move(arguments)) {}
  Text(const char* literal) : literal_(literal) {}

  std::string in(const Module& module) const;

 private:
  std::optional<Message> message_;
  std::vector<std::string> arguments_;
  std::string literal_;
};

// An operation of a dialog, called on the run at hand.
class Hook {
 public:
  Hook() = default;
  template <class Run, class Result>
  Hook(Result (Run::*operation)())
      : call_([operation](Dialog& run) {
          return value_of([&] { return (static_cast<Run&>(run).*operation)(); });
        }) {}

  explicit operator bool() const { return static_cast<bool>(call_); }
  Value operator()(Dialog& run) const { return call_ ? call_(run) : Value(); }

 private:
  std::function<Value(Dialog&)> call_;
};

enum class Kind {
  // Entered by a subaction of the host.
  selection,
  positioning,
  direction,
  axis,
  // Entered at a prompt.
  boolean,
  point,
  length,
  number,
  count,
  string,
  // Act when their keyword is given: a choice becomes the one true member of its group.
  choice,
  push,
  // Only decorate the panel.
  subtitle,
  separator,
};

using Names = std::vector<std::string>;

// The rows that follow a variable, by what of them is refreshed. Its own is refreshed in full.
struct Dependents {
  Names full;
  Names value;
  Names state;
};

// One variable of a dialog, or a decorative row. `Declaration` says what each member means.
struct Variable {
  std::string name;
  Kind kind = Kind::string;
  Text title;
  std::optional<Text> prompt;
  ValueType value_type = ValueType::none;
  ToggleValueType shown_type = ToggleValueType::none;

  bool host_qualifier = false;
  bool has_row = true;
  bool has_symbols = true;
  bool has_indicator = false;
  bool starts_on = false;
  bool can_hide = false;
  bool grouped = false;
  bool ends_line = false;
  bool must = false;
  bool starts_optional = false;
  bool starts_enabled = true;

  Focus focus = Focus::none;
  bool several = false;
  bool with_position = false;
  bool highlighted = false;
  bool wire_and_face_parts = false;
  bool select_menu = false;
  bool shown_as_path = false;
  std::optional<Aspect> modifiable;
  std::function<Refusal(Dialog&, Object)> check;

  Names aliases;
  std::string next;
  Dependents dependents;
  Hook before_input;
  Hook after_input;
  Hook after_restore;
  Hook shown_value;

  bool is_decoration() const { return kind == Kind::subtitle || kind == Kind::separator; }
  bool is_subaction() const { return kind <= Kind::axis; }
  bool is_switch() const { return kind == Kind::boolean || kind == Kind::choice; }
  // Whether the panel's rows are refreshed after its input.
  bool has_dependents() const { return has_row || is_subaction() || !dependents.state.empty(); }
};

// Declares a variable: one of the functions below, followed by its options.
class Declaration {
 public:
  explicit Declaration(Variable variable) : variable_(std::move(variable)) {}
  operator Variable() const { return variable_; }

  // The kind of object that the host is told, and how the row shows it.
  Declaration& typed(ValueType type, ToggleValueType shown = ToggleValueType::defundef);
  // The host already has a symbol of this name, which the module's package inherits.
  Declaration& host_qualifier() { return set(variable_.host_qualifier); }
  // Set only by command input; `sent` also keeps the host told of its value.
  Declaration& without_row(bool sent = false);
  // The row is switched on and off, and its value comes back when it is switched on again.
  Declaration& with_indicator(bool starts_on = false);
  Declaration& can_hide() { return set(variable_.can_hide); }
  // Shares a line with its neighbours, up to the one that ends it.
  Declaration& grouped() { return set(variable_.grouped); }
  Declaration& ends_line() { return grouped().set(variable_.ends_line); }
  // OK needs a value, unless the row is optional, disabled or hidden.
  Declaration& must() { return set(variable_.must); }
  Declaration& optional() { return set(variable_.starts_optional); }
  Declaration& disabled() { return set(variable_.starts_enabled, false); }

  Declaration& several() { return set(variable_.several); }
  // The value is the face together with the point where it was picked.
  Declaration& with_position() { return set(variable_.with_position); }
  Declaration& highlighted() { return set(variable_.highlighted); }
  Declaration& with_wire_and_face_parts() { return set(variable_.wire_and_face_parts); }
  Declaration& with_select_menu() { return set(variable_.select_menu); }
  Declaration& shown_as_path();
  // A pick must be modifiable, and must pass the check.
  Declaration& modifiable(Aspect aspect) { return set(variable_.modifiable, aspect); }
  template <class Run>
  Declaration& checked_by(Refusal (Run::*check)(Object)) {
    return set(variable_.check, [check](Dialog& run, Object object) {
      return (static_cast<Run&>(run).*check)(object);
    });
  }

  // Further keywords that start a positioning, and become the tool's first option.
  Declaration& aliases(Names keywords) { return set(variable_.aliases, std::move(keywords)); }
  // The variable that is asked for next, whatever came of this one.
  Declaration& then(std::string next) { return set(variable_.next, std::move(next)); }
  Declaration& refreshes(Dependents rows) { return set(variable_.dependents, std::move(rows)); }
  // Run when the keyword is given; when a value has been accepted; when a remembered value has come
  // back into the row; to get what the row shows in place of the value.
  Declaration& before_input(Hook hook) { return set(variable_.before_input, std::move(hook)); }
  Declaration& after_input(Hook hook) { return set(variable_.after_input, std::move(hook)); }
  Declaration& after_restore(Hook hook) { return set(variable_.after_restore, std::move(hook)); }
  Declaration& shown_as(Hook hook) { return set(variable_.shown_value, std::move(hook)); }

 private:
  template <class Option, class Setting = bool>
  Declaration& set(Option& option, Setting setting = true) {
    option = std::move(setting);
    return *this;
  }

  Variable variable_;
};

namespace declare {

// Without a prompt, the title is the prompt.
Declaration selection(std::string name, Focus focus, Text title, std::optional<Text> prompt);
Declaration positioning(std::string name, ValueType type);
Declaration direction(std::string name, Text title, Text prompt);
Declaration axis(std::string name, Text title, Text prompt);
Declaration boolean(std::string name, Text title);
Declaration point(std::string name, Text title, Text prompt);
Declaration length(std::string name, Text title, Text prompt);
Declaration number(std::string name, Text title, Text prompt);
// A positive integer.
Declaration count(std::string name, Text title, Text prompt);
Declaration string(std::string name, Text title, Text prompt);
Declaration choice(std::string name, Text title, ValueType type = ValueType::boolean);
Declaration push(std::string name, Text title, Hook action);
Declaration subtitle(std::string name, Text title);
Declaration separator(std::string name, Text title);

}  // namespace declare
}  // namespace catalog
