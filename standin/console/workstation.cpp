#include "standin/console/workstation.h"

#include "standin/host/lisp.h"
#include "standin/host/model_file.h"

namespace standin {
namespace {

Settings read_settings(Host& host, const std::optional<Path>& file) {
  if (!file) return apply_settings(host, {}, {});
  const std::string source = file->string();
  return apply_settings(host, read_only_datum(read_file(*file), source).value_or(Value()), source);
}

}  // namespace

Workstation::Workstation(const Options& options, std::ostream& out, std::ostream& errors)
    : module_file(options.module),
      host(options.home, out, errors),
      addon(host, read_settings(host, options.settings)) {
  if (options.model) read_model(host.model, read_form(*options.model), options.model->string());
  module_file.initialize(addon.module);
}

void Workstation::activate() {
  make_directories(host.home);
  host.environment.funcall("kx-catalog-modul::kx-catalog-activate", {});
}

}  // namespace standin
