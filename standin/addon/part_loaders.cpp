/*
 * Loads catalogue entries into the model, chosen at the prompt, named by the Lisp variables or
 * repeated from the last parametric load. Each way in calls `begin`, which clears the results, and
 * then `load`, which places an instance under the root and publishes it in the variables. Those
 * variables are also input: a later call can rebuild its choice from them, so what `load` writes
 * must stay readable by `parametric_last_part`.
 */
#include "standin/addon/part_loaders.h"

#include "addon/variables.h"
#include "standin/addon/entry.h"
#include "standin/host/lisp.h"

namespace standin {

void PartLoaders::begin() {
  // Cleared before the check and before any question, so a load that fails or is given up leaves
  // no earlier part standing as the result.
  host_.environment.set(variable::kx_catalog_part_to_pos, {});
  host_.environment.set(variable::kx_cat_uict_something_selected, {});
  host_.faults.check("load");
}

// After a mistake the browser stays open.
void PartLoaders::kx_catalog_laden(const std::optional<std::string>& start_group) {
  begin();
  const std::string usage = "(choose \"group/name\"), (catalog) to list, (choose) to close";
  const std::string prompt = "Choose a part, in " + start_group.value_or(browser_.main_group()) +
                             " or elsewhere [" + usage + "]";
  while (const std::optional<Value> input =
             host_.terminal.ask(prompt, Terminal::TypedAhead::taken)) {
    // `(choose "screws/bolt" "M8")` gives the path screws/bolt and the one parameter M8. A text at
    // index 1 proves that there are two items, so the range from index 2 is valid, if perhaps
    // empty.
    const List& form = input->items();
    if (form.size() == 1 && form[0].is_symbol("choose")) return;
    try {
      if (!input->at(0).is_symbol("choose") || !input->at(1).text()) {
        throw Error(print_brief(*input) + " is not expected here; give " + usage);
      }
      return load({*form[1].text(), {form.begin() + 2, form.end()}});
    } catch (const Error& error) {
      host_.terminal.vn_display_error(error.what());
    }
  }
}

void PartLoaders::kx_catalog_laden_para_zuletzt() {
  begin();
  // The choice remembered here outlasts later loads of stored parts, which overwrite the variables
  // but not `last_parametric_`.
  const std::optional<Choice> choice = last_parametric_ ? last_parametric_ : parametric_last_part();
  if (!choice) throw Error("no parametric part has been loaded yet");
  load(*choice);
}

void PartLoaders::kx_normteil_normal_load_and_create() {
  begin();
  // After the load of a stored part the title is its path, so this loads the same entry again.
  load({host_.environment.symbol_value(variable::kx_catalog_g_titel).text_or_empty()});
}

void PartLoaders::kx_catalog_lade_parameterteil() {
  begin();
  load(parametric_last_part().value_or(Choice{}));
}

std::optional<PartLoaders::Choice> PartLoaders::parametric_last_part() {
  Environment& lisp = host_.environment;
  const Value type = lisp.symbol_value(variable::kx_catalog_g_typ);
  if (!type || type == Value("PART")) return std::nullopt;
  // For a table or an extrusion this variable holds the path of the entry itself, not its group.
  return Choice{lisp.symbol_value(variable::kx_catalog_parameter_verz).text_or_empty(),
                lisp.symbol_value(variable::kx_catalog_g_varwerte).items()};
}

void PartLoaders::load(const Choice& choice) {
  // The entry is read and the parameter checked before the model is touched.
  const Entry entry(files_, choice.path);
  const Value parameter = entry.parameter(choice.parameters);
  const bool stored = entry.type() == Entry::Type::part;
  const bool table = entry.type() == Entry::Type::table;
  const Value titel = stored  ? choice.path
                      : table ? parameter
                              : print_number(parameter.number().value_or(0));

  Model& model = host_.model;
  const Transaction transaction(model);
  Node node = entry.instantiate(model, parameter);
  // Kept before the node is renamed and moved away, since the entry's own name is wanted at the
  // end.
  const std::string name = node.name;
  node.name = model.unique_name(Model::root(), name);
  const Object instance = model.create(Model::root(), std::move(node));
  // The path becomes the first attribute, from which a later save over the entry finds its origin.
  // An empty title adds no second attribute.
  kx_catalog_add_table_attributes(instance, {choice.path, stored ? Value("") : titel});

  Environment& lisp = host_.environment;
  lisp.set(variable::kx_catalog_part_to_pos, instance);
  lisp.set(variable::kx_cat_uict_something_selected, true);
  lisp.set(variable::kx_catalog_g_typ, stored ? "PART" : table ? "TABLE" : "EXTRUSION");
  lisp.set(variable::kx_catalog_parameter_verz, stored ? parent_group(choice.path) : choice.path);
  lisp.set(variable::kx_catalog_g_titel, titel);
  // The catalogue knows no flags and no grid: an earlier part's must not pass for this one's.
  lisp.set(variable::kx_catalog_g_varflags, {});
  lisp.set(variable::kx_catalog_g_gridwerte, {});
  lisp.set(variable::kx_catalog_g_var_titel, stored ? List{} : List{table ? "row" : "length"});
  lisp.set(variable::kx_catalog_g_varwerte, stored ? List{} : List{parameter});
  // The checked parameter is remembered rather than the user's input, and a stored part leaves the
  // earlier choice in place.
  if (!stored) last_parametric_ = Choice{choice.path, {parameter}};
  last_name_ = name;
}

// The path, and for a parametric part its row or length.
void PartLoaders::kx_catalog_add_table_attributes(Object instance, const TableAttributes& values) {
  host_.faults.check("add table attributes");
  List attributes{values.path.text_or_empty()};
  if (!values.titel.text_or_empty().empty()) attributes.push_back(values.titel);
  host_.model.set_attributes(instance, attributes);
}

// The form's own name, without the number that made it unique under the root.
std::optional<std::string> PartLoaders::kx_catalog_get_user_base_instance_name_to_obj(
    Object part, Object /*assembly*/) {
  // Only the name from the latest load is kept, so the answer is meant for the part loaded last;
  // nothing is returned when that part bears the name unchanged.
  if (host_.model.node(part).name == last_name_) return std::nullopt;
  return last_name_;
}

}  // namespace standin
