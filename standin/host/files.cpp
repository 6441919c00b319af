#include "standin/host/files.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <array>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <memory>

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

 private:
  int descriptor_;
};

[[noreturn]] void fail(const Path& path, const char* action) {
  throw Error(path.string() + ": cannot be " + action + ": " + std::strerror(errno));
}

// Where a write lands: links are followed, also one whose file is yet to be made.
Path destination(const Path& path) {
  Path at = path;
  std::error_code ignored;
  for (int hops = 0; hops < 40 && fs::is_symlink(at, ignored); ++hops) {
    const Path next = fs::read_symlink(at, ignored);
    at = next.is_absolute() ? next : at.parent_path() / next;
  }
  return at;
}

// A name that nothing else holds, so that the new file cannot land in a pipe or a stranger's file.
File create_temporary(const Path& directory, Path& temporary) {
  for (int attempt = 0; attempt < 100; ++attempt) {
    temporary =
        directory / (".writing-" + std::to_string(getpid()) + "-" + std::to_string(attempt));
    const int descriptor = open(temporary.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
    if (descriptor >= 0) {
      File file(fdopen(descriptor, "wb"));
      if (!file) close(descriptor);
      return file;
    }
    if (errno != EEXIST) break;
  }
  temporary.clear();
  return nullptr;
}

}  // namespace

bool is_present(const Path& path) {
  std::error_code error;
  return fs::symlink_status(path, error).type() != fs::file_type::not_found;
}

bool is_folder(const Path& path) {
  std::error_code error;
  return fs::is_directory(path, error);
}

// A pipe would keep the program waiting for a writer, and a device can give data without end, so
// only a regular file is read. The open itself does not wait.
std::string read_file(const Path& path) {
  const Descriptor file(open(path.c_str(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC));
  if (file.get() < 0) fail(path, "read");
  struct stat status {};
  if (fstat(file.get(), &status) != 0) fail(path, "read");
  if (S_ISDIR(status.st_mode)) throw Error(path.string() + ": cannot be read: it is a directory");
  if (!S_ISREG(status.st_mode)) throw Error(path.string() + ": cannot be read: not a regular file");

  std::string contents;
  std::array<char, 16384> buffer{};
  for (;;) {
    const ssize_t count = read(file.get(), buffer.data(), buffer.size());
    if (count == 0) return contents;
    if (count > 0) {
      contents.append(buffer.data(), static_cast<std::size_t>(count));
    } else if (errno != EINTR) {
      fail(path, "read");
    }
  }
}

Value read_form(const Path& path) {
  const std::optional<Value> form = read_only_datum(read_file(path), path.string());
  if (!form) throw Error(path.string() + ":1: the file is empty");
  return *form;
}

void write_file(const Path& path, std::string_view contents, const Faults& faults) {
  // A link stays a link, and the file keeps who may read it. The temporary lies beside the file
  // itself, since a rename cannot cross file systems.
  const Path target = destination(path);
  std::error_code ignored;
  const fs::file_status status = fs::symlink_status(target, ignored);
  // Renaming would put a plain file in the place of a device, a pipe or a directory.
  if (fs::is_directory(status))
    throw Error(path.string() + ": cannot be written: it is a directory");
  if (fs::is_other(status) || fs::is_symlink(status))
    throw Error(path.string() + ": cannot be written: not a regular file");

  Path temporary;
  try {
    File file = create_temporary(target.parent_path(), temporary);
    if (file && fs::exists(status)) fs::permissions(temporary, status.permissions(), ignored);
    if (!file || std::fwrite(contents.data(), 1, contents.size(), file.get()) != contents.size() ||
        std::fclose(file.release()) != 0) {
      fail(path, "written");
    }
    faults.check("write file");
    if (std::rename(temporary.c_str(), target.c_str()) != 0) fail(path, "written");
  } catch (...) {
    if (!temporary.empty()) fs::remove(temporary, ignored);
    throw;
  }
}

void make_directories(const Path& path) {
  std::error_code error;
  fs::create_directories(path, error);
  if (error) throw Error(path.string() + ": cannot be created: " + error.message());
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
  constexpr fs::perms writable =
      fs::perms::owner_write | fs::perms::group_write | fs::perms::others_write;
  if ((status.permissions() & writable) == fs::perms::none || access(target.c_str(), W_OK) != 0)
    refuse("it is read-only");
}

}  // namespace standin
