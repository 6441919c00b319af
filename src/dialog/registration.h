#pragma once

#include <functional>
#include <memory>

#include "dialog/definition.h"
#include "dialog/dialog.h"

namespace catalog {

using RunFactory = std::function<std::unique_ptr<Dialog>(std::shared_ptr<const Definition>)>;

void register_dialog(Module& module, Definition definition, RunFactory make_run);

// Makes the dialog a command of the host. Each call of the command is a fresh `Run`.
template <class Run>
void register_dialog(Module& module) {
  register_dialog(module, Run::define(), [&module](std::shared_ptr<const Definition> shared) {
    return std::make_unique<Run>(module, std::move(shared));
  });
}

}  // namespace catalog
