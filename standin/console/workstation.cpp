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

// Hosts that share a home may start on it at once: the one whose folder it is made says so.
bool make_home(const Path& home, bool with_parents) {
  if (is_folder(home)) return false;
  const Path named = home.has_filename() ? home : home.parent_path();
  const Path parent = named.parent_path();
  if (with_parents && !parent.empty()) {
    make_directories(parent);
  } else if (!parent.empty() && !is_folder(parent)) {
    throw Error(home.string() + ": cannot be made, since " + parent.string() +
                (is_present(parent) ? " is not a folder" : " does not exist") +
                "; check --home, or make that folder first");
  }
  try {
    return make_directory(home);
  } catch (const Error&) {
    if (is_present(home) && !is_folder(home))
      throw Error(home.string() + ": is not a folder, so it cannot be the home; check --home");
    throw;
  }
}

}  // namespace

Workstation::Workstation(const Options& options, std::ostream& out, std::ostream& errors)
    : module_file(options.module),
      host(options.home, out, errors),
      addon(host, read_settings(host, options.settings)),
      default_home_(options.default_home) {
  if (options.model) read_model(host.model, read_form(*options.model), options.model->string());
  module_file.initialize(addon.module);
}

bool Workstation::activate() {
  const bool made = make_home(host.home, default_home_);
  host.environment.funcall("kx-catalog-modul::kx-catalog-activate", {});
  return made;
}

}  // namespace standin
