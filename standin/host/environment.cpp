/*
 * Keeps packages and symbols by name, and runs the few load-time forms found in a module's
 * constant data. A name is split into package and own name, then goes to find, which creates
 * nothing, or to intern, which makes the symbol that find does not know. Queries use find, so
 * asking about a name adds nothing. A package must exist before a symbol can be made in it, and an
 * unqualified name depends on the current package, so the order of calls matters.
 */
#include "standin/host/environment.h"

#include <algorithm>
#include <numbers>

#include "standin/host/constant_block.h"
#include "standin/host/lisp.h"

namespace standin {
namespace {

void adjoin(std::vector<std::string>& names, std::string_view name) {
  if (std::ranges::find(names, name) == names.end()) names.emplace_back(name);
}

}  // namespace

Environment::Environment() {
  // The packages come first, since set interns its names and intern refuses a package that does
  // not exist.
  for (const char* name : {"pux", "wex", "pers", "frame2"}) make_package(name);
  set("pers::*actions*", {});
  set("pers::*auto-complete-focus*", true);
}

// Forms run as they are met, so an in-package governs the names in the forms after it. An item
// that begins with a symbol counts as a form and takes no place in the result: a constant, a form
// and a constant give two elements.
List Environment::set_VV_data(std::span<const std::uint8_t> block) {
  const Value items = read_only_datum(unpack_constants(block), "constant data").value_or(Value());
  List constants;
  for (const Value& item : items.items()) {
    if (item.at(0).symbol()) {
      run_load_time_form(item);
    } else {
      constants.push_back(item);
    }
  }
  return constants;
}

// These three forms are all that the stand-in ever evaluates, and only as written: in-package
// with one package, the others with names alone.
void Environment::run_load_time_form(const Value& form) {
  const std::string& head = form.at(0).symbol()->name;
  const std::span<const Value> arguments = std::span(form.items()).subspan(1);
  const bool known =
      head == "in-package" ? arguments.size() == 1 : head == "use-package" || head == "export";
  if (!known || !std::ranges::all_of(arguments, [](const Value& name) { return name.symbol(); })) {
    throw Error("the module's constant data is damaged: it cannot run " + print_brief(form) +
                ", which is none of (in-package P), (use-package P ...) and (export S ...)");
  }
  for (const Value& argument : arguments) {
    const std::string& name = argument.symbol()->name;
    if (head == "in-package") {
      // Made if need be, whereas use-package fails on a package that does not exist.
      make_package(name);
      current_package_ = name;
    } else if (head == "use-package") {
      package(name);
      adjoin(package(current_package_).uses, name);
    } else {
      export_symbol(name, {});
    }
  }
}

Value Environment::string_to_object(std::string_view text) {
  if (lower_case(text) == "#.pi") return std::numbers::pi;
  return read_only_datum(std::string(text), "constant data").value_or(Value());
}

void Environment::MFnew(std::string_view name, Arity arity, Procedure procedure) {
  SymbolData& symbol = intern(name);
  symbol.arity = arity;
  symbol.procedure = std::move(procedure);
}

Value Environment::funcall(std::string_view name, const List& arguments) {
  const SymbolData* symbol = find(name);
  if (!symbol || !symbol->procedure) throw Error(std::string(name) + " is not defined");
  // Both bounds are inclusive: with least 1 and most 2, three arguments are refused.
  if (arguments.size() < symbol->arity.least || arguments.size() > symbol->arity.most) {
    throw Error(std::string(name) + " cannot take " + std::to_string(arguments.size()) +
                (arguments.size() == 1 ? " argument" : " arguments"));
  }
  // A copy, since the procedure may define itself anew.
  return Procedure(symbol->procedure)(arguments);
}

Value Environment::symbol_value(std::string_view name) {
  const SymbolData* symbol = find(name);
  if (!symbol || !symbol->value) throw Error("the variable " + std::string(name) + " has no value");
  return *symbol->value;
}

void Environment::put_property(std::string_view name, std::string_view property, Value value) {
  intern(name).properties.insert_or_assign(std::string(property), std::move(value));
}

// The search covers used packages too, so an inherited symbol of the same name also clashes.
// Importing the very symbol that is already there does not.
void Environment::import(std::string_view name, std::string_view package) {
  const SymbolData* present = find(std::string(package).append("::").append(split(name).second));
  if (present && present != &intern(name))
    throw Error(std::string(name) + " clashes with " + present->full_name);
  shadowing_import(name, package);
}

void Environment::shadowing_import(std::string_view name, std::string_view package) {
  this->package(package).symbols.insert_or_assign(std::string(split(name).second), &intern(name));
}

// The name picks the symbol, and the package says where it is exported: with pux current and no
// foo known in either, exporting foo from wex makes pux::foo and enters it in wex. The import
// comes first, because find expects an exported name to have an entry among the package's symbols.
void Environment::export_symbol(std::string_view name, std::string_view package) {
  const std::string_view from = package.empty() ? current_package_ : package;
  import(name, from);
  adjoin(this->package(from).exports, split(name).second);
}

std::optional<std::string> Environment::resolve(std::string_view name) const {
  const SymbolData* symbol = find(name);
  return symbol ? std::optional(symbol->full_name) : std::nullopt;
}

bool Environment::is_bound(std::string_view name) const { return find(name) && find(name)->value; }

bool Environment::is_procedure(std::string_view name) const {
  return find(name) && find(name)->procedure;
}

Value Environment::property(std::string_view name, const std::string& property) const {
  const SymbolData* symbol = find(name);
  // A missing symbol or property gives an empty Value, just as a stored empty one does.
  return symbol && symbol->properties.contains(property) ? symbol->properties.at(property)
                                                         : Value();
}

std::vector<std::string> Environment::procedures(std::string_view package) const {
  // The colons keep pux2 out of a search for pux. The map is sorted, so the matches lie side by
  // side from the lower bound on.
  const std::string prefix = std::string(package).append("::");
  std::vector<std::string> names;
  for (auto symbol = symbols_.lower_bound(prefix);
       symbol != symbols_.end() && symbol->first.starts_with(prefix); ++symbol) {
    if (symbol->second.procedure) names.push_back(symbol->first);
  }
  return names;
}

// One colon or two mean the same: wex:foo and wex::foo both give wex and foo, while :foo gives an
// empty package name. The views point into the given name or current_package_, so they must not
// outlive either.
std::pair<std::string_view, std::string_view> Environment::split(std::string_view name) const {
  const std::size_t colon = name.find(':');
  if (colon == std::string_view::npos) return {current_package_, name};
  return {name.substr(0, colon), name.substr(name.rfind(':') + 1)};
}

Environment::Package& Environment::package(std::string_view name) {
  const auto found = packages_.find(name);
  if (found == packages_.end()) throw Error("there is no package " + std::string(name));
  return found->second;
}

Environment::SymbolData* Environment::find(std::string_view name) const {
  const auto [package_name, own_name] = split(name);
  const auto home = packages_.find(package_name);
  if (home == packages_.end()) return nullptr;
  if (const auto own = home->second.symbols.find(own_name); own != home->second.symbols.end())
    return own->second;

  // Only the exports of directly used packages are seen, not what those use in turn. The first
  // match in the order of use wins.
  for (const std::string& used : home->second.uses) {
    const Package& other = packages_.at(used);
    if (std::ranges::find(other.exports, own_name) != other.exports.end())
      return other.symbols.find(own_name)->second;
  }
  return nullptr;
}

// An inherited symbol is reused: where pux has no foo of its own but uses wex, which exports its
// own foo, interning pux::foo gives wex::foo.
Environment::SymbolData& Environment::intern(std::string_view name) {
  if (SymbolData* known = find(name)) return *known;
  const auto [package_name, own_name] = split(name);
  Package& home = package(package_name);
  const std::string full_name = std::string(package_name).append("::").append(own_name);
  SymbolData& symbol = symbols_[full_name];
  symbol.full_name = full_name;
  home.symbols.emplace(own_name, &symbol);
  return symbol;
}

}  // namespace standin
