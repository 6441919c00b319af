#pragma once

#include <cstdint>
#include <functional>
#include <limits>
#include <span>
#include <string>
#include <string_view>

#include "host/interface.h"
#include "host/value.h"

namespace catalog {

// A procedure with several results returns them as a list.
using Procedure = std::function<Value(const List& arguments)>;

struct Arity {
  static constexpr std::size_t any = std::numeric_limits<std::size_t>::max();

  std::size_t least = 0;
  std::size_t most = 0;
};

// The host's Lisp environment. A name is "package::name"; a bare one lies in the current package.
class Runtime : public Interface {
 public:
  // Unpacks the module's constant data, runs its load-time forms and returns the other items.
  virtual List set_VV_data(std::span<const std::uint8_t> block) = 0;
  // Reads one datum of the module's own, evaluating a read-time constant such as "#.PI".
  virtual Value string_to_object(std::string_view text) = 0;

  // Defines or replaces a named procedure. The host refuses a call outside the arity.
  virtual void MFnew(std::string_view name, Arity arity, Procedure procedure) = 0;
  // Calls a named procedure; fails when there is none.
  virtual Value funcall(std::string_view name, const List& arguments) = 0;

  // Declares a global variable without giving it a value.
  virtual void declare_special(std::string_view name) = 0;
  // Fails when the variable has no value.
  virtual Value symbol_value(std::string_view name) = 0;
  virtual void set(std::string_view name, Value value) = 0;
  virtual void put_property(std::string_view name, std::string_view property, Value value) = 0;

  // Makes a symbol visible in another package; fails when that has its own of the same name.
  virtual void import(std::string_view name, std::string_view package) = 0;
  // As `import`, but hides the package's own symbol.
  virtual void shadowing_import(std::string_view name, std::string_view package) = 0;
  // Exports a symbol from the package, or from the current one when none is named.
  virtual void export_symbol(std::string_view name, std::string_view package) = 0;
};

}  // namespace catalog
