#pragma once

#include <string>

#include "standin/host/files.h"
#include "standin/host/form.h"
#include "standin/host/model.h"

namespace standin {

// Fills an empty model from a (model ...) form; `source` is its file.
void read_model(Model& model, const Value& form, const std::string& source);
std::string print_model(const Model& model);
// As it goes, so that the text is never held whole.
void print_model(const Model& model, std::ostream& out);
// Writes the model as `write_file` writes a file, as it goes, and gives its warning.
[[nodiscard]] std::string save_model(const Model& model, const Path& path, const Faults& faults);
[[nodiscard]] std::string save_model(const Model& model, const Landing& landing,
                                     const Faults& faults);

// Reads a part or assembly form of a catalogue entry as a node that is not yet in the tree. Its
// contents get the label, and those inside it labels that begin with it.
Node read_instance(Model& model, Form form, const std::string& label);
// The instance's contents in their own coordinates, as such a form.
std::string print_instance(const Model& model, Object instance, const std::string& name);

// The points of a (profile (u v) ...) form, and that form.
Value read_profile(const Form& form);
std::string print_profile(const Value& points);

}  // namespace standin
