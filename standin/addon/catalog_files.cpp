#include "standin/addon/catalog_files.h"

#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstring>
#include <map>
#include <optional>
#include <ostream>
#include <set>

#include "standin/addon/sample.h"
#include "standin/host/lisp.h"

namespace standin {
namespace {

namespace fs = std::filesystem;

bool is_control(char c) { return static_cast<unsigned char>(c) < ' '; }

// What the file system that holds the catalogue allows, in bytes; the usual when it does not say.
std::size_t file_system_limit(const Path& root, int name, long usual) {
  const long limit = pathconf(root.c_str(), name);
  return static_cast<std::size_t>(limit > 0 ? limit : usual);
}

std::string describe(const std::error_code& error) {
  return error == std::errc::too_many_symbolic_link_levels ? "it is a loop of links"
                                                           : error.message();
}

// Where a path leads once its links are followed. Those of its last name are followed one by one as
// a write follows them, also one that leads nowhere, since a write makes the file where it leads;
// as many as the system follows for one path.
Path destination_of(const Path& file, std::error_code& error) {
  constexpr int most_links = 40;
  Path at = file;
  for (int links = 0;; ++links) {
    const fs::file_status status = fs::symlink_status(at, error);
    if (status.type() == fs::file_type::not_found) error.clear();
    if (error) return {};
    if (!fs::is_symlink(status)) break;
    if (links == most_links) {
      error = std::make_error_code(std::errc::too_many_symbolic_link_levels);
      return {};
    }
    const Path next = fs::read_symlink(at, error);
    if (error) return {};
    at = next.is_absolute() ? next : at.parent_path() / next;
  }
  return fs::weakly_canonical(at, error);
}

// A warning that the sample's groups are not copied in, for that cause, and what to do.
std::string not_copied(const std::string& cause, const std::vector<std::string>& groups,
                       const std::string& remedy) {
  std::string names;
  for (const std::string& group : groups) names += (names.empty() ? "" : ", ") + group;
  return cause + ", so the sample's " + (groups.size() == 1 ? "group " : "groups ") + names +
         (groups.size() == 1 ? " is" : " are") + " not copied in; " + remedy;
}

}  // namespace

Path CatalogFiles::resolve(const std::string& path, const char* ending) const {
  require_folder();
  const auto refuse = [&] {
    return Error(print_brief(path) + " is not a path inside the catalogue");
  };
  const auto too_long = [](const std::string& what, std::size_t length, std::size_t limit) {
    return Error(what + " has " + std::to_string(length) + " bytes, and the file system allows " +
                 std::to_string(limit));
  };
  if (std::ranges::any_of(path, is_control)) {
    throw Error(print_brief(path) +
                " holds a control character, which no name in the catalogue may hold");
  }
  const std::size_t longest_name = file_system_limit(root_, _PC_NAME_MAX, NAME_MAX);
  for (std::size_t start = 0; start <= path.size();) {
    const std::size_t end = std::min(path.find('/', start), path.size());
    const std::string name = path.substr(start, end - start);
    if (!is_base_name(name)) throw refuse();
    if (name.starts_with('.')) throw reserved_name(name, "(catalog) lists what the catalogue has");
    const std::string file_name = end == path.size() ? name + ending : name;
    if (file_name.size() > longest_name) {
      throw too_long(print_brief(name) + " is too long for a name: " +
                         (file_name == name ? "it" : "with \"" + std::string(ending) + "\" it"),
                     file_name.size(), longest_name);
    }
    start = end + 1;
  }

  Path file = root_ / (path + ending);
  // The limit counts the byte that ends the text.
  const std::size_t longest_path = file_system_limit(root_, _PC_PATH_MAX, PATH_MAX) - 1;
  if (file.native().size() > longest_path) {
    throw too_long(print_brief(path) + " is too long: its file name", file.native().size(),
                   longest_path);
  }

  // A link can lead out as well.
  std::error_code error;
  const Path inside = fs::weakly_canonical(root_, error);
  const Path actual = error ? Path() : destination_of(file, error);
  if (error == std::errc::filename_too_long) {
    throw Error(print_brief(path) + " is too long once its links are followed: the file system " +
                "allows " + std::to_string(longest_path) + " bytes");
  }
  if (error) throw Error(print_brief(path) + " cannot be looked at: " + describe(error));
  if (std::mismatch(inside.begin(), inside.end(), actual.begin(), actual.end()).first !=
      inside.end())
    throw refuse();
  return file;
}

// A link that leads nowhere is most likely a shared drive that is not mounted, which a new folder
// would hide; creating one fails anyway, since the link is in the way.
std::string CatalogFiles::create() const {
  std::error_code error;
  if (fs::is_symlink(root_, error)) require_folder();
  return make_directories(root_, faults_);
}

// A catalogue on a shared drive can go while a session runs, as when the drive is unmounted or
// its folder renamed, and would otherwise look empty. What cannot be looked at is left to the
// caller, which names the path that it could not reach.
void CatalogFiles::require_folder() const {
  std::error_code error;
  const fs::file_status link = fs::symlink_status(root_, error);
  if (error && link.type() != fs::file_type::not_found) return;
  if (!fs::exists(link)) {
    throw Error("the catalogue " + root_.string() +
                " is gone: its folder was renamed or removed, or its drive unmounted; put it back "
                "where it was");
  }
  if (const std::optional<Path> target = dangling_target(root_))
    throw Error("the catalogue " + leads_nowhere(root_, *target));
  const fs::file_status status = fs::status(root_, error);
  if (error) throw Error(root_.string() + ": cannot be looked at: " + describe(error));
  if (!fs::is_directory(status))
    throw Error("the catalogue " + root_.string() + " is not a folder; put the catalogue there");
}

// Listing and loading need no write, so a catalogue that may only be read, or a group that a link
// takes to a drive that is not mounted, only goes without the sample's groups that it lacks.
std::vector<std::string> CatalogFiles::install_sample() const {
  const std::string readable = "the rest of the catalogue can still be listed and loaded";
  // Why a missing group cannot be copied in, and the remedy; nothing when it can.
  using Refusal = std::pair<std::string, std::string>;
  const auto leads_nowhere = [](const Path& folder) -> std::optional<Refusal> {
    const std::optional<Path> target = dangling_target(folder);
    if (!target) return std::nullopt;
    return Refusal{folder.string() + " is a link to " + target->string() + ", which leads nowhere",
                   "mount the drive that holds it, or remove the link"};
  };
  const auto refusal = [&](const std::string& group) -> std::optional<Refusal> {
    const std::string parent = parent_group(group);
    const Path folder = parent.empty() ? root_ : root_ / parent;
    if (std::optional<Refusal> nowhere = leads_nowhere(folder)) return nowhere;
    if (!is_folder(folder)) return Refusal{folder.string() + " is not a folder", readable};
    // The group is put together in the catalogue's own folder.
    for (const Path& written : {folder, root_}) {
      if (access(written.c_str(), W_OK | X_OK) != 0) {
        return Refusal{(written == root_ ? "the catalogue " : "") + written.string() +
                           " cannot be written: " + std::strerror(errno),
                       readable};
      }
    }
    return std::nullopt;
  };

  std::map<std::string, std::vector<SampleFile>> missing;
  std::map<Refusal, std::vector<std::string>> refused;
  // Of the missing groups, whether a link takes them out of the catalogue.
  std::map<std::string, bool> leads_out;
  std::set<std::string> looked_at;
  for (const SampleFile& file : sample_files()) {
    std::string outermost;
    std::string group = parent_group(file.path);
    for (; !group.empty() && !is_present(root_ / group); group = parent_group(group))
      outermost = group;
    // A group of the sample whose place a link takes that leads nowhere would vanish unnoticed.
    if (outermost.empty() && !group.empty() && looked_at.insert(group).second) {
      if (std::optional<Refusal> nowhere = leads_nowhere(root_ / group))
        refused[*nowhere].push_back(group);
    }
    if (outermost.empty()) continue;
    // What a link takes out of the catalogue is refused there, so the sample has no place in it.
    if (!leads_out.contains(outermost)) {
      try {
        resolve(outermost, "");
        leads_out[outermost] = false;
        if (const std::optional<Refusal> cause = refusal(outermost))
          refused[*cause].push_back(outermost);
      } catch (const Error&) {
        leads_out[outermost] = true;
      }
    }
    if (!leads_out[outermost]) missing[outermost].push_back(file);
  }
  std::vector<std::string> notes;
  for (const auto& [cause, groups] : refused) {
    notes.push_back(not_copied(cause.first, groups, cause.second));
    for (const std::string& group : groups) missing.erase(group);
  }

  // A group appears whole or not at all, since half of one would never be completed. It is put
  // together inside the catalogue, which may lie on another file system than the home. Another
  // host that starts at the same time may put the same group in place first, and keeps it. Where
  // one of the group's folders could not be flushed, the group is copied in all the same, and
  // named: the warnings of the flushes would name the folder in which it was put together.
  if (missing.empty()) return notes;
  struct Stage {
    Stage(const Path& root) : folder(create_staging_folder(root)) {}
    Stage(const Stage&) = delete;
    Stage& operator=(const Stage&) = delete;
    ~Stage() {
      std::error_code ignored;
      fs::remove_all(folder, ignored);
    }
    Path folder;
  };
  std::vector<std::string> left;
  left.reserve(missing.size());
  for (const auto& [group, files] : missing) left.push_back(group);
  try {
    const Stage stage(root_);
    for (const auto& [group, files] : missing) {
      bool unflushed = false;
      for (const SampleFile& file : files) {
        unflushed |= !make_directories((stage.folder / file.path).parent_path(), faults_).empty();
        // A new file replaces none, so it keeps no one's group: all it can warn of is the flush.
        unflushed |= !write_file(stage.folder / file.path, file.text, faults_).empty();
      }
      if (const std::optional<std::string> note =
              move_into_place(stage.folder / group, root_ / group, faults_);
          note && (unflushed || !note->empty())) {
        notes.push_back("the sample's group " + group + " is copied in to " + root_.string() +
                        ", but may not be on the disk yet: its folders could not all be flushed, "
                        "so a power cut could still undo it");
      }
      left.erase(left.begin());
    }
  } catch (const Error& error) {
    notes.push_back(not_copied(error.what(), left, readable));
  }
  return notes;
}

std::string CatalogFiles::actual_path(const std::string& path) const {
  std::error_code ignored;
  return destination_of(entry_file(path), ignored)
      .lexically_relative(fs::weakly_canonical(root_, ignored))
      .string();
}

Value CatalogFiles::read_entry(const std::string& path, int depth) const {
  return read_entry(path, [&] { return read_form(entry_file(path), depth); });
}

Value CatalogFiles::read_entry(const std::string& path, const std::function<Value()>& read) const {
  if (is_entry(path)) {
    try {
      return read();
    } catch (const ReadFailure&) {
      throw;
    } catch (const Error& error) {
      throw Error(error.what() + std::string(damaged_entry_remedy));
    }
  }
  if (is_group(path))
    throw Error(print_brief(path) + " is a group, not an entry; (catalog) lists the entries");
  throw Error("the catalogue has no entry " + print_brief(path) + "; (catalog) lists what it has");
}

std::optional<std::string> CatalogFiles::create_entry(const std::string& path,
                                                      const std::string& text) const {
  return create_file(entry_file(path), text, faults_);
}

CatalogFiles::Change::Change(const CatalogFiles& files, const std::string& path)
    : files_(files), path_(path), lock_(files.entry_file(path)), landing_(files.entry_file(path)) {
  // The folder is opened after the lock is taken, by its path again: one swapped in between would
  // be written without the lock.
  lock_.require_guarding(landing_);
}

Value CatalogFiles::Change::read() const {
  Value form = files_.read_entry(path_, [&] { return read_form(landing_); });
  files_.faults_.check("read entry");
  return form;
}

std::string CatalogFiles::Change::write(const std::string& text) const {
  return write_file(
      landing_, [&](std::ostream& out) { out << text; }, files_.faults_);
}

// Each folder is read whole and closed before the next is opened, so that a deep catalogue needs
// one descriptor at a time. A link to a folder is listed as a group and not followed, which keeps
// loops and other trees out.
std::vector<CatalogFiles::Item> CatalogFiles::list(const std::string& group) const {
  require_folder();
  const Path top = group.empty() ? root_ : resolve(group, "");
  std::vector<Item> items;
  std::vector<Path> folders{top};
  while (!folders.empty()) {
    const Path folder = std::move(folders.back());
    folders.pop_back();
    std::vector<fs::directory_entry> found;
    std::error_code error;
    for (fs::directory_iterator at(folder, error), end; !error && at != end; at.increment(error))
      found.push_back(*at);
    if (error == std::errc::no_such_file_or_directory && folder == top) return {};
    if (error) {
      const std::string cause = folder.string() + ": cannot be listed: " + describe(error);
      if (folder == top) throw Error(cause);
      const std::string path = folder.lexically_relative(root_).string();
      std::ranges::find(items, path, &Item::path)->error = cause;
    }

    for (const fs::directory_entry& file : found) {
      const Path relative = file.path().lexically_relative(root_);
      if (file.path().filename().string().starts_with('.')) continue;
      const fs::file_status status = fs::status(file.path(), error);
      if (fs::is_directory(status)) {
        items.push_back({relative.string(), true});
        if (!file.is_symlink(error)) folders.push_back(file.path());
      } else if (relative.extension() == ".entry") {
        items.push_back({Path(relative).replace_extension().string(), false});
      } else if (const std::optional<Path> target = dangling_target(file.path())) {
        // Most likely a group on a drive that is not mounted, which would vanish unnoticed.
        items.push_back({relative.string(), false, leads_nowhere(file.path(), *target)});
      } else if (error && error != std::errc::no_such_file_or_directory) {
        // A link that cannot be followed may stand for a group as well as an entry.
        items.push_back({relative.string(), false,
                         file.path().string() + ": cannot be looked at: " + describe(error)});
      }
    }
  }
  std::ranges::sort(items, {}, [](const Item& item) { return Path(item.path); });
  return items;
}

std::string parent_group(const std::string& path) {
  const std::size_t slash = path.rfind('/');
  return slash == std::string::npos ? std::string() : path.substr(0, slash);
}

std::string main_group_of(const std::string& path) { return path.substr(0, path.find('/')); }

std::string reserved_name_in(const std::string& path) {
  // "." and ".." are refused as names that lead elsewhere, not as reserved ones.
  for (const Path& name : Path(path)) {
    if (name.native().starts_with('.') && is_base_name(name.native())) return name.string();
  }
  return {};
}

Error reserved_name(const std::string& name, const std::string& remedy) {
  return Error(print_brief(name) +
               " is a reserved name: names that begin with a dot are kept for " +
               "the catalogue's own files; " + remedy);
}

}  // namespace standin
