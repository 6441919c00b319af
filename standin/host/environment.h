/*
 * Declares the environment of packages and symbols behind the Runtime interface. The symbols
 * themselves live in symbols_, while each package maps own names to pointers into it, so that one
 * symbol can be reached from several packages. A name without a package is looked up in
 * current_package_.
 */
#pragma once

#include <map>
#include <optional>
#include <string>
#include <vector>

#include "host/runtime.h"
#include "standin/host/common.h"

namespace standin {

// Packages, and symbols with their values, procedures and properties.
class Environment : public Runtime {
 public:
  Environment();

  List set_VV_data(std::span<const std::uint8_t> block) override;
  Value string_to_object(std::string_view text) override;
  void MFnew(std::string_view name, Arity arity, Procedure procedure) override;
  Value funcall(std::string_view name, const List& arguments) override;
  // A symbol made here has no value, so is_bound stays false until set gives it one.
  void declare_special(std::string_view name) override { intern(name); }
  Value symbol_value(std::string_view name) override;
  void set(std::string_view name, Value value) override { intern(name).value = std::move(value); }
  void put_property(std::string_view name, std::string_view property, Value value) override;
  void import(std::string_view name, std::string_view package) override;
  void shadowing_import(std::string_view name, std::string_view package) override;
  void export_symbol(std::string_view name, std::string_view package) override;

  // A package that exists already keeps its contents.
  void make_package(const std::string& name) { packages_.try_emplace(name); }
  // "home-package::name" of the symbol that the name stands for; empty when there is none.
  std::optional<std::string> resolve(std::string_view name) const;
  bool is_bound(std::string_view name) const;
  bool is_procedure(std::string_view name) const;
  Value property(std::string_view name, const std::string& property) const;
  // The qualified names of the procedures whose home is the package.
  std::vector<std::string> procedures(std::string_view package) const;
  // An unknown package throws std::out_of_range here, not Error.
  const std::vector<std::string>& exports(const std::string& package) const {
    return packages_.at(package).exports;
  }

 private:
  struct SymbolData {
    std::string full_name;
    // Absent means unbound, which differs from holding an empty Value.
    std::optional<Value> value;
    Arity arity;
    Procedure procedure;
    std::map<std::string, Value, std::less<>> properties;
  };

  struct Package {
    // Imports are entered here too, so a symbol may have its home in another package.
    std::map<std::string, SymbolData*, std::less<>> symbols;
    std::vector<std::string> uses;
    // Own names without a package, each of which must have an entry in symbols.
    std::vector<std::string> exports;
  };

  std::pair<std::string_view, std::string_view> split(std::string_view name) const;
  Package& package(std::string_view name);
  SymbolData* find(std::string_view name) const;
  SymbolData& intern(std::string_view name);
  void run_load_time_form(const Value& form);

  // Keyed by full name. Packages keep addresses of the elements, which a std::map leaves in place
  // when others are added.
  std::map<std::string, SymbolData> symbols_;
  std::map<std::string, Package, std::less<>> packages_;
  std::string current_package_ = "pux";
};

}  // namespace standin
