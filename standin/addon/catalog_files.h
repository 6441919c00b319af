#pragma once

#include <functional>
#include <limits>
#include <string>
#include <string_view>
#include <vector>

#include "standin/host/files.h"

namespace standin {

// The catalogue on disk: a directory for each group, a file for each entry. Every catalogue path
// passes through `resolve`, which alone keeps it inside.
class CatalogFiles {
 public:
  struct Item {
    std::string path;
    bool is_group;
    // Why it could not be looked into; what it holds is missing from the list.
    std::string error;
  };

  CatalogFiles(Path root, const Faults& faults) : root_(std::move(root)), faults_(faults) {}

  const Path& root() const { return root_; }
  // Makes the catalogue's folder when it is missing. Fails where a link leads nowhere, as to a
  // drive that is not mounted. Gives a warning as `make_directories` does.
  [[nodiscard]] std::string create() const;
  // Copies in the sample's groups that are missing. Gives, for warnings, those that it could not
  // copy and why, as where the catalogue may only be read or a link leads nowhere, and those that
  // are copied in but may not be on the disk yet.
  std::vector<std::string> install_sample() const;

  // These, and all below, fail for a path that leads out of the catalogue or holds a reserved
  // name, and when the catalogue's folder is gone.
  bool is_group(const std::string& path) const { return is_folder(resolve(path, "")); }
  bool is_entry(const std::string& path) const { return is_present(entry_file(path)); }
  Path entry_file(const std::string& path) const { return resolve(path, ".entry"); }
  // Where the entry's file lies in the catalogue once all links are followed.
  std::string actual_path(const std::string& path) const;
  // Fails when there is no such entry, or its text is no form. Lists nested deeper than `depth`
  // are checked and left out.
  Value read_entry(const std::string& path, int depth = std::numeric_limits<int>::max()) const;
  // Nothing, with nothing written, when the catalogue has the entry already; otherwise a warning
  // as `write_file` gives it.
  [[nodiscard]] std::optional<std::string> create_entry(const std::string& path,
                                                        const std::string& text) const;

  // The one way to replace an entry that stands: under its lock, which other hosts that store it
  // take too, and through its folder held open, so that what is read through it is what is then
  // written over. Fails as `FileLock` does, with `LockHeld` where another host holds the lock.
  class Change {
   public:
    Change(const CatalogFiles& files, const std::string& path);

    // As `read_entry` reads it.
    Value read() const;
    // Gives a warning as `write_file` does.
    [[nodiscard]] std::string write(const std::string& text) const;

   private:
    const CatalogFiles& files_;
    std::string path_;
    FileLock lock_;
    Landing landing_;
  };

  // All that lies below the group, sorted; an empty group is the whole catalogue. Fails when the
  // group itself cannot be read; a folder below it that cannot be read is an item with an error.
  std::vector<Item> list(const std::string& group) const;

 private:
  void require_folder() const;
  Value read_entry(const std::string& path, const std::function<Value()>& read) const;
  Path resolve(const std::string& path, const char* ending) const;

  Path root_;
  const Faults& faults_;
};

// Ends what is said of an entry whose file is damaged.
inline constexpr std::string_view damaged_entry_remedy =
    "; the entry is not used until the file is mended or removed";

// "GROUP" of "GROUP/NAME"; empty for a main group.
std::string parent_group(const std::string& path);
std::string main_group_of(const std::string& path);

// The program's temporary files and folders have names that begin with a dot, and the listing
// hides them: an entry there would be gone from sight, and could be removed as a stale temporary.
// So nothing is listed, loaded or stored under such a name, and a catalogue path that holds one is
// refused. Gives the first name of the path that begins so, or nothing.
std::string reserved_name_in(const std::string& path);
// What refuses one, with the remedy.
Error reserved_name(const std::string& name, const std::string& remedy);

}  // namespace standin
