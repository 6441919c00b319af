/*
 * Turns the command line into an Options value and holds the two texts that --help prints.
 * parse_options walks the arguments once, and only when no --home was given does it ask the
 * environment for a home. Bad usage, or an environment that names no home, ends in an Error, which
 * main prints before it exits with 2.
 */
#include "standin/console/options.h"

#include <cstdlib>

namespace standin {
namespace {

Path default_home() {
  const char* state = std::getenv("XDG_STATE_HOME");
  // A relative or empty XDG_STATE_HOME is passed over: with "state" there and HOME=/home/u, the
  // home is /home/u/.local/state/catalog-host.
  if (state && Path(state).is_absolute()) return Path(state) / "catalog-host";
  const char* user = std::getenv("HOME");
  // An empty HOME would give a relative path, and so a home that depends on the current folder.
  if (!user || *user == '\0')
    throw Error("neither XDG_STATE_HOME nor HOME is set; give --home DIR");
  return Path(user) / ".local/state/catalog-host";
}

}  // namespace

const char* const usage_text =
    R"(usage: catalog-host [--home DIR] [--model FILE] [--save FILE] [--settings FILE] [SCRIPT]

Loads the CATALOG.so beside it, activates it, and reads input from SCRIPT or standard input.

  --home DIR       persistent store, favourites and catalogue
                   (default: catalog-host in the XDG state directory)
  --model FILE     the model to start from (default: an empty one)
  --save FILE      where the model is written when the input ends
  --settings FILE  a property list of what the host and the other modules would set

The exit status is 0; 1 when an error was shown; 2 when the program could not start.
)";

const char* const input_text = R"(Input:
  kx-catalog-laden-dialog :neu :on       starts a command; (menu) lists them all
  :abst   12.5   "firma"   (10 20 0)     a row's keyword, a number, a string, a point
  (choose "firma/bolt")                  a choice in the browser; (choose) closes it
  (pick "/rig/plate:h1.top" ...)         a selection; also takes :at (x y z) and :more t
  (direction (1 0 0))                    a measured direction
  (axis (0 0 0) (0 0 1))                 a measured axis
  (move :by (0 0 5) :turn 90 :about (0 0 1))   the positioning tool
  yes  no  ok  cancel  abort  help
  (model)  (panel)  (menu)  (catalog)    print it

Panel:
  (*)  ( )       the chosen one of rows that exclude each other; one not chosen
  [x]  [ ]       a switch that is on, or a value that is given; one that is not
  >              the row whose value the prompt asks for
  (disabled)     a row that takes no input now
  (interrupted)  after the title: another dialog runs until it ends
  [ok]           the dialog has every value that ok needs
)";

Options parse_options(std::span<const std::string_view> arguments) {
  Options options;
  std::optional<Path> home;
  for (std::size_t i = 0; i < arguments.size(); ++i) {
    const std::string argument(arguments[i]);
    // Null for anything but an option that takes a value, which is then a script or an error.
    std::optional<Path>* target = argument == "--home"       ? &home
                                  : argument == "--model"    ? &options.model
                                  : argument == "--save"     ? &options.save
                                  : argument == "--settings" ? &options.settings
                                                             : nullptr;
    // Returns at once with a fresh Options, so help needs no home in the environment; home stays
    // empty.
    if (argument == "--help" || argument == "-h") return {.help = true};
    if (target) {
      // The next argument is taken whatever it looks like, so `--save --model` saves to a file
      // named "--model". A repeated option replaces the earlier value.
      if (++i == arguments.size() || arguments[i].empty())
        throw Error(argument + " needs a value; see --help");
      *target = arguments[i];
    } else if (argument.starts_with('-')) {
      throw Error("there is no option " + argument + "; see --help");
    } else if (options.script) {
      throw Error("only one script can be given; see --help");
    } else {
      options.script = argument;
    }
  }
  options.default_home = !home;
  options.home = home ? *home : default_home();
  return options;
}

}  // namespace standin
