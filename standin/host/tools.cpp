/*
 * Runs the interactive steps inside a command: picking items, moving an object, and measuring a
 * direction or an axis. Each of them hands its prompt, the head of the form it expects and a step
 * function to run, which takes inputs until a step finishes or an exit keyword comes. Results are
 * left in the current action's subaction, where the caller reads them, and errors are shown to the
 * user, who can then try again.
 */
#include "standin/host/tools.h"

#include <algorithm>
#include <utility>

#include "standin/host/form.h"
#include "standin/host/frames.h"
#include "standin/host/lisp.h"

namespace standin {
namespace {

// Errors in console input get their place from the console.
const std::string no_file;

// Returns the direction at unit length: (0 0 5) becomes (0 0 1). A missing one is answered with
// the usage, a zero one with its own message.
Vec3 require_direction(std::optional<Vec3> given, const std::string& usage) {
  if (!given) throw Error("give " + usage);
  const std::optional<Vec3> direction = unit(*given);
  if (!direction) throw Error("a direction cannot be zero");
  return *direction;
}

}  // namespace

std::string describe(Focus focus) {
  // Answered first, since a general face would otherwise be spelled out by the kinds that it
  // accepts.
  if (focus == Focus::face) return "a face";
  constexpr std::pair<Focus, const char*> names[] = {
      {Focus::part, "a part"},
      {Focus::assembly, "an assembly"},
      {Focus::workplane, "a workplane"},
      {Focus::wpset, "a workplane set"},
      {Focus::plane, "a plane face (PART:FACE)"},
      {Focus::cylinder, "a cylinder (PART:HOLE.wall)"},
      {Focus::cone, "a cone (PART:HOLE.cone)"},
      {Focus::circle_3d, "a circular edge (PART:HOLE.top, PART:HOLE.bottom)"}};
  std::string text;
  for (const auto& [type, name] : names) {
    // A focus that accepts several kinds lists them, as in "a part or an assembly".
    if (accepts(focus, type)) text.append(text.empty() ? "" : " or ").append(name);
  }
  return text;
}

// True when the subaction ended with something to show for it: items, a value or an exit input.
// False when the input ran out or the subaction finished empty. A step returns true when it is
// done and false to wait for more, and throws Error to refuse the input.
bool Tools::run(const std::string& prompt, const char* head, const std::string& usage,
                const ExitInputs& exits, const Step& step) {
  Action& action = loop_.current();
  // Only a newly opened subaction starts empty. One that was left because no input came is still
  // marked open, so the next run goes on with the items picked so far.
  if (!std::exchange(action.subaction_open, true)) {
    action.subaction = {};
    action.picked.clear();
  }
  action.prompt = prompt + " [" + usage + "]";

  while (const std::optional<Value> input = action.take_input(Action::Waiting::in_subaction)) {
    try {
      if (input->keyword() && std::ranges::find(exits, *input->keyword()) != exits.end()) {
        // An exit keyword ends the subaction without running the step; what was picked before it
        // stays in the result.
        action.subaction.exit_input = *input;
      } else if (!input->at(0).is_symbol(head) && !input->object()) {
        // Let through to the step are a form with the expected head and a bare object; the step
        // must cope with both.
        throw Error(print_brief(*input) + " is not expected here; give " + usage +
                    loop_.or_rows(*input));
      } else if (!step(*input)) {
        continue;
      }
      action.subaction_open = false;
      return !action.subaction.items.empty() || action.subaction.value ||
             action.subaction.exit_input;
    } catch (const Error& error) {
      // The subaction stays open after a refusal, and the loop waits for the next input.
      displays_.vn_display_error(error.what());
    }
  }
  return false;
}

bool Tools::select(const Selection& selection, const ExitInputs& exits) {
  const char* usage =
      selection.filter.single_selection ? "(pick \"/path\")" : "(pick \"/path\" ...)";
  return run(selection.lola_prompt, "pick", usage, exits,
             [&](const Value& input) { return pick(selection, input); });
}

// Every pick has a position here: the one given, else the item's origin.
bool Tools::select_and_position(const Selection& selection, const ExitInputs& exits) {
  return select(selection, exits);
}

// Takes all the items or none.
bool Tools::pick(const Selection& selection, const Value& input) {
  // A bare object is treated as a pick form with that one item, so the rest handles a single
  // shape.
  const List form = input.object() ? List{Symbol{"pick"}, input} : input.items();
  const auto first_key =
      std::ranges::find_if(form, [](const Value& item) { return item.keyword() != nullptr; });
  // The items end at the first keyword, and the options are read from the head and what follows:
  // (pick "/a" "/b" :at (1 2 3)) gives the items "/a" and "/b" and the option form (pick :at (1 2
  // 3)).
  List keys{form.front()};
  keys.insert(keys.end(), first_key, form.end());
  const Value key_list = keys;
  Form options(key_list, no_file);
  options.take_only_keys({"at", "more"});
  const std::optional<Vec3> at = options.vector("at");
  const bool more = options.flag("more");

  Action& action = loop_.current();
  std::vector<Object> items;
  for (auto item = form.begin() + 1; item != first_key; ++item) items.push_back(find_item(*item));
  // With single selection an earlier pick is checked together with the new one, so a different
  // second item is refused as too many, while picking the same one again passes.
  std::vector<Object> together = items;
  if (selection.filter.single_selection && !action.picked.empty() && !items.empty() &&
      !action.picked.contains(items.front())) {
    together.push_back(*action.picked.begin());
  }
  // Checked before anything is recorded, which is what makes a pick take effect as a whole or not
  // at all.
  if (const Refusal refusal = select_subaction_check(selection.filter, together))
    throw Error(*refusal);

  for (const Object item : items) {
    // The set filters duplicates, so an item picked twice is listed once, in the order of first
    // picking.
    if (action.picked.insert(item).second) action.subaction.items.push_back(item);
  }
  // A given position wins even when no item comes with it; with neither, the earlier position
  // stays.
  if (at || !items.empty())
    action.subaction.position = at ? *at : model_.global(items.front()).origin;
  if (selection.persistent_hilite) loop_.persistent_hilite_variable(items);
  // With :more the step reports that it is not done, so run keeps the picks and waits for another
  // input.
  return !more;
}

Object Tools::find_item(const Value& item) {
  if (!item.text() && !item.object())
    throw Error(print_brief(item) + " is not a path in double quotes");
  const std::optional<Object> object = item.text() ? model_.find(*item.text()) : item.object();
  // Comes before the general message, so that a path lacking its slash is explained and not just
  // reported as unknown.
  if (const std::string meant = item.text() ? missing_slash(*item.text()) : ""; !meant.empty())
    throw Error(print_brief(item) + " is no path: " + meant);
  if (!object) throw Error("the model has no " + print_brief(item) + "; (model) shows what it has");
  return *object;
}

// Returns the first reason to refuse, or an empty Refusal. The order matters: the type and path
// are asked only of an object that still exists, and the caller's own test sees only objects of an
// accepted type.
Refusal Tools::select_subaction_check(const SelectionFilter& filter,
                                      const std::vector<Object>& objects) {
  if (filter.single_selection && objects.size() > 1) return "only one item can be picked here";
  for (const Object object : objects) {
    if (!model_.exists(object)) return "the picked object has been deleted";
    if (!accepts(filter.general_focus, model_.type(object))) {
      return model_.path(object) + " is not " + describe(filter.general_focus);
    }
    if (Refusal refusal = filter.satisfies ? filter.satisfies(object) : Refusal()) return refusal;
  }
  return {};
}

bool Tools::dynamo(const Positioning& positioning, const ExitInputs& exits) {
  const std::string prompt = positioning.initial_state
                                 ? "Position (" + print(positioning.initial_state) + ")"
                                 : "Position";
  return run(prompt, "move", "(move :by (x y z) :turn DEGREES :about (x y z))", exits,
             [&](const Value& input) {
               Form move(input, no_file);
               move.take_only_keys({"by", "turn", "about"});
               // The checks and the reading of the form come before set_global, so a refused move
               // leaves the object where it was.
               if (!positioning.object) throw Error("there is nothing to position yet");
               faults_.check("dynamo");

               const Frame before = model_.global(*positioning.object);
               // The axis runs through the object's own origin, along z unless :about says
               // otherwise.
               const Axis axis{before.origin, move.vector("about").value_or(Vec3{0, 0, 1})};
               const Frame shift{move.vector("by").value_or(Vec3{})};
               // Turns first and shifts afterwards. As the axis passes through the origin, the
               // turn leaves that point in place: :by (10 0 0) :turn 90 turns the object a quarter
               // about its own z axis and moves its origin by exactly 10 along x.
               const Frame after =
                   shift * rotation(axis, radians(move.number("turn").value_or(0))) * before;
               model_.set_global(*positioning.object, after);
               loop_.current().subaction.value =
                   List{Keyword{"position-modified"},    !coincide(before, after),
                        Keyword{"variable-list"},        input,
                        Keyword{"dynamo-variable-list"}, input};
               return true;
             });
}

bool Tools::measure_dir_3d_sa(const std::string& prompt, const ExitInputs& exits) {
  const std::string usage = "(direction (x y z))";
  return run(prompt, "direction", usage, exits, [&](const Value& input) {
    // Only a form of exactly two items is read; any other length gives the usage error.
    loop_.current().subaction.value =
        require_direction(input.items().size() == 2 ? input.at(1).point() : std::nullopt, usage);
    return true;
  });
}

bool Tools::measure_axis_3d_sa(const std::string& prompt, std::optional<Axis> preset,
                               const ExitInputs& exits) {
  const std::string usage =
      std::string("(axis (x y z) (dx dy dz))") + (preset ? ", or (axis) for the last one" : "");
  return run(prompt, "axis", usage, exits, [&](const Value& input) {
    const std::size_t size = input.items().size();
    // A bare (axis) takes the preset, and is refused like any other wrong length where there is
    // none; three items give point and direction.
    const std::optional<Axis> axis = size == 1   ? preset
                                     : size == 3 ? Value(List{input.at(1), input.at(2)}).axis()
                                                 : std::nullopt;
    if (!axis) throw Error("give " + usage);
    // The direction is brought to unit length for a preset as well, while the point is kept as
    // given.
    loop_.current().subaction.value = Axis{axis->point, require_direction(axis->direction, usage)};
    return true;
  });
}

Value Tools::get_after_subaction_transition_token(const Value& value) {
  return value ? Value(token_ok) : Value(top_prompt_input);
}

}  // namespace standin
