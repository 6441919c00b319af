#include "standin/host/files.h"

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

[[noreturn]] void fail(const Path& path, const char* action) {
  throw Error(path.string() + ": cannot be " + action + ": " + std::strerror(errno));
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

std::string read_file(const Path& path) {
  const File file(std::fopen(path.c_str(), "rb"));
  if (!file) fail(path, "read");
  std::string contents;
  std::array<char, 16384> buffer{};
  while (const std::size_t count = std::fread(buffer.data(), 1, buffer.size(), file.get())) {
    contents.append(buffer.data(), count);
  }
  if (std::ferror(file.get()) != 0) fail(path, "read");
  return contents;
}

Value read_form(const Path& path) {
  const std::optional<Value> form = read_only_datum(read_file(path), path.string());
  if (!form) throw Error(path.string() + ":1: the file is empty");
  return *form;
}

void write_file(const Path& path, std::string_view contents, const Faults& faults) {
  std::error_code ignored;
  // Renaming would put a plain file in the place of a device or a pipe.
  if (fs::is_other(path, ignored))
    throw Error(path.string() + ": cannot be written: not a regular file");

  // A link stays a link, and the file keeps who may read it.
  const bool exists = fs::exists(path, ignored);
  const Path target = exists ? fs::canonical(path, ignored) : path;
  const Path temporary = target.parent_path() / (".writing-" + std::to_string(getpid()));
  try {
    File file(std::fopen(temporary.c_str(), "wb"));
    if (file && exists)
      fs::permissions(temporary, fs::status(target, ignored).permissions(), ignored);
    if (!file || std::fwrite(contents.data(), 1, contents.size(), file.get()) != contents.size() ||
        std::fclose(file.release()) != 0) {
      fail(path, "written");
    }
    faults.check("write file");
    if (std::rename(temporary.c_str(), target.c_str()) != 0) fail(path, "written");
  } catch (...) {
    fs::remove(temporary, ignored);
    throw;
  }
}

void make_directories(const Path& path) {
  std::error_code error;
  fs::create_directories(path, error);
  if (error) throw Error(path.string() + ": cannot be created: " + error.message());
}

}  // namespace standin
