#include <unistd.h>

#include <algorithm>
#include <csignal>
#include <cstring>
#include <iostream>
#include <new>
#include <vector>

#include "standin/console/console.h"
#include "standin/console/signals.h"

int main(int argc, char** argv) {
  using namespace standin;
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
