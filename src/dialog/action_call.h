#pragma once

#include <functional>
#include <type_traits>

#include "addon/module.h"
#include "host/value.h"

namespace catalog {

// An empty result is not a failure, so the two are told apart.
struct Outcome {
  bool success = false;
  Value result;
};

enum class OnFailure { show_error, stay_silent };

// Calls the function and gives its result as a value; NIL when it has none.
template <class Function>
Value value_of(const Function& function) {
  if constexpr (std::is_void_v<std::invoke_result_t<Function>>) {
    function();
    return {};
  } else {
    return function();
  }
}

Outcome run_action_call(Module& module, const std::function<Value()>& command, OnFailure failure);

// The action-call wrapper: runs a command so that its failure does not end the dialog.
template <class Command>
Outcome call_action(Module& module, const Command& command,
                    OnFailure failure = OnFailure::show_error) {
  return run_action_call(
      module, [&] { return value_of(command); }, failure);
}

}  // namespace catalog
