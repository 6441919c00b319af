#pragma once

#include <iosfwd>

#include "standin/addon/addon.h"
#include "standin/console/options.h"
#include "standin/host/module_file.h"

namespace standin {

// What a file looks like from its first form, so that one given in the wrong place is named:
// a model is (model ...) with something in it, settings a list that begins with a keyword, and a
// script begins with a command or another input.
enum class FileKind { other, model, settings, script };
FileKind kind_of(const std::string& text);
// The same of one input, which may be such a first form.
FileKind kind_of(const Value& first);
// Ends an error about a file that looks like that kind, with where such a file is given.
std::string looks_like(FileKind kind);

// The host with its model, the add-on, and the module loaded into them.
class Workstation {
 public:
  // Fails when the module, the model or the settings cannot be read.
  Workstation(const Options& options, std::ostream& out, std::ostream& errors);

  // Makes the home when it is missing, and says whether it did.
  bool activate();

  // First, since the host holds procedures of the module to the end.
  ModuleFile module_file;
  Host host;
  Addon addon;

 private:
  bool default_home_;
};

}  // namespace standin
