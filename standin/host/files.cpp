#include "standin/host/files.h"

#include <fcntl.h>
#include <grp.h>
#include <pwd.h>
#include <sys/random.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <atomic>
#include <cctype>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <istream>
#include <memory>
#include <optional>
#include <ostream>
#include <sstream>
#include <streambuf>
#include <thread>
#include <vector>

#include "standin/host/lisp.h"

namespace standin {
namespace {

namespace fs = std::filesystem;

struct CloseFile {
  void operator()(std::FILE* file) const { std::fclose(file); }
};
using File = std::unique_ptr<std::FILE, CloseFile>;

class Descriptor {
 public:
  explicit Descriptor(int descriptor) : descriptor_(descriptor) {}
  Descriptor(const Descriptor&) = delete;
  Descriptor& operator=(const Descriptor&) = delete;
  ~Descriptor() {
    if (descriptor_ >= 0) close(descriptor_);
  }
  int get() const { return descriptor_; }
  // Hands the descriptor on, to be closed by its new holder.
  int release() { return std::exchange(descriptor_, -1); }

 private:
  int descriptor_;
};

// Whether the size limit of files is set, which makes a write beyond it fail with EFBIG; the file
// system's own largest file does too, and then no limit is to be raised.
bool size_is_limited() {
  rlimit limit{};
  return getrlimit(RLIMIT_FSIZE, &limit) == 0 && limit.rlim_cur != RLIM_INFINITY;
}

[[noreturn]] void fail(const Path& path, const char* action) {
  const int cause = errno;
  const std::string text = path.string() + ": cannot be " + action + ": " + std::strerror(cause);
  if (cause != EFBIG) throw Error(text);
  // The limit holds for the process, so only a session started under a higher one gets past it.
  throw FileTooLarge(text, size_is_limited() ? "the size limit of files (ulimit -f) stopped it, "
                                               "which holds while this session runs: raise the "
                                               "limit (ulimit -f unlimited), or ask an "
                                               "administrator to, before the next session"
                                             : "");
}

// Whether the fault hook fails the system call `operation`, as the system itself may, with an I/O
// error; tests use it to fail one call.
bool faulted(const Faults& faults, std::string_view operation) {
  try {
    faults.check(operation);
    return false;
  } catch (const Error&) {
    errno = EIO;
    return true;
  }
}

[[noreturn]] void fail_to_read(const Path& path) {
  const int cause = errno;
  if (cause == ENOENT) {
    if (const std::optional<Path> target = dangling_target(path))
      throw ReadFailure(leads_nowhere(path, *target));
  }
  throw ReadFailure(path.string() + ": cannot be read: " + std::strerror(cause));
}

constexpr std::string_view writing_prefix = ".writing-";
// Long enough for a home that many hosts share, short enough for any file system.
constexpr std::chrono::seconds lock_patience{5};

}  // namespace

// Process ids repeat from host to host, and in containers even at once, so names are random.
std::string random_name(std::string_view prefix) {
  std::uint64_t value = 0;
  if (getrandom(&value, sizeof value, 0) != static_cast<ssize_t>(sizeof value)) {
    // Atomic, since hosts in one process may write at once.
    static std::atomic<std::uint64_t> count = 0;
    value =
        static_cast<std::uint64_t>(std::chrono::system_clock::now().time_since_epoch().count()) ^
        (static_cast<std::uint64_t>(getpid()) << 40) ^ ++count;
  }
  std::array<char, 17> text{};
  std::snprintf(text.data(), text.size(), "%016llx", static_cast<unsigned long long>(value));
  return std::string(prefix) + text.data();
}

namespace {

// Also the names of earlier versions, which were made of the process id and a count.
bool has_temporary_name(std::string_view name, std::string_view prefix) {
  if (!name.starts_with(prefix) || name.size() == prefix.size()) return false;
  return std::ranges::all_of(name.substr(prefix.size()), [](char c) {
    return std::isxdigit(static_cast<unsigned char>(c)) || c == '-';
  });
}

// A name that nothing else holds, so that the new file cannot land in a pipe or a stranger's file.
// It lies in `directory`, which is taken from the open `folder`, or from the working directory,
// and is made with `mode`, as far as the umask lets it.
int open_temporary(int folder, const Path& directory, Path& temporary, mode_t mode = 0666) {
  for (int attempt = 0; attempt < 100; ++attempt) {
    temporary = directory / random_name(writing_prefix);
    const int descriptor =
        openat(folder, temporary.c_str(), O_RDWR | O_CREAT | O_EXCL | O_CLOEXEC, mode);
    if (descriptor >= 0) return descriptor;
    if (errno != EEXIST) break;
  }
  const int cause = errno;
  temporary.clear();
  errno = cause;
  return -1;
}

File create_temporary(int folder, const Path& directory, Path& temporary, mode_t mode) {
  const int descriptor = open_temporary(folder, directory, temporary, mode);
  if (descriptor < 0) return nullptr;
  File file(fdopen(descriptor, "wb"));
  if (!file) close(descriptor);
  return file;
}

// A pipe would keep the program waiting for a writer, and a device can give data without end, so
// only a regular file is read. The open itself does not wait. The file is the path, or the name in
// the open `folder` that the path names.
class InputFile : public std::streambuf {
 public:
  explicit InputFile(const Path& path, int folder = AT_FDCWD, const char* name = nullptr)
      : path_(path),
        file_(openat(folder, name ? name : path.c_str(),
                     O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC)) {
    if (file_.get() < 0) fail_to_read(path);
    struct stat status {};
    if (fstat(file_.get(), &status) != 0) fail_to_read(path);
    if (S_ISDIR(status.st_mode)) throw Error(path.string() + ": cannot be read: it is a directory");
    if (!S_ISREG(status.st_mode))
      throw Error(path.string() + ": cannot be read: not a regular file");
    size_ = static_cast<std::size_t>(status.st_size);
  }

  // As the file was when it was opened.
  std::size_t size() const { return size_; }

  // Empty at the end of the file.
  std::string_view next() {
    for (;;) {
      const ssize_t count = read(file_.get(), buffer_.data(), buffer_.size());
      if (count >= 0) return {buffer_.data(), static_cast<std::size_t>(count)};
      if (errno != EINTR) fail_to_read(path_);
    }
  }

 private:
  int underflow() override {
    const std::string_view block = next();
    char* start = buffer_.data();
    setg(start, start, start + block.size());
    return block.empty() ? traits_type::eof() : traits_type::to_int_type(*start);
  }

  const Path& path_;
  const Descriptor file_;
  std::size_t size_ = 0;
  std::array<char, 16384> buffer_{};
};

// The name of a group or user, or its number where the system has none for it.
template <typename Entry, typename Id>
std::string name_of(Id id, int (*look_up)(Id, Entry*, char*, std::size_t, Entry**),
                    char* Entry::*name) {
  Entry entry{};
  Entry* found = nullptr;
  std::array<char, 4096> text{};
  return look_up(id, &entry, text.data(), text.size(), &found) == 0 && found ? found->*name
                                                                             : std::to_string(id);
}

std::string group_name(gid_t group) { return name_of(group, getgrgid_r, &group::gr_name); }
std::string user_name(uid_t user) { return name_of(user, getpwuid_r, &passwd::pw_name); }

// Warnings of one write, in the order in which they came up.
void add_note(std::string& notes, const std::string& note) {
  if (!notes.empty() && !note.empty()) notes += "; ";
  notes += note;
}

}  // namespace

std::string shell_word(std::string_view text) {
  const bool plain = !text.empty() && std::ranges::all_of(text, [](char c) {
    return std::isalnum(static_cast<unsigned char>(c)) != 0 ||
           std::string_view("/._+:@%,=-").find(c) != std::string_view::npos;
  });
  if (plain) return std::string(text);
  std::string quoted = "'";
  for (const char c : text) quoted += c == '\'' ? std::string("'\\''") : std::string(1, c);
  return quoted + "'";
}

namespace {

std::string octal(mode_t mode) {
  std::array<char, 8> text{};
  std::snprintf(text.data(), text.size(), "%o", static_cast<unsigned>(mode));
  return text.data();
}

// Hands what is written straight to the file, whose own buffer is the only one.
class OutputFile : public std::streambuf {
 public:
  explicit OutputFile(std::FILE* file) : file_(file) {}

 private:
  int overflow(int c) override {
    if (traits_type::eq_int_type(c, traits_type::eof())) return traits_type::not_eof(c);
    return std::fputc(c, file_) == EOF ? traits_type::eof() : c;
  }
  std::streamsize xsputn(const char* text, std::streamsize count) override {
    return static_cast<std::streamsize>(
        std::fwrite(text, 1, static_cast<std::size_t>(count), file_));
  }

  std::FILE* file_;
};

// Whether the system counts the user a member of the group, also as their own group; false for a
// user that it does not know.
bool is_member(uid_t user, gid_t group) {
  passwd entry{};
  passwd* found = nullptr;
  std::array<char, 4096> text{};
  if (getpwuid_r(user, &entry, text.data(), text.size(), &found) != 0 || !found) return false;
  std::vector<gid_t> groups(64);
  for (int count = static_cast<int>(groups.size());;) {
    const int listed = getgrouplist(found->pw_name, found->pw_gid, groups.data(), &count);
    if (listed >= 0)
      return std::ranges::find(groups.begin(), groups.begin() + listed, group) !=
             groups.begin() + listed;
    if (count <= static_cast<int>(groups.size())) return false;
    groups.resize(static_cast<std::size_t>(count));
  }
}

// Only an administrator can give a file back its owner: where replacing it would leave the owner
// who may write it unable to, since they are no member of the group that it then has, or the group
// may not write it, it is not replaced, and the error says what would let both write it.
void refuse_to_shut_out(const Path& path, const struct stat& replaced, mode_t mode, int made) {
  struct stat now {};
  if ((replaced.st_mode & S_IWUSR) == 0 || replaced.st_uid == 0 || fstat(made, &now) != 0) return;
  if ((mode & S_IWOTH) != 0 || ((mode & S_IWGRP) != 0 && is_member(replaced.st_uid, now.st_gid)))
    return;
  const std::string owner = user_name(replaced.st_uid);
  std::string text = path.string();
  text += ": cannot be written: it belongs to ";
  text += owner;
  text +=
      ", who could no longer change it once this user replaced it, since only an administrator "
      "can give a file back its owner: ask ";
  text += owner;
  text +=
      " or an administrator to give it a group that both are members of, which may write it "
      "(chgrp GROUP ";
  text += shell_word(path.string());
  text += "; chmod g+w ";
  text += shell_word(path.string());
  text += ")";
  throw Error(text);
}

// The whole text, on the disk, under a temporary name in `directory` of the open `folder`, where
// `path` is written. A file that replaces another is given the other's owner, group and mode, as
// far as the user may give them, since a home or group that a group of users shares must stay
// theirs. It is made with no more permission than the other has, or than `mode` where it replaces
// none, so that it is never readable by more than it is to be, even where its mode then cannot be
// given. Gives a warning where the group or the mode could not be kept.
std::string write_temporary(int folder, const Path& directory, const Path& path,
                            const Writer& write, const struct stat* replaced,
                            std::optional<mode_t> mode, const Faults& faults, Path& temporary) {
  if (replaced) mode = replaced->st_mode & 07777;
  File file = create_temporary(folder, directory, temporary, mode ? *mode & 0777 : 0666);
  if (!file) fail(path, "written");
  std::string note;
  struct stat made {};
  const int descriptor = fileno(file.get());
  if (replaced && fstat(descriptor, &made) == 0) {
    // The group's members lose only what the group may do and others may not.
    const bool group_mattered = ((replaced->st_mode >> 3) & ~replaced->st_mode & 07) != 0;
    const bool given = (made.st_uid == replaced->st_uid && made.st_gid == replaced->st_gid) ||
                       fchown(descriptor, replaced->st_uid, replaced->st_gid) == 0;
    if (!given && made.st_gid != replaced->st_gid &&
        fchown(descriptor, static_cast<uid_t>(-1), replaced->st_gid) != 0 && group_mattered) {
      const std::string group = group_name(replaced->st_gid);
      note = path.string() + " now belongs to the group " + group_name(made.st_gid) + ", not to " +
             group + ", which this user may not give it, so the members of " + group +
             " may no longer be able to change it: make this user a member of " + group +
             ", or have the file given back its group (chgrp " + shell_word(group) + " " +
             shell_word(path.string()) + ")";
    }
    // One who could not give the file back its owner owns it now, whose bits were the other
    // owner's: they must still read it back and change it again, as the group or others let them.
    if (!given && made.st_uid != replaced->st_uid) {
      *mode |= S_IRUSR | S_IWUSR;
      refuse_to_shut_out(path, *replaced, *mode, descriptor);
    }
  }
  // After the change of owner, which takes the setuid and setgid bits away, and only where the
  // umask or that change left it another mode.
  if (mode && fstat(descriptor, &made) == 0 && (made.st_mode & 07777) != *mode &&
      (faulted(faults, "change mode") || fchmod(descriptor, *mode) != 0)) {
    const int cause = errno;
    if (fstat(descriptor, &made) == 0) {
      add_note(note, path.string() + " has the mode " + octal(made.st_mode & 07777) + ", not " +
                         octal(*mode) + ", which it could not be given (" + std::strerror(cause) +
                         "), so some who are to read or change it may not be able to: have it "
                         "given that mode (chmod " +
                         octal(*mode) + " " + shell_word(path.string()) + ")");
    }
  }
  OutputFile buffer(file.get());
  std::ostream out(&buffer);
  write(out);
  // Until the rename nothing is written, so a flush that fails here is an error.
  if (!out || std::fflush(file.get()) != 0 || faulted(faults, "flush file") ||
      fsync(fileno(file.get())) != 0 || std::fclose(file.release()) != 0) {
    fail(path, "written");
  }
  return note;
}

// Makes the folder's new and renamed names last: `name` of the open folder `at`, or of the
// working directory. The cause where the flush failed, taken before the folder is closed, whose
// close may set another; 0 where it did not. A file system that cannot flush a folder, and one
// that cannot be opened for it, as one that the user may write but not read, is left as it is.
int flush_folder(int at, const char* name, const Faults& faults = {}) {
  const Descriptor directory(openat(at, name, O_RDONLY | O_DIRECTORY | O_CLOEXEC));
  if (directory.get() < 0) return 0;
  if (!faulted(faults, "flush folder") && (fsync(directory.get()) == 0 || errno == EINVAL))
    return 0;
  return errno;
}

// A file or folder is there once it has its name, whatever becomes of the flush of `folder`, the
// one that holds it, after: so a flush that fails makes a warning, never an error that would call
// it unmade. Every flush that follows a rename or a new folder goes through here; `made` says
// what became of `path`, as "written" or "made".
std::string flush_made(int at, const char* folder, const Path& path, const char* made,
                       const Faults& faults) {
  const int cause = flush_folder(at, folder, faults);
  if (cause == 0) return {};
  std::string note = path.string();
  note += " is ";
  note += made;
  note += ", but may not be on the disk yet: its folder could not be flushed (";
  note += std::strerror(cause);
  note += "), so a power cut could still undo it";
  return note;
}

std::string flush_made(const Path& path, const Faults& faults) {
  return flush_made(AT_FDCWD, folder_of(path).c_str(), path, "made", faults);
}

// Where a sticky folder refused to replace the file, which it lets only the file's owner and its
// own owner do, says so and what to do; nothing otherwise.
std::string sticky_refusal(const Path& path, const Path& folder, const struct stat& in,
                           const struct stat& file) {
  if ((in.st_mode & S_ISVTX) == 0 || file.st_uid == geteuid() || in.st_uid == geteuid()) return {};
  const std::string owner = user_name(file.st_uid);
  return folder.string() + " is a sticky folder, which lets only a file's owner replace it, and " +
         path.filename().string() + " belongs to " + owner +
         ": ask an administrator to give it to this user (chown " +
         shell_word(user_name(geteuid())) + " " + shell_word(path.string()) +
         "), or the folder's owner to take the sticky bit off (chmod -t " +
         shell_word(folder.string()) + ")";
}

// Renames unless something has the name `to`, in which case it gives false. Where the file
// system cannot refuse that in the rename itself, a file is linked, which refuses it as well, and
// a folder renamed, which refuses a folder that holds anything. Both names are in the open
// `folder`, or relative to the working directory.
bool rename_new(int folder, const char* from, const char* to, const Path& named,
                const char* action) {
  if (renameat2(folder, from, folder, to, RENAME_NOREPLACE) == 0) return true;
  if (errno == EEXIST) return false;
  if (errno == EINVAL || errno == ENOSYS || errno == ENOTSUP) {
    struct stat status {};
    if (fstatat(folder, from, &status, 0) == 0 && S_ISDIR(status.st_mode)) {
      if (renameat(folder, from, folder, to) == 0) return true;
      if (errno == EEXIST || errno == ENOTEMPTY) return false;
    } else {
      if (linkat(folder, from, folder, to, 0) == 0) {
        unlinkat(folder, from, 0);
        return true;
      }
      if (errno == EEXIST) return false;
    }
  }
  fail(named, action);
}

bool rename_new(const Path& from, const Path& to, const Path& named, const char* action) {
  return rename_new(AT_FDCWD, from.c_str(), to.c_str(), named, action);
}

// A file without any write bit was made read-only on purpose, which holds for root as well, whom
// access() lets write anything. The file is `name` in the open `folder`, or in the working
// directory.
// Any write bit: a file without one was made read-only on purpose.
constexpr fs::perms writable =
    fs::perms::owner_write | fs::perms::group_write | fs::perms::others_write;

void refuse_read_only(const Path& path, int folder, const char* name, fs::perms permissions) {
  if ((permissions & writable) == fs::perms::none) {
    throw Error(path.string() +
                ": cannot be written: it is read-only; give it a write bit (chmod u+w " +
                shell_word(path.string()) + ") to have it replaced");
  }
  if (faccessat(folder, name, W_OK, 0) != 0) fail(path, "written");
}

}  // namespace

Path destination(const Path& path) {
  Path at = path;
  std::error_code ignored;
  for (int hops = 0; hops < 40 && fs::is_symlink(at, ignored); ++hops) {
    const Path next = fs::read_symlink(at, ignored);
    at = next.is_absolute() ? next : at.parent_path() / next;
  }
  return at;
}

Path folder_of(const Path& path) { return path.has_parent_path() ? path.parent_path() : Path("."); }

Path lock_file(const Path& file) {
  const Path target = destination(file);
  return folder_of(target) / ("." + target.filename().string() + ".lock");
}

bool is_temporary_name(std::string_view name) {
  return has_temporary_name(name, writing_prefix) || has_temporary_name(name, staging_prefix);
}

bool is_present(const Path& path) {
  std::error_code error;
  return fs::symlink_status(path, error).type() != fs::file_type::not_found;
}

bool is_present(const Landing& landing) {
  struct stat status {};
  return fstatat(landing.folder(), landing.name().c_str(), &status, AT_SYMLINK_NOFOLLOW) == 0 ||
         errno != ENOENT;
}

bool is_folder(const Path& path) {
  std::error_code error;
  return fs::is_directory(path, error);
}

namespace {

std::string read_whole(InputFile&& file) {
  std::string contents;
  contents.reserve(file.size());
  for (std::string_view block = file.next(); !block.empty(); block = file.next()) contents += block;
  return contents;
}

[[noreturn]] void fail_without_form(const Path& path, const std::string& text) {
  if (text.find_first_not_of(" \t\n\r\f\v") != std::string::npos)
    throw Error(path.string() + ":1: the file holds no form, only comments and blank space");
  throw Error(path.string() + ":1: the file is empty");
}

// Streamed, so that the file's text is never held whole beside its form, unless `source_text` asks
// for it. Only a file without a form is read again, and it holds nothing but comments and blank
// space.
Value read_form(const Path& path, int folder, const char* name, int depth,
                SourceText* source_text) {
  InputFile file(path, folder, name);
  std::istream input(&file);
  const std::optional<Value> form = read_only_datum(input, path.string(), depth, source_text);
  if (!form) fail_without_form(path, read_whole(InputFile(path, folder, name)));
  return *form;
}

}  // namespace

std::string read_file(const Path& path) { return read_whole(InputFile(path)); }

std::string read_file(const Landing& landing) {
  return read_whole(InputFile(landing.path(), landing.folder(), landing.name().c_str()));
}

namespace {

bool holds_text(InputFile&& file, std::string_view text) {
  if (file.size() != text.size()) return false;
  for (std::string_view block = file.next(); !block.empty(); block = file.next()) {
    if (text.substr(0, block.size()) != block) return false;
    text.remove_prefix(block.size());
  }
  return text.empty();
}

}  // namespace

bool holds_text(const Path& path, std::string_view text) {
  return holds_text(InputFile(path), text);
}

bool holds_text(const Landing& landing, std::string_view text) {
  return holds_text(InputFile(landing.path(), landing.folder(), landing.name().c_str()), text);
}

Value form_of_text(const Path& path, const std::string& text, SourceText* source_text) {
  std::istringstream input(text);
  const std::optional<Value> form =
      read_only_datum(input, path.string(), Reader::whole, source_text);
  if (!form) fail_without_form(path, text);
  return *form;
}

Value read_form(const Path& path, int depth, SourceText* source_text) {
  return read_form(path, AT_FDCWD, nullptr, depth, source_text);
}

Value read_form(const Landing& landing, int depth, SourceText* source_text) {
  return read_form(landing.path(), landing.folder(), landing.name().c_str(), depth, source_text);
}

std::string write_file(const Path& path, std::string_view contents, const Faults& faults) {
  return write_file(
      path, [&](std::ostream& out) { out << contents; }, faults);
}

std::string write_file(const Path& path, const Writer& write, const Faults& faults) {
  return write_file(Landing(path), write, faults);
}

// A link stays a link, since the folder and the name are those where it leads. The temporary lies
// beside the file itself, since a rename cannot cross file systems.
Landing::Landing(const Path& path, Name name)
    : path_(path), target_(name == Name::followed ? destination(path) : path) {
  name_ = target_.filename().string();
  // Searching the folder is all that a write in it needs, not reading it.
  folder_ = open(folder_of(target_).c_str(), O_PATH | O_DIRECTORY | O_CLOEXEC);
  if (folder_ < 0) fail(target_, "written");
}

Landing::~Landing() { close(folder_); }

std::string write_file(const Landing& landing, const Writer& write, const Faults& faults) {
  const Path& path = landing.path();
  const int folder = landing.folder();
  const char* name = landing.name().c_str();
  // The one look at the file that is replaced, for its kind, whether it may be written, and the
  // owner, group and mode that the new one gets.
  struct stat replaced {};
  const bool replaces = fstatat(folder, name, &replaced, AT_SYMLINK_NOFOLLOW) == 0;
  // Renaming would put a plain file in the place of a device, a pipe or a directory.
  if (replaces && S_ISDIR(replaced.st_mode))
    throw Error(path.string() + ": cannot be written: it is a directory");
  if (replaces && !S_ISREG(replaced.st_mode))
    throw Error(path.string() + ": cannot be written: not a regular file");
  if (replaces)
    refuse_read_only(path, folder, name, static_cast<fs::perms>(replaced.st_mode & 07777));

  Path temporary;
  try {
    std::string note =
        write_temporary(folder, Path(), landing.target(), write, replaces ? &replaced : nullptr,
                        std::nullopt, faults, temporary);
    faults.check("write file");
    if (renameat(folder, temporary.c_str(), folder, name) != 0) {
      const int cause = errno;
      struct stat in {};
      if (cause == EPERM && replaces && fstat(folder, &in) == 0) {
        if (const std::string sticky =
                sticky_refusal(landing.target(), folder_of(landing.target()), in, replaced);
            !sticky.empty())
          throw Error(path.string() + ": cannot be written: " + sticky);
      }
      errno = cause;
      fail(path, "written");
    }
    temporary.clear();
    add_note(note, flush_made(folder, ".", path, "written", faults));
    return note;
  } catch (...) {
    if (!temporary.empty()) unlinkat(folder, temporary.c_str(), 0);
    throw;
  }
}

std::optional<std::string> create_file(const Path& path, std::string_view contents,
                                       const Faults& faults) {
  return create_file(Landing(path, Landing::Name::as_it_is), contents, faults);
}

std::optional<std::string> create_file(const Landing& landing, std::string_view contents,
                                       const Faults& faults, std::optional<mode_t> mode) {
  const Path& path = landing.path();
  const int folder = landing.folder();
  Path temporary;
  try {
    std::string note = write_temporary(
        folder, Path(), landing.target(), [&](std::ostream& out) { out << contents; }, nullptr,
        mode, faults, temporary);
    faults.check("write file");
    if (!rename_new(folder, temporary.c_str(), landing.name().c_str(), path, "written")) {
      unlinkat(folder, temporary.c_str(), 0);
      return std::nullopt;
    }
    temporary.clear();
    add_note(note, flush_made(folder, ".", path, "written", faults));
    return note;
  } catch (...) {
    if (!temporary.empty()) unlinkat(folder, temporary.c_str(), 0);
    throw;
  }
}

std::string make_directories(const Path& path, const Faults& faults) {
  std::vector<Path> missing;
  for (Path at = path; !at.empty() && !is_present(at) && at != at.parent_path();
       at = at.parent_path()) {
    missing.push_back(at);
  }
  std::error_code error;
  fs::create_directories(path, error);
  if (error) throw Error(path.string() + ": cannot be created: " + error.message());
  // Outermost first, as they were made. The first that may not be on the disk would take those
  // in it along, so it alone is named.
  std::string note;
  for (auto made = missing.rbegin(); made != missing.rend(); ++made) {
    std::string unflushed = flush_made(*made, faults);
    if (note.empty()) note = std::move(unflushed);
  }
  return note;
}

std::optional<std::string> make_directory(const Path& path, const Faults& faults) {
  const Path named = path.has_filename() ? path : path.parent_path();
  if (mkdir(named.c_str(), 0777) == 0) return flush_made(named, faults);
  if (errno == EEXIST && is_folder(named)) return std::nullopt;
  if (errno == EEXIST) throw Error(path.string() + ": cannot be created: it is not a folder");
  fail(path, "created");
}

Path create_staging_folder(const Path& directory) {
  for (int attempt = 0; attempt < 100; ++attempt) {
    Path folder = directory / random_name(staging_prefix);
    if (mkdir(folder.c_str(), 0777) == 0) return folder;
    if (errno != EEXIST) fail(folder, "created");
  }
  fail(directory, "written");
}

std::optional<std::string> move_into_place(const Path& from, const Path& to, const Faults& faults) {
  if (!rename_new(from, to, to, "created")) return std::nullopt;
  return flush_made(to, faults);
}

void remove_stale_temporaries(const Path& folder, bool below) {
  constexpr std::time_t day = std::time_t{24} * 60 * 60;
  const std::time_t long_ago = std::time(nullptr) - day;
  std::vector<Path> stale;
  std::error_code error;
  for (fs::recursive_directory_iterator
           at(folder, fs::directory_options::skip_permission_denied, error),
       end;
       !error && at != end; at.increment(error)) {
    if (!below) at.disable_recursion_pending();
    const std::string name = at->path().filename().string();
    const bool is_file = has_temporary_name(name, writing_prefix);
    if (!is_file && !has_temporary_name(name, staging_prefix)) continue;
    // A staging folder goes as a whole.
    at.disable_recursion_pending();
    struct stat status {};
    if (lstat(at->path().c_str(), &status) == 0 && status.st_mtime < long_ago &&
        (is_file ? S_ISREG(status.st_mode) : S_ISDIR(status.st_mode))) {
      stale.push_back(at->path());
    }
  }
  std::error_code ignored;
  for (const Path& path : stale) fs::remove_all(path, ignored);
}

std::optional<Path> dangling_target(const Path& path) {
  std::error_code error;
  if (!fs::is_symlink(path, error) || fs::status(path, error).type() != fs::file_type::not_found)
    return std::nullopt;
  Path target = fs::read_symlink(path, error);
  if (error) return std::nullopt;
  return target;
}

std::string leads_nowhere(const Path& link, const Path& target) {
  return link.string() + " is a link to " + target.string() +
         ", which leads nowhere: mount the drive that holds it, or mend or remove the link";
}

std::string home_not_writable(const Path& folder, int cause, const std::string& permission) {
  if (cause == EROFS) {
    return "; " + folder.string() +
           " lies on a read-only file system: give --home a folder that may be written";
  }
  if (cause != EACCES && cause != EPERM) return {};
  return "; this user may not write in " + folder.string() +
         ": ask its owner or an administrator for " + permission +
         ", or give --home a folder of your own";
}

std::string let_read(const Path& file) {
  struct stat status {};
  if (access(file.c_str(), R_OK) == 0 || errno != EACCES || stat(file.c_str(), &status) != 0)
    return {};
  const auto in_group = [&] {
    std::vector<gid_t> groups(static_cast<std::size_t>(std::max(getgroups(0, nullptr), 0)));
    groups.resize(static_cast<std::size_t>(
        std::max(getgroups(static_cast<int>(groups.size()), groups.data()), 0)));
    return status.st_gid == getegid() || std::ranges::find(groups, status.st_gid) != groups.end();
  };
  const bool owner = status.st_uid == geteuid();
  const mode_t bit = owner ? S_IRUSR : in_group() ? S_IRGRP : S_IROTH;
  if ((status.st_mode & bit) != 0) return {};
  const std::string chmod = std::string("chmod ") +
                            (owner            ? "u"
                             : bit == S_IRGRP ? "g"
                                              : "o") +
                            "+r " + shell_word(file.string());
  if (owner) return "give it a read bit (" + chmod + ")";
  return "ask its owner, " + user_name(status.st_uid) +
         ", or an administrator to let this user read it (" + chmod + ")";
}

namespace {

// What the umask leaves of a new file's permissions. It is read, not set and set back, since the
// other hosts of the process may make files meanwhile; where it cannot be read, the owner's alone.
mode_t new_file_mode() {
  const File status(std::fopen("/proc/self/status", "re"));
  std::array<char, 256> line{};
  unsigned mask = 0;
  while (status && std::fgets(line.data(), line.size(), status.get())) {
    if (std::sscanf(line.data(), "Umask: %o", &mask) == 1) return 0666 & ~static_cast<mode_t>(mask);
  }
  return S_IRUSR | S_IWUSR;
}

// A lock's mode, for a lock of a given owner and group beside the file.
struct LockMode {
  mode_t mode = 0;
  // Who may write the file but could not open such a lock; empty where every writer can.
  std::string shut_out;
};

// Reading and writing for each class of the lock's users that may write the file, and nothing for
// a class that may only read it: a read lock needs no more than reading, so a reader who could open
// the lock could hold off every writer. The lock's owner made it, or is the file's owner, who may
// give themselves a write bit anyway. A member of another group than the file's is one of the
// file's others, as far as the file tells. Where the lock is another's, the file's owner reaches it
// through the class that they fall in there, which must be open; where it has another group than
// the file's, that group's members reach it only as others. Root opens any file, and needs none.
LockMode lock_mode(const struct stat& file, uid_t owner, gid_t group) {
  constexpr mode_t by_owner = S_IRUSR | S_IWUSR;
  constexpr mode_t by_group = S_IRGRP | S_IWGRP;
  constexpr mode_t by_others = S_IROTH | S_IWOTH;
  const bool owner_writes = (file.st_mode & S_IWUSR) != 0;
  const bool group_writes = (file.st_mode & S_IWGRP) != 0;
  const bool others_write = (file.st_mode & S_IWOTH) != 0;
  LockMode lock{by_owner, {}};
  if (group == file.st_gid ? group_writes : others_write) lock.mode |= by_group;
  if (others_write) lock.mode |= by_others;
  if (owner_writes && file.st_uid != 0 && file.st_uid != owner &&
      (lock.mode & (is_member(file.st_uid, group) ? by_group : by_others)) == 0) {
    lock.shut_out = "its owner " + user_name(file.st_uid);
  } else if (group_writes && group != file.st_gid && !others_write) {
    lock.shut_out = "the members of its group " + group_name(file.st_gid);
  }
  return lock;
}

// The commands that make the lock as it has to be, which only an administrator can run where the
// lock is to be another user's.
std::string lock_commands(const Path& lock, const struct stat& file) {
  const std::string at = shell_word(lock.string());
  return "touch " + at + "; chown " +
         shell_word(user_name(file.st_uid) + ":" + group_name(file.st_gid)) + " " + at +
         "; chmod " + octal(lock_mode(file, file.st_uid, file.st_gid).mode) + " " + at;
}

// Whoever may write the file may take its lock, also in a home that a group of users shares: the
// lock gets the file's group, and its owner where the user may give it, and the mode that
// `lock_mode` gives. It is made under another name, for its maker alone, and put in place once it
// has them, so that nobody opens it before. Where no lock that this user can make lets every writer
// of the file open it and no reader, or its mode cannot be given, none is made, and the error says
// so. A file that is yet to be written will have this user, their group and what the umask leaves.
// Fails with EEXIST where another host put its own in place first.
int make_lock(const Path& lock, const Path& target, const Path& file) {
  Path temporary;
  Descriptor made(open_temporary(AT_FDCWD, folder_of(lock), temporary, S_IRUSR | S_IWUSR));
  if (made.get() < 0) return -1;
  bool placed = false;
  // Whatever fails, the memory too, leaves no temporary lock in the home.
  try {
    struct stat given {};
    if (fstat(made.get(), &given) != 0) fail(lock, "made");
    struct stat locked {};
    int ungrouped = 0;
    if (lstat(target.c_str(), &locked) == 0) {
      if (fchown(made.get(), static_cast<uid_t>(-1), locked.st_gid) != 0) ungrouped = errno;
      // Only root may give it, and then it needs no other class.
      if (geteuid() == 0) {
        [[maybe_unused]] const int owned =
            fchown(made.get(), locked.st_uid, static_cast<gid_t>(-1));
      }
      if (fstat(made.get(), &given) != 0) fail(lock, "made");
    } else {
      locked.st_uid = given.st_uid;
      locked.st_gid = given.st_gid;
      locked.st_mode = S_IFREG | new_file_mode();
    }
    const LockMode mode = lock_mode(locked, given.st_uid, given.st_gid);
    const std::string refused = file.string() + ": cannot be locked for a change: ";
    const std::string remedy = "nothing is changed; ask an administrator to make its lock (" +
                               lock_commands(lock, locked) + ")";
    if (!mode.shut_out.empty()) {
      std::string text = refused + mode.shut_out +
                         " may write it, but could not open a lock that " +
                         "this user makes, which would belong to " + user_name(given.st_uid) +
                         " and the group " + group_name(given.st_gid);
      if (ungrouped != 0) {
        text += ", since this user may not give it the group " + group_name(locked.st_gid) + " (" +
                std::strerror(ungrouped) + ")";
      }
      text += ", unless those who may only read the file could open it too: " + remedy;
      if (locked.st_uid != 0 && !is_member(locked.st_uid, locked.st_gid)) {
        text += ", or to make " + user_name(locked.st_uid) + " a member of the group " +
                group_name(locked.st_gid);
      }
      throw Error(text);
    }
    if ((given.st_mode & 07777) != mode.mode && fchmod(made.get(), mode.mode) != 0) {
      const int cause = errno;
      throw Error(refused + "its lock " + lock.string() + " could not be given the mode " +
                  octal(mode.mode) + ", which lets whoever may write the file open it and " +
                  "nobody else (" + std::strerror(cause) + "): " + remedy + ", or do it again");
    }
    placed = rename_new(temporary, lock, file, "locked for a change");
  } catch (...) {
    unlink(temporary.c_str());
    throw;
  }
  if (placed) return made.release();
  unlink(temporary.c_str());
  close(made.release());
  errno = EEXIST;
  return -1;
}

// Whether a write would replace the file, as `write_file` decides it: one without any write bit is
// read-only, also for root.
bool may_write(const Path& target, fs::perms permissions) {
  return (permissions & writable) != fs::perms::none && access(target.c_str(), W_OK) == 0;
}

}  // namespace

bool FileLock::guards(const Landing& landing) const {
  if (descriptor_ < 0) return true;
  const std::string name = "." + landing.name() + ".lock";
  struct stat held {};
  struct stat there {};
  return fstat(descriptor_, &held) == 0 &&
         fstatat(landing.folder(), name.c_str(), &there, AT_SYMLINK_NOFOLLOW) == 0 &&
         held.st_dev == there.st_dev && held.st_ino == there.st_ino;
}

void FileLock::require_guarding(const Landing& landing) const {
  if (!guards(landing)) {
    throw Error(landing.path().string() +
                ": cannot be changed now: its folder was moved or replaced while it was locked, "
                "so nothing is changed: do it again");
  }
}

FileLock::FileLock(const Path& file, Wait wait) {
  const Path target = destination(file);
  // Nothing is written to what is no regular file, nor to a file that this user may not write, so
  // these need no lock, and get no lock file beside them: one made by a user who may not write the
  // file would be theirs, and its writers could not open it. What would be written is refused
  // where it is written, and that names the file. Where the folder may not be written either, the
  // lock's own error says so, and what to do.
  std::error_code ignored;
  const fs::file_status status = fs::symlink_status(target, ignored);
  if (fs::exists(status) && !fs::is_regular_file(status)) return;
  if (fs::exists(status) && !may_write(target, status.permissions()) &&
      access(folder_of(target).c_str(), W_OK | X_OK) == 0) {
    return;
  }

  const Path lock = lock_file(file);
  // A link at the lock's name is not followed: what it leads to guards nothing that lies here.
  descriptor_ = open(lock.c_str(), O_RDWR | O_CLOEXEC | O_NOFOLLOW);
  if (descriptor_ < 0 && errno == ENOENT) {
    descriptor_ = make_lock(lock, target, file);
    if (descriptor_ < 0 && errno == EEXIST)
      descriptor_ = open(lock.c_str(), O_RDWR | O_CLOEXEC | O_NOFOLLOW);
  }
  struct stat locked {};
  if (descriptor_ < 0) {
    const int cause = errno;
    std::string remedy;
    if (cause == ELOOP) {
      throw Error(file.string() + ": cannot be locked for a change: its lock " + lock.string() +
                  " is a symbolic link, which is not followed, since a lock must lie beside its "
                  "file: whoever may write " +
                  folder_of(lock).string() + " can remove the link, and then do it again");
    }
    if ((cause == EACCES || cause == EPERM) && is_present(lock) &&
        lstat(target.c_str(), &locked) == 0 && access(target.c_str(), W_OK) == 0) {
      const std::string mode = octal(lock_mode(locked, locked.st_uid, locked.st_gid).mode);
      // One who may write the file as its owner needs the lock to be theirs as well, which only
      // an administrator can give.
      struct stat lock_status {};
      const bool as_owner = locked.st_uid == geteuid() && lstat(lock.c_str(), &lock_status) == 0 &&
                            lock_status.st_uid != locked.st_uid;
      remedy =
          "; whoever may write the file must be able to open its lock: " +
          std::string(as_owner ? "an administrator can give it the file's owner, group"
                               : "its owner or an administrator can give it the file's "
                                 "group") +
          " and permissions (" +
          (as_owner
               ? "chown " + shell_word(user_name(locked.st_uid) + ":" + group_name(locked.st_gid))
               : "chgrp " + shell_word(group_name(locked.st_gid))) +
          " " + shell_word(lock.string()) + "; chmod " + mode + " " + shell_word(lock.string()) +
          ")";
    } else {
      remedy = home_not_writable(folder_of(lock), cause, "write permission to it and its files");
    }
    throw Error(file.string() + ": cannot be locked for a change: " + lock.string() + ": " +
                std::strerror(cause) + remedy);
  }
  const auto deadline = std::chrono::steady_clock::now() + lock_patience;
  for (;;) {
    // A lock of the open file, not of the process: two hosts in one process exclude each other
    // too, and one of them closing the lock file ends no lock of the other's.
    struct flock whole {};
    whole.l_type = F_WRLCK;
    whole.l_whence = SEEK_SET;
    if (fcntl(descriptor_, F_OFD_SETLK, &whole) == 0) return;
    const int cause = errno;
    const bool held = cause == EACCES || cause == EAGAIN || cause == EINTR;
    if (!held || wait == Wait::not_at_all || std::chrono::steady_clock::now() > deadline) {
      close(descriptor_);
      if (!held) {
        throw Error(file.string() + ": cannot be locked for a change: " + lock.string() + ": " +
                    std::strerror(cause));
      }
      throw LockHeld(
          file.string() + ": cannot be changed now: another host or process " +
              (wait == Wait::patiently ? "has held its lock " + lock.string() + " for " +
                                             std::to_string(lock_patience.count()) + " seconds"
                                       : "holds its lock " + lock.string()),
          "try again once that one is done");
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
}

FileLock::~FileLock() {
  // Closing the file ends the lock.
  if (descriptor_ >= 0) close(descriptor_);
}

// A file whose mode lets nobody write it counts as read-only, also for root, whom access() lets
// write anything.
void check_writable(const Path& path) {
  const Path target = destination(path);
  const Path folder = target.has_parent_path() ? target.parent_path() : Path(".");
  const auto refuse = [&](const std::string& cause) {
    throw Error(path.string() + ": cannot be written: " + cause);
  };
  if (!is_folder(folder))
    refuse(folder.string() + (is_present(folder) ? " is not a folder" : " does not exist"));
  if (access(folder.c_str(), W_OK | X_OK) != 0)
    refuse(folder.string() + ": " + std::strerror(errno));
  std::error_code ignored;
  const fs::file_status status = fs::symlink_status(target, ignored);
  if (!fs::exists(status)) return;
  if (fs::is_directory(status)) refuse("it is a directory");
  if (!fs::is_regular_file(status)) refuse("not a regular file");
  refuse_read_only(path, AT_FDCWD, target.c_str(), status.permissions());
  // Root may replace any file in a sticky folder.
  struct stat in {};
  struct stat file {};
  if (geteuid() != 0 && stat(folder.c_str(), &in) == 0 && lstat(target.c_str(), &file) == 0) {
    if (const std::string sticky = sticky_refusal(target, folder, in, file); !sticky.empty())
      refuse(sticky);
  }
}

}  // namespace standin
