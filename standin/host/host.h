#pragma once

#include "standin/host/environment.h"
#include "standin/host/framework.h"
#include "standin/host/loop.h"
#include "standin/host/menu_bar.h"
#include "standin/host/modeller.h"
#include "standin/host/panel_set.h"
#include "standin/host/persistent_store.h"
#include "standin/host/screen.h"
#include "standin/host/system.h"
#include "standin/host/terminal.h"
#include "standin/host/tools.h"

namespace standin {

// What the program keeps in the home, besides the lock files and temporaries of their writes.
namespace in_home {
inline constexpr const char* store = "store.lisp";          // the persistent store
inline constexpr const char* favorites = "favorites.lisp";  // the favourites
inline constexpr const char* catalog = "catalog";           // the catalogue's folder
}  // namespace in_home

// The whole host.
struct Host {
  Host(const Path& home_directory, std::ostream& out, std::ostream& errors)
      : home(home_directory), terminal(out, errors) {}

  Path home;
  Terminal terminal;
  Faults faults;
  Environment environment;
  HostSystem system;
  Tables tables;
  PersistentStore store{home / in_home::store, terminal, faults};
  MenuBar menus;
  Screen screen;
  Model model;
  Modeller modeller{model, faults};
  Framework framework{terminal, panels};
  PanelSet panels{framework, model};
  NoAgent agent;
  Loop loop{framework, model, terminal, faults};
  Tools tools{loop, model, terminal, faults};
};

}  // namespace standin
