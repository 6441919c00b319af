#include "standin/console/save_file.h"

#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <memory>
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

// Where a write to the path lands, also of a file that is yet to be made: its folder and its name.
struct Place {
  std::optional<Identity> folder;
  std::string name;
  std::optional<Identity> file;
  // How many names the file has, so that one with others may be looked for elsewhere.
  nlink_t names = 0;
  bool is(const Place& other) const {
    return (folder && folder == other.folder && name == other.name) || (file && file == other.file);
  }
};

Place place_of(const Path& path) {
  const Path target = destination(path);
  return {identity_of(folder_of(target)), target.filename().string(), identity_of(target)};
}

// Looked at through the folder that is held open, never by its path again.
Place place_of(const Landing& landing) {
  Place place{.name = landing.name()};
  struct stat status {};
  if (fstat(landing.folder(), &status) == 0) place.folder = identity_of(status);
  if (fstatat(landing.folder(), landing.name().c_str(), &status, 0) == 0) {
    place.file = identity_of(status);
    place.names = status.st_nlink;
  }
  return place;
}

// Nothing where the folder cannot be opened, as where it is missing, which the check of whether
// the file may be written reports.
std::unique_ptr<const Landing> landing_of(const std::optional<Path>& save) {
  if (!save) return nullptr;
  try {
    return std::make_unique<const Landing>(*save);
  } catch (const Error&) {
    return nullptr;
  }
}

}  // namespace

std::optional<std::string> save_is_input(const Options& options) {
  const std::unique_ptr<const Landing> saved = landing_of(options.save);
  return saved ? save_is_input(options, *saved) : std::nullopt;
}

std::optional<std::string> save_is_input(const Options& options, const Landing& landing) {
  const std::optional<Identity> saved = place_of(landing).file;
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
std::optional<std::string> save_is_the_homes(const Options& options, const Landing& landing) {
  const Place saved = place_of(landing);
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
    if (saved.is(place_of(path))) what = named;
  }
  if (!what && saved.folder == identity_of(options.home) && is_temporary_name(saved.name))
    what = "is a temporary file";
  if (!what) {
    // Its files are looked at only for a file that has another name as well.
    const bool linked = saved.file && saved.names > 1;
    std::set<Identity> folders;
    std::set<Identity> files;
    walk_catalogue(options.home / in_home::catalog, folders, linked ? &files : nullptr);
    if (folders.contains(*saved.folder) || (linked && files.contains(*saved.file)))
      what = "lies in the catalogue";
  }
  if (!what) return std::nullopt;
  return what;
}

std::optional<std::string> save_is_the_homes(const Options& options) {
  const std::unique_ptr<const Landing> saved = landing_of(options.save);
  return saved ? save_is_the_homes(options, *saved) : std::nullopt;
}

}  // namespace standin
