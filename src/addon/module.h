#pragma once

#include <cstdint>
#include <initializer_list>
#include <span>
#include <string>

#include "addon/messages.h"
#include "host/value.h"

namespace catalog {

class ActionLoop;
class Administration;
class Agent;
class Browser;
class Couplings;
class DialogFramework;
class Displays;
class Favorites;
class Graphics;
class Highlights;
class HolePatterns;
class Inquiries;
class Library;
class Loaders;
class LogicalTables;
class Menus;
class Modelling;
class Panels;
class PersistentData;
class Product;
class ReferenceSystems;
class Replacement;
class Runtime;
class Seating;
class Situations;
class Startup;
class Subactions;
class System;
class Windows;
class Wrapping;

// The module object: everything that the module can reach. The host makes it, hands it to
// `catalog_initialize`, and keeps it for as long as it may call the module.
struct Module {
  // The host.
  Runtime& runtime;
  System& system;
  PersistentData& persistent_data;
  LogicalTables& tables;
  Displays& displays;
  Menus& menus;
  Inquiries& inquiries;
  Modelling& modelling;
  Graphics& graphics;
  Highlights& highlights;
  ActionLoop& loop;
  Subactions& subactions;
  DialogFramework& framework;
  Agent& agent;
  Panels& panels;

  // The add-on's other modules; a host that runs without them implements these as well
  // (docs/real-host.md).
  Product& product;
  Startup& startup;
  Administration& administration;
  Couplings& couplings;
  Browser& browser;
  Loaders& loaders;
  Library& library;
  Favorites& favorites;
  Wrapping& wrapping;
  Seating& seating;
  Situations& situations;
  ReferenceSystems& references;
  Replacement& replacement;
  HolePatterns& hole_patterns;
  Windows& windows;

  // Filled by the entry: the data block, and the one constant that is read from it.
  std::span<const std::uint8_t> data{};
  double pi = 0;

  // The value of a global variable, and its setter; reading one without a value fails.
  Value get(const char* variable) const;
  void set(const char* variable, Value value) const;
  // The message's present text, with each "~a" replaced by the next argument.
  std::string text(Message message, std::initializer_list<std::string> arguments = {}) const;
  void show_error(Message message) const;
};

// Replaces each "~a" by the next argument.
std::string format_text(std::string text, std::initializer_list<std::string> arguments);

// The module file's one entry point. It throws `Error` when it fails, having defined nothing for
// want of what it reads, and may then be called again (docs/real-host.md, "Loading").
using CatalogInitialize = void(const std::uint8_t* data, std::int32_t length, Module* module);

}  // namespace catalog
