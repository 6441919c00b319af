#pragma once

#include <string>

#include "addon/module.h"
#include "dialog/action_call.h"
#include "dialog/definition.h"
#include "host/runtime.h"

// The module's functions as the add-on's other modules call them: by name, with Lisp data.
namespace catalog {

// Defines a procedure that looks at no argument.
template <class Function>
void define_procedure(Module& module, const std::string& name, Function function,
                      Arity arity = {}) {
  module.runtime.MFnew(module_package + name, arity, [&module, function](const List&) {
    return value_of([&] { return function(module); });
  });
}

// The model-management tests, the settings and the shared helpers.
void define_core_procedures(Module& module);
void define_laden_zuletzt(Module& module);
void define_load_procedures(Module& module);

}  // namespace catalog
