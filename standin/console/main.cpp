#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <csignal>
#include <cstring>
#include <filesystem>
#include <iostream>
#include <new>
#include <optional>
#include <set>
#include <vector>

#include "standin/console/console.h"
#include "standin/console/signals.h"
#include "standin/host/host.h"

namespace {

// A closed one of the three would be taken by the next file or pipe that is opened, which the
// program would then read as its input or write its output into. /dev/null takes its place, opened
// so that each use fails as it would on the closed one.
void hold_closed_standard_descriptors() {
  for (const int descriptor : {STDIN_FILENO, STDOUT_FILENO, STDERR_FILENO}) {
    if (fcntl(descriptor, F_GETFD) != -1 || errno != EBADF) continue;
    const int held = open("/dev/null", descriptor == STDIN_FILENO ? O_WRONLY : O_RDONLY);
    if (held >= 0 && held != descriptor) {
      dup2(held, descriptor);
      close(held);
    }
  }
}

// Read where no SCRIPT is given; a stream that can never give input is no empty session.
void check_standard_input() {
  const char* remedy = "; give the input in a file or a pipe, or name a SCRIPT";
  struct stat status {};
  if (fstat(STDIN_FILENO, &status) == 0 && S_ISDIR(status.st_mode))
    throw standin::Error(std::string("the standard input is a folder, which cannot be read") +
                         remedy);
  const int flags = fcntl(STDIN_FILENO, F_GETFL);
  if (flags != -1 && (flags & O_ACCMODE) == O_WRONLY)
    throw standin::Error(std::string("the standard input is closed, or open only for writing") +
                         remedy);
}

// A file by its device and inode, so that a link, a hard link or `..` leads to the same one.
struct Identity {
  dev_t device = 0;
  ino_t inode = 0;
  auto operator<=>(const Identity&) const = default;
};

Identity identity_of(const struct stat& status) { return Identity{status.st_dev, status.st_ino}; }

std::optional<Identity> identity_of(const standin::Path& path) {
  struct stat status {};
  if (stat(path.c_str(), &status) != 0) return std::nullopt;
  return identity_of(status);
}

// Saving would write the model over the input that the session reads, which is kept for
// `--model` alone.
void check_save_is_no_input(const standin::Options& options) {
  if (!options.save) return;
  const std::optional<Identity> saved = identity_of(*options.save);
  if (!saved) return;
  const char* what = nullptr;
  if (options.script) {
    if (identity_of(*options.script) == saved) what = "the SCRIPT";
  } else if (struct stat input{}; fstat(STDIN_FILENO, &input) == 0 && identity_of(input) == saved) {
    what = "the standard input";
  }
  if (options.settings && identity_of(*options.settings) == saved) what = "the --settings file";
  if (what) {
    throw standin::Error("--save " + options.save->string() + " is " + what +
                         " as well, which the saved model would write over; give --save another "
                         "file, or the model with --model; nothing has run");
  }
}

// Where a write to the path lands, also of a file that is yet to be made: its folder and its name.
struct Landing {
  std::optional<Identity> folder;
  std::string name;
  std::optional<Identity> file;
  bool lands_as(const Landing& other) const {
    return (folder && folder == other.folder && name == other.name) || (file && file == other.file);
  }
};

Landing landing_of(const standin::Path& path) {
  const standin::Path target = standin::destination(path);
  return {identity_of(standin::folder_of(target)), target.filename().string(), identity_of(target)};
}

// The catalogue's folders, through the links of its groups, and its files where they are asked for.
void walk_catalogue(const standin::Path& root, std::set<Identity>& folders,
                    std::set<Identity>* files) {
  namespace fs = std::filesystem;
  std::vector<standin::Path> pending{root};
  while (!pending.empty()) {
    const standin::Path folder = std::move(pending.back());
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

// The home's files are read by every later session, which would find the model in their place and
// call them damaged: the store, the favourites, their lock files and the temporaries of their
// writes, and anything in the catalogue, where the model would stand as a damaged entry or as a
// stray file among the groups. Also one that is yet to be made, where the program would make it.
void check_save_is_not_the_homes(const standin::Options& options) {
  using standin::Path;
  if (!options.save) return;
  const Landing saved = landing_of(*options.save);
  // A folder that is missing is refused later.
  if (!saved.folder) return;

  const Path store = options.home / standin::in_home::store;
  const Path favorites = options.home / standin::in_home::favorites;
  const std::pair<Path, const char*> own[] = {
      {store, "is the persistent store"},
      {favorites, "is the favourites file"},
      {standin::lock_file(store), "is the lock file of the persistent store"},
      {standin::lock_file(favorites), "is the lock file of the favourites"},
      {options.home / standin::in_home::catalog, "is the catalogue"},
  };
  const char* what = nullptr;
  for (const auto& [path, named] : own) {
    if (saved.lands_as(landing_of(path))) what = named;
  }
  if (!what && saved.folder == identity_of(options.home) && standin::is_temporary_name(saved.name))
    what = "is a temporary file";
  if (!what) {
    // Its files are looked at only for a file that has another name as well.
    struct stat status {};
    const bool linked = saved.file &&
                        stat(standin::destination(*options.save).c_str(), &status) == 0 &&
                        status.st_nlink > 1;
    std::set<Identity> folders;
    std::set<Identity> files;
    walk_catalogue(options.home / standin::in_home::catalog, folders, linked ? &files : nullptr);
    if (folders.contains(*saved.folder) || (linked && files.contains(*saved.file)))
      what = "lies in the catalogue";
  }
  if (what) {
    throw standin::Error("--save " + options.save->string() + " " + what + " of the home " +
                         options.home.string() +
                         ", which the program keeps for itself; give --save a file of your own; "
                         "nothing has run");
  }
}

}  // namespace

int main(int argc, char** argv) {
  using namespace standin;
  hold_closed_standard_descriptors();
  std::ios::sync_with_stdio(false);
  // The model must still be saved when whoever reads the output has gone.
  std::signal(SIGPIPE, SIG_IGN);
  catch_signals();
  InputBuffer input_buffer(STDIN_FILENO);
  std::istream input(&input_buffer);
  OutputBuffer output_buffer(STDOUT_FILENO);
  std::cout.rdbuf(&output_buffer);
  input.tie(&std::cout);

  int status = 2;
  try {
    Options options = parse_options(std::vector<std::string_view>(argv + 1, argv + argc));
    if (options.help) {
      std::cout << usage_text << '\n' << input_text;
      status = 0;
    } else {
      if (!options.script) check_standard_input();
      check_save_is_no_input(options);
      check_save_is_not_the_homes(options);
      options.module = std::filesystem::read_symlink("/proc/self/exe").parent_path() / "CATALOG.so";
      const auto user = isatty(STDIN_FILENO) != 0 ? Console::User::person : Console::User::script;
      status = run_program(options, input, user, std::cout, std::cerr);
    }
  } catch (const std::bad_alloc&) {
    std::cerr << "error: the memory ran out while starting; nothing is saved\n";
  } catch (const std::exception& error) {
    std::cerr << "error: " << escape_controls(error.what()) << '\n';
  }
  // Output that never arrived is lost work as well.
  std::cout.flush();
  if (const int failure = output_buffer.failure()) {
    std::cerr << "error: the standard output could not be written: " << std::strerror(failure)
              << "; what was printed from there on is lost\n";
    status = std::max(status, 1);
  }
  std::cout.rdbuf(nullptr);
  return status;
}
