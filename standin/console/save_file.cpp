#include "standin/console/save_file.h"

#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <set>
#include <vector>

#include "standin/host/host.h"

namespace standin {
namespace {

// A file by its device and inode, so that a link, a hard link or `..` leads to the same one.
struct Identity {
  dev_t device = 0;
  ino_t inode = 0;
  auto operator<=>(const Identity&) const = default;
};

Identity identity_of(const struct stat& status) { return Identity{status.st_dev, status.st_ino}; }

std::optional<Identity> identity_of(const Path& path) {
  struct stat status {};
  if (stat(path.c_str(), &status) != 0) return std::nullopt;
  return identity_of(status);
}

}  // namespace

std::optional<std::string> save_is_input(const Options& options) {
  if (!options.save) return std::nullopt;
  const std::optional<Identity> saved = identity_of(*options.save);
  if (!saved) return std::nullopt;
  std::optional<std::string> what;
  if (options.script) {
    if (identity_of(*options.script) == saved) what = "the SCRIPT";
  } else if (struct stat input{}; fstat(STDIN_FILENO, &input) == 0 && identity_of(input) == saved) {
    what = "the standard input";
  }
  if (options.settings && identity_of(*options.settings) == saved) what = "the --settings file";
  return what;
}

namespace {

// Where a write to the path lands, also of a file that is yet to be made: its folder and its name.
struct Landing {
  std::optional<Identity> folder;
  std::string name;
  std::optional<Identity> file;
  bool lands_as(const Landing& other) const {
    return (folder && folder == other.folder && name == other.name) || (file && file == other.file);
  }
};

Landing landing_of(const Path& path) {
  const Path target = destination(path);
  return {identity_of(folder_of(target)), target.filename().string(), identity_of(target)};
}

// The catalogue's folders, through the links of its groups, and its files where they are asked for.
void walk_catalogue(const Path& root, std::set<Identity>& folders, std::set<Identity>* files) {
  namespace fs = std::filesystem;
  std::vector<Path> pending{root};
  while (!pending.empty()) {
    const Path folder = std::move(pending.back());
    pending.pop_back();
    const std::optional<Identity> identity = identity_of(folder);
    // Once for each folder, also where links lead round in a circle.
    if (!identity || !folders.insert(*identity).second) continue;
    std::error_code error;
    for (fs::directory_iterator at(folder, fs::directory_options::skip_permission_denied, error),
         end;
         !error && at != end; at.increment(error)) {
      std::error_code ignored;
      if (at->is_directory(ignored)) {
        pending.push_back(at->path());
      } else if (files && at->is_regular_file(ignored)) {
        if (const std::optional<Identity> file = identity_of(at->path())) files->insert(*file);
      }
    }
  }
}

}  // namespace

// The home's files are read by every later session, which would find the model in their place and
// call them damaged: the store, the favourites, their lock files and the temporaries of their
// writes, and anything in the catalogue, where the model would stand as a damaged entry or as a
// stray file among the groups. Also one that is yet to be made, where the program would make it.
std::optional<std::string> save_is_the_homes(const Options& options) {
  if (!options.save) return std::nullopt;
  const Landing saved = landing_of(*options.save);
  // A folder that is missing is refused later.
  if (!saved.folder) return std::nullopt;

  const Path store = options.home / in_home::store;
  const Path favorites = options.home / in_home::favorites;
  const std::pair<Path, const char*> own[] = {
      {store, "is the persistent store"},
      {favorites, "is the favourites file"},
      {lock_file(store), "is the lock file of the persistent store"},
      {lock_file(favorites), "is the lock file of the favourites"},
      {options.home / in_home::catalog, "is the catalogue"},
  };
  const char* what = nullptr;
  for (const auto& [path, named] : own) {
    if (saved.lands_as(landing_of(path))) what = named;
  }
  if (!what && saved.folder == identity_of(options.home) && is_temporary_name(saved.name))
    what = "is a temporary file";
  if (!what) {
    // Its files are looked at only for a file that has another name as well.
    struct stat status {};
    const bool linked =
        saved.file && stat(destination(*options.save).c_str(), &status) == 0 && status.st_nlink > 1;
    std::set<Identity> folders;
    std::set<Identity> files;
    walk_catalogue(options.home / in_home::catalog, folders, linked ? &files : nullptr);
    if (folders.contains(*saved.folder) || (linked && files.contains(*saved.file)))
      what = "lies in the catalogue";
  }
  if (!what) return std::nullopt;
  return what;
}

}  // namespace standin
