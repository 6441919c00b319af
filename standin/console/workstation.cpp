#include "standin/console/workstation.h"

#include <unistd.h>

#include <cerrno>
#include <sstream>

#include "standin/host/lisp.h"
#include "standin/host/model_file.h"

namespace standin {
namespace {

// A file that is not of the kind expected is named with the kind it looks like.
template <typename Read>
auto read_as(FileKind expected, const Path& file, const Read& read) {
  try {
    return read();
  } catch (const ReadFailure&) {
    throw;
  } catch (const Error& error) {
    FileKind kind = FileKind::other;
    try {
      kind = kind_of(read_file(file));
    } catch (const Error&) {
      // One that cannot be read again is of no kind: the first error stands as it is.
    }
    if (kind == expected || kind == FileKind::other) throw;
    throw Error(error.what() + looks_like(kind));
  }
}

Settings read_settings(Host& host, const std::optional<Path>& file) {
  if (!file) return apply_settings(host, {}, {});
  const std::string source = file->string();
  return read_as(FileKind::settings, *file, [&] {
    return apply_settings(host, read_only_datum(read_file(*file), source).value_or(Value()),
                          source);
  });
}

// Hosts that share a home may start on it at once: the one whose folder it is made says so. A home
// that is made is there, also where its folder could not be flushed, which a warning says.
bool make_home(Host& host, bool with_parents) {
  const Path& home = host.home;
  if (is_folder(home)) return false;
  const Path named = home.has_filename() ? home : home.parent_path();
  const Path parent = named.parent_path();
  if (!with_parents && !parent.empty() && !is_folder(parent)) {
    throw Error(home.string() + ": cannot be made, since " + parent.string() +
                (is_present(parent) ? " is not a folder" : " does not exist") +
                "; check --home, or make that folder first");
  }
  try {
    if (with_parents && !parent.empty()) {
      if (const std::string notes = make_directories(parent, host.faults); !notes.empty())
        host.terminal.warn(notes);
    }
    const std::optional<std::string> made = make_directory(home, host.faults);
    if (made && !made->empty()) host.terminal.warn(*made);
    return made.has_value();
  } catch (const Error& error) {
    if (is_present(home) && !is_folder(home))
      throw Error(home.string() + ": is not a folder, so it cannot be the home; check --home");
    // The folder in which the first missing one would be made.
    Path above = parent.empty() ? Path(".") : parent;
    while (!is_present(above) && above.has_parent_path() && above != above.parent_path())
      above = above.parent_path();
    if (access(above.c_str(), W_OK | X_OK) != 0)
      throw Error(error.what() + home_not_writable(above, errno, "write permission there"));
    throw;
  }
}

}  // namespace

FileKind kind_of(const std::string& text) {
  std::istringstream input(text);
  Reader reader(input, {});
  std::optional<Value> first;
  try {
    first = reader.read(2);
  } catch (const Error&) {
    return FileKind::other;
  }
  return first ? kind_of(*first) : FileKind::other;
}

FileKind kind_of(const Value& first) {
  if (first.symbol()) return FileKind::script;
  const Value& head = first.at(0);
  if (head.is_symbol("model")) return first.items().size() > 1 ? FileKind::model : FileKind::other;
  if (head.keyword()) return FileKind::settings;
  for (const char* input :
       {"pick", "choose", "direction", "axis", "move", "panel", "menu", "catalog"}) {
    if (head.is_symbol(input)) return FileKind::script;
  }
  return FileKind::other;
}

std::string looks_like(FileKind kind) {
  switch (kind) {
    case FileKind::model: return "; it looks like a model, which is given with --model FILE";
    case FileKind::settings:
      return "; it looks like settings, which are given with --settings FILE";
    case FileKind::script: return "; it looks like a script, which is given as the last argument";
    case FileKind::other: break;
  }
  return {};
}

Workstation::Workstation(const Options& options, std::ostream& out, std::ostream& errors)
    : module_file(options.module),
      host(options.home, out, errors),
      addon(host, read_settings(host, options.settings)),
      default_home_(options.default_home) {
  if (options.model) {
    read_as(FileKind::model, *options.model,
            [&] { read_model(host.model, read_form(*options.model), options.model->string()); });
  }
  module_file.initialize(addon.module);
}

bool Workstation::activate() {
  const bool made = make_home(host, default_home_);
  host.environment.funcall("kx-catalog-modul::kx-catalog-activate", {});
  return made;
}

}  // namespace standin
