#pragma once

#include <string>

#include "standin/host/host.h"

namespace standin {

// What the host and the other modules would have set, as far as it is not a Lisp variable.
struct Settings {
  bool ribbon = false;
  bool modeling = true;
  bool new_window_ui = false;
  bool company_only = false;
  double host_version = 20;
  std::string language = "english";
};

// Sets the host and the add-on's variables up from the property list of a settings file.
Settings apply_settings(Host& host, const Value& list, const std::string& source);

}  // namespace standin
