#pragma once

#include <optional>
#include <span>
#include <string_view>

#include "standin/host/files.h"

namespace standin {

struct Options {
  Path module;
  Path home;
  // The default place, whose missing parent folders are made as well. A given one must have them,
  // so that a mistyped --home is not taken for a new home.
  bool default_home = false;
  std::optional<Path> model;
  std::optional<Path> save;
  std::optional<Path> settings;
  std::optional<Path> script;
  bool help = false;
};

// The arguments after the program's name. Fails on bad usage.
Options parse_options(std::span<const std::string_view> arguments);

extern const char* const usage_text;
extern const char* const input_text;

}  // namespace standin
