/*
 * Reaches the host's global variables through the runtime, and builds messages from the text list
 * that one of them holds.
 */
#include "addon/module.h"

#include "addon/variables.h"
#include "host/runtime.h"
#include "host/system.h"

namespace catalog {

Value Module::get(const char* variable) const { return runtime.symbol_value(variable); }

void Module::set(const char* variable, Value value) const {
  runtime.set(variable, std::move(value));
}

std::string Module::text(Message message, std::initializer_list<std::string> arguments) const {
  // Looked up at each call, so a list set later takes effect.
  const Value texts = get(variable::kx_catalog_msg);
  return format_text(texts.at(static_cast<std::size_t>(message)).text_or_empty(), arguments);
}

void Module::show_error(Message message) const { displays.vn_display_error(text(message)); }

std::string format_text(std::string text, std::initializer_list<std::string> arguments) {
  std::size_t position = 0;
  for (const std::string& argument : arguments) {
    position = text.find("~a", position);
    // Surplus arguments are dropped; surplus markers stay in the text.
    if (position == std::string::npos) break;
    text.replace(position, 2, argument);
    // Skips the inserted text, so a marker inside an argument survives: "~a of ~a" with "~a" and
    // "3" gives "~a of 3".
    position += argument.size();
  }
  return text;
}

}  // namespace catalog
