#pragma once

#include <optional>
#include <string>

#include "standin/console/options.h"

namespace standin {

// What the --save file is of the session's own input, which saving the model would write over:
// "the SCRIPT", "the standard input" or "the --settings file"; nothing where it is none of them.
std::optional<std::string> save_is_input(const Options& options);
// The same of the file as it lies in the folder that is held open for the write.
std::optional<std::string> save_is_input(const Options& options, const Landing& saved);

// What the --save file is of the home's own files, which every later session reads and would find
// damaged with the model in their place, as "is the persistent store" or "lies in the catalogue";
// nothing where it is none of them. Each is told by the file itself, through links, hard links
// and `..`, also one that is yet to be made, where the program would make it.
std::optional<std::string> save_is_the_homes(const Options& options);
// The same of the file as it lies in the folder that is held open for the write, so that what is
// told from the home's files is what is written, whatever is put in the folder's place meanwhile.
std::optional<std::string> save_is_the_homes(const Options& options, const Landing& saved);

}  // namespace standin
