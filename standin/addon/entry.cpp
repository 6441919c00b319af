#include "standin/addon/entry.h"

#include <zlib.h>

#include <algorithm>

#include "standin/host/lisp.h"
#include "standin/host/model_file.h"

namespace standin {
namespace {

// Damage must show before an entry is loaded or overwritten.
void check_instance(const Form& form) {
  Model scratch(Model::Use::check);
  read_instance(scratch, form, {});
}

Value extruded_part(const std::string& name, const Value& profile, double length) {
  List outline{Symbol{"profile"}};
  outline.insert(outline.end(), profile.items().begin(), profile.items().end());
  return List{Symbol{"part"}, name, List{Symbol{"face"}, "bottom", Keyword{"v"}, Vec3{0, -1, 0}},
              List{Symbol{"face"}, "top", Keyword{"origin"}, Vec3{0, 0, length}},
              List{Symbol{"workplane"}, "profile", outline}};
}

// The rows of a table and the profile of an extrusion lie one level down; their contents are left
// out.
Value read_outline(const CatalogFiles& files, const std::string& path) {
  const Value head = files.read_entry(path, 1);
  return head.at(0).is_symbol("table") || head.at(0).is_symbol("extrusion")
             ? files.read_entry(path, 2)
             : head;
}

// Numbers are the same where their values are, however each was written, as -8 and -8.0.
bool same_content(const Value& one, const Value& other) {
  if (one.number() && other.number()) return *one.number() == *other.number();
  if (one.items().empty() || other.items().empty()) return one == other;
  return std::ranges::equal(one.items(), other.items(), same_content);
}

}  // namespace

Entry::Entry(const CatalogFiles& files, const std::string& path, Reading reading)
    : Entry(path, files.entry_file(path).string(),
            reading == Reading::whole ? files.read_entry(path) : read_outline(files, path),
            reading) {}

Entry::Entry(const CatalogFiles& files, const CatalogFiles::Change& change, const std::string& path)
    : Entry(path, files.entry_file(path).string(), change.read(), Reading::whole) {}

Entry::Entry(std::string path, std::string source, Value form, Reading reading)
    : path_(std::move(path)), source_(std::move(source)), form_(std::move(form)) {
  try {
    Form form(form_, source_);
    if (form.head() == "table") {
      type_ = Type::table;
      read_rows(form, reading);
    } else if (form.head() == "extrusion") {
      type_ = Type::extrusion;
      if (!is_base_name(form.take_name())) form.fail("needs a plain name");
      if (form.children().size() != 1 || !form.children()[0].at(0).is_symbol("profile"))
        form.fail("needs one profile");
      if (reading == Reading::whole) profile_ = read_profile(form.child(form.children()[0]));
    } else if (reading == Reading::whole) {
      check_instance(form);
    }
  } catch (const Error& error) {
    throw Error(error.what() + std::string(damaged_entry_remedy));
  }
}

void Entry::read_rows(const Form& table, Reading reading) {
  rows_.reserve(table.children().size());
  for (const Value& item : table.children()) {
    Form row = table.child(item);
    if (row.head() != "row") row.fail("stands where (row \"name\" (part ...)) is expected");
    const std::string& name = row.take_name();
    if (reading == Reading::outline) {
      rows_.push_back({name, {}});
      continue;
    }
    if (row.children().size() != 1) row.fail("needs one part or assembly");
    check_instance(row.child(row.children()[0]));
    rows_.push_back({name, row.children()[0]});
  }
  if (rows_.empty()) table.fail("has no row");
}

std::string Entry::parameters() const {
  if (type_ == Type::extrusion) return "a length in mm";
  std::string names;
  for (const Row& row : rows_)
    names += (names.empty() ? "one of the rows " : " ") + print(row.name);
  return names;
}

Value Entry::parameter(std::span<const Value> given) const {
  if (type_ == Type::part) {
    if (!given.empty())
      throw Error(print_brief(path_) + " takes no row and no values; choose it by its path alone");
    return {};
  }
  if (given.size() == 1 && type_ == Type::extrusion && given[0].number().value_or(0) > 0)
    return given[0].number();
  for (std::size_t i = 0; given.size() == 1 && i < rows_.size(); ++i) {
    if (given[0] == Value(rows_[i].name) || given[0].integer() == static_cast<std::int64_t>(i + 1))
      return rows_[i].name;
  }
  const std::string what = print_brief(path_);
  if (given.empty()) throw Error(what + " needs " + parameters() + " after its path");
  const std::string wanted =
      type_ == Type::extrusion ? "a length in mm above zero" : parameters() + ", or its number,";
  const std::string remedy = "; give " + wanted + " after its path";
  if (given.size() > 1) throw Error(what + " takes one value after its path" + remedy);
  if (type_ == Type::extrusion)
    throw Error(print_brief(given[0]) + " is no length for " + what + remedy);
  const std::string numbers =
      given[0].integer() ? ": its rows are numbered from 1 to " + std::to_string(rows_.size()) : "";
  throw Error(what + " has no row " + print_brief(given[0]) + numbers + remedy);
}

Value Entry::instance_form(const Value& parameter) const {
  if (type_ == Type::extrusion)
    return extruded_part(form_.at(1).text_or_empty(), profile_, parameter.number().value_or(0));
  const auto row = std::ranges::find(rows_, parameter.text_or_empty(), &Row::name);
  return row == rows_.end() ? form_ : row->form;
}

// Of the values alone, so that an entry's label is the one that models saved before numbers kept
// their spelling hold for the same entry.
std::string Entry::label_of(const std::string& path, const Value& form) {
  const std::string text = print_plain(form);
  const uLong checksum = crc32_z(0, reinterpret_cast<const Bytef*>(text.data()), text.size());
  return path + "@" + std::to_string(checksum);
}

// The label lets a saved model share its contents with later loads, and tells the store which
// text of the entry a part came from.
Node Entry::instantiate(Model& model, const Value& parameter) const {
  const Value form = instance_form(parameter);
  const std::string row = parameter.text() ? " " + *parameter.text() : "";
  Node node = read_instance(model, Form(form, source_), label_of(path_ + row, form));
  node.situation = {};
  return node;
}

// The entry is printed as a store prints what it holds, which drops what only its text had, and
// the two are then compared as forms, number by number. A store gives the part itself no frame,
// situation or attributes, so an entry that gives it any holds more than a store writes.
bool Entry::holds(const std::string& text) const {
  const std::string name = form_.at(1).text_or_empty();
  std::string held;
  if (type_ == Type::extrusion) {
    held = print_extrusion(name, profile_);
  } else if (type_ == Type::part) {
    Model scratch(Model::Use::check);
    Node node = read_instance(scratch, Form(form_, source_), {});
    if (node.frame != Frame() || node.situation || node.attributes) return false;
    held = print_instance(scratch, scratch.create(Model::root(), std::move(node)), name);
  } else {
    return false;
  }
  const std::optional<Value> stored = read_only_datum(held, source_);
  const std::optional<Value> wanted = read_only_datum(text, source_);
  return stored && wanted && same_content(*stored, *wanted);
}

std::string print_extrusion(const std::string& name, const Value& profile) {
  return "(extrusion " + print(name) + "\n  " + print_profile(profile) + ")\n";
}

}  // namespace standin
