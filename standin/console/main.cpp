#include <unistd.h>

#include <csignal>
#include <iostream>
#include <vector>

#include "standin/console/console.h"

int main(int argc, char** argv) {
  using namespace standin;
  std::ios::sync_with_stdio(false);
  // The model must still be saved when whoever reads the output has gone.
  std::signal(SIGPIPE, SIG_IGN);

  try {
    Options options = parse_options(std::vector<std::string_view>(argv + 1, argv + argc));
    if (options.help) {
      std::cout << usage_text << '\n' << input_text;
      return 0;
    }
    options.module = std::filesystem::read_symlink("/proc/self/exe").parent_path() / "CATALOG.so";
    const auto user = isatty(STDIN_FILENO) != 0 ? Console::User::person : Console::User::script;
    return run_program(options, std::cin, user, std::cout, std::cerr);
  } catch (const std::exception& error) {
    std::cerr << "error: " << escape_controls(error.what()) << '\n';
    return 2;
  }
}
