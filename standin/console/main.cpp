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
#include "standin/console/save_file.h"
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

// Saving would write the model over the input that the session reads, which is kept for
// `--model` alone.
void check_save_is_no_input(const standin::Options& options) {
  if (const std::optional<std::string> what = standin::save_is_input(options)) {
    throw standin::Error("--save " + options.save->string() + " is " + *what +
                         " as well, which the saved model would write over; give --save another "
                         "file, or the model with --model; nothing has run");
  }
}

void check_save_is_not_the_homes(const standin::Options& options) {
  if (const std::optional<std::string> what = standin::save_is_the_homes(options)) {
    throw standin::Error("--save " + options.save->string() + " " + *what + " of the home " +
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
