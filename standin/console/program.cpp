#include <sys/stat.h>

#include <cstdlib>
#include <memory>
#include <new>
#include <optional>
#include <ostream>
#include <sstream>

#include "standin/console/console.h"
#include "standin/console/save_file.h"
#include "standin/host/model_file.h"

namespace standin {
namespace {

enum ExitStatus { success = 0, error_shown = 1, cannot_start = 2 };

// Half a script could do half of something, so one that is malformed is not run at all.
bool is_well_formed(const std::string& script, const std::string& source, Terminal& terminal) {
  std::istringstream text(script);
  try {
    // What is dropped is reported where the script is run.
    Reader reader(text, source);
    for (;;) {
      try {
        if (!reader.read()) return true;
      } catch (const Reader::Dropped&) {
      }
    }
  } catch (const Error& error) {
    terminal.vn_display_error(std::string(error.what()) + "; so none of " + source + " is run");
    return false;
  }
}

// Says whether all the input could be read.
bool play(Workstation& workstation, std::istream& input, const std::string& source,
          Console::User user) {
  Console console(workstation, user);
  Reader reader(input, source);
  console.run(reader);
  console.end_input();
  return !console.broke_off();
}

// The size limit of files holds for any other file that could take the model as well, so only a
// new session can save it.
constexpr const char* raise_the_limit =
    "raise the limit (ulimit -f unlimited), or ask an administrator to, and run the session again";

// The folder of temporary files, which no session reads.
Path temporary_folder() {
  const char* temporary = std::getenv("TMPDIR");
  return temporary && *temporary ? Path(temporary) : Path("/tmp");
}

// A new file of its own in the temporary folder, readable by its owner alone, since every user of
// the machine may look in that folder, whatever the umask lets; nothing where none can be made
// there. Fails with `FileTooLarge` where the size limit of files stops it.
std::optional<Path> save_elsewhere(Host& host, const Options& options) {
  const Path folder = temporary_folder();
  const std::string text = print_model(host.model);
  Options elsewhere = options;
  try {
    for (int attempt = 0; attempt < 100; ++attempt) {
      elsewhere.save = folder / (random_name("catalog-host-model-") + ".lisp");
      // A temporary folder inside the home would put the model among the home's own files. It is
      // told so, and written, through one handle of the folder, as the --save file is.
      const Landing landing(*elsewhere.save, Landing::Name::as_it_is);
      if (save_is_the_homes(elsewhere, landing)) return std::nullopt;
      const std::optional<std::string> note =
          create_file(landing, text, host.faults, S_IRUSR | S_IWUSR);
      if (note && !note->empty()) host.terminal.warn(*note);
      if (note) return elsewhere.save;
    }
  } catch (const FileTooLarge& error) {
    if (error.limited()) throw;
  } catch (const Error&) {
    // The caller says that no file could be made for the model.
  }
  return std::nullopt;
}

// Where the model went in place of the --save file, or that it is lost.
std::string saved_instead(Host& host, const Options& options) {
  try {
    const std::optional<Path> elsewhere = save_elsewhere(host, options);
    return elsewhere ? "the model of this session is saved in " + elsewhere->string() +
                           " instead, readable by this user alone, from where it can be moved to "
                           "a file of your own"
                     : "the model of this session is not saved, since no other file could be "
                       "made for it";
  } catch (const FileTooLarge&) {
    return "the model of this session is not saved: the size limit of files (ulimit -f) stopped "
           "its write to a new file in " +
           temporary_folder().string() + "; " + raise_the_limit;
  }
}

}  // namespace

// The --save file was checked at the start, but a link made at its name meanwhile, or in its
// folder's place, may lead the write onto the input or one of the home's own files: so it is told
// from them again here, and the model goes to a new file instead. Its folder is opened once, and
// the file is told from them and written through that, so that a folder that is swapped for a
// link between the look and the write cannot lead the write elsewhere.
void save_at_the_end(Host& host, const Options& options) {
  const Path& file = *options.save;
  try {
    const Landing saved(file);
    std::optional<std::string> refused;
    if (const std::optional<std::string> input = save_is_input(options, saved)) {
      refused = "is now " + *input + " as well, which the saved model would write over";
    } else if (const std::optional<std::string> own = save_is_the_homes(options, saved)) {
      refused = "now " + *own + " of the home " + options.home.string() +
                ", which the program keeps for itself";
    }
    if (refused) {
      host.terminal.vn_display_error("--save " + file.string() + " " + *refused +
                                     ", so nothing is saved there; " +
                                     saved_instead(host, options));
      return;
    }
    host.faults.check("save model");
    if (const std::string note = save_model(host.model, saved, host.faults); !note.empty())
      host.terminal.warn(note);
  } catch (const Error& error) {
    // Whatever stopped the write, as a folder gone or a link made at the name meanwhile, the
    // session's work is not lost with it.
    if (const auto* too_large = dynamic_cast<const FileTooLarge*>(&error);
        too_large && too_large->limited()) {
      host.terminal.vn_display_error(
          too_large->stopped() +
          "; the model of this session is not saved: the size limit of files (ulimit -f) stopped "
          "it, and it holds for every other file that could take the model as well; " +
          raise_the_limit);
    } else {
      host.terminal.vn_display_error(std::string(error.what()) + "; " +
                                     saved_instead(host, options));
    }
  } catch (const std::bad_alloc&) {
    host.terminal.vn_display_error(memory_ran_out("saving the model in " + file.string()));
  }
}

int run_program(const Options& options, std::istream& input, Console::User user, std::ostream& out,
                std::ostream& errors) {
  std::unique_ptr<Workstation> workstation;
  std::string script;
  bool well_formed = true;
  bool new_home = false;
  try {
    // The work of a whole session must not be lost to a file that could never be written.
    if (options.save) {
      try {
        check_writable(*options.save);
      } catch (const Error& error) {
        throw Error("--save " + std::string(error.what()) +
                    "; nothing has run: give --save a file that may be written");
      }
    }
    if (options.script) script = read_file(*options.script);
    workstation = std::make_unique<Workstation>(options, out, errors);
    if (options.script) {
      well_formed = is_well_formed(script, options.script->string(), workstation->host.terminal);
      // Run as a script, a model would only be refused, and the --save file replaced.
      if (const FileKind kind = kind_of(script);
          well_formed && (kind == FileKind::model || kind == FileKind::settings)) {
        throw Error(options.script->string() + " is no script" + looks_like(kind) +
                    "; nothing has run");
      }
    }
    if (well_formed) new_home = workstation->activate();
  } catch (const Error& error) {
    errors << "error: " << escape_controls(error.what()) << '\n';
    return cannot_start;
  }

  Terminal& terminal = workstation->host.terminal;
  const bool person = user == Console::User::person && !options.script;
  if (person) {
    terminal.display(
        "CATALOG is active. (menu) lists the commands, help explains the input, Ctrl-D ends.");
  }
  // A mistyped --home would otherwise go unnoticed.
  if (new_home) terminal.display("A new home is made: " + options.home.string());
  if (person && !options.save) {
    terminal.display("The model of this session is not kept; give --save FILE to keep it.");
  }

  if (!options.script) {
    well_formed = play(*workstation, input, "stdin", user);
  } else if (well_formed) {
    std::istringstream text(std::move(script));
    play(*workstation, text, options.script->string(), Console::User::script);
  }
  workstation->host.store.write_unsaved();
  // The result of malformed input replaces no file, but the user must learn that the work is not
  // kept.
  if (options.save && (well_formed || !is_present(*options.save))) {
    save_at_the_end(workstation->host, options);
  } else if (options.save) {
    terminal.vn_display_error(options.save->string() +
                              " is left as it was: the model of this session is not saved, since " +
                              (options.script ? "the script is malformed and was not run"
                                              : "the input broke off where it is malformed"));
  }
  return terminal.errors_shown() > 0 ? error_shown : success;
}

}  // namespace standin
