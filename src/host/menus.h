#pragma once

#include <functional>
#include <string>
#include <vector>

#include "host/interface.h"
#include "host/value.h"

namespace catalog {

// A button of a classic menu: it runs the command (a procedure's symbol) with the command input,
// or, when `pushaction` is given, calls that procedure in its place. The module names every
// command with its package ("kx-catalog-modul::kx-catalog-laden-dialog"), and the host finds it as
// given. Its one bare `command`, "BACK-TO-MAIN", stands on a button with a `pushaction`
// ("custom::back-to-main-quorvantis-menu"), so it only names the button and is never looked up; a
// bare name from elsewhere is read where typed names are, in `pux`. `commandinput` is the rest of
// a command line, read as data as the host reads what its user types after a command name: each
// datum one argument, in order (":einzeln 1 :ziel" gives the keyword `:einzeln`, the integer 1 and
// the keyword `:ziel`), and an empty one none.
struct MenuButton {
  std::string command;
  std::string label;
  std::string commandinput;
  std::string buttonid;
  std::string pushaction;
};

struct ButtonBox {
  std::string buttonbox;
  std::string title;
  std::vector<MenuButton> buttons;
};

// `helpaction` runs when the user asks for the menu's help; `ignorecmdicons` shows the buttons
// without the commands' icons.
struct Menu {
  std::string name;
  std::string title;
  std::vector<ButtonBox> contents;
  std::function<void()> helpaction;
  bool ignorecmdicons = false;
};

// The button in one of the host's own menus, named by its path `parent`, that opens the menu
// `mapmenu`.
struct MenuEntry {
  std::string name{};
  std::string label{};
  std::vector<std::string> parent{};
  std::string mapmenu{};
  std::string image{};
};

// Names a command by its availability name (`Startup::kx_catalog_define_avail_cmds` defines what
// each runs; docs/real-host.md, "Availability names", lists them), within the host application and
// the product. The module fills every entry alike: `application` is "Kestrandel", the host's own
// name, whichever product runs; `product` is the product's name, the text of
// `custom::*kx-zoravex-name*` as it is at activation ("Veltranix"); `name` is the availability
// name ("LoadStandardPart").
struct AvailableCommand {
  std::string application;
  std::string product;
  std::string name;
};

// One entry of a ribbon button's menu: a command, a heading or a submenu with its label, or a
// separator.
struct RibbonItem {
  enum class Kind { command, heading, separator, submenu };

  Kind kind = Kind::separator;
  AvailableCommand availcmd;
  std::string label;
  std::vector<RibbonItem> contents;
};

// A group in the ribbon tab `parent`. `slot` is its place in the tab as the add-on's module table
// gives it, NIL when none; the launch button in its corner runs `launchbuttonavailcmd`.
struct RibbonGroup {
  std::string name{};
  std::string parent{};
  std::string title{};
  Value slot{};
  AvailableCommand launchbuttonavailcmd{};
};

struct RibbonButton {
  std::vector<std::string> parent{};  // tab and group
  std::string name{};
  std::string label{};
  bool largeimage = false;
  bool splitbutton = false;
  std::vector<RibbonItem> contents{};
};

// The classic menus and the ribbon.
class Menus : public Interface {
 public:
  // Creates the menu, or replaces the one of that name.
  virtual void vn_create_menu(Menu menu) = 0;
  // Adds the entry, or replaces the one of that name; fails when `mapmenu` is no menu.
  virtual void vn_add_menu_button(MenuEntry entry) = 0;
  // Make a classic menu's button usable or greyed out. The id joins `Menu::name`,
  // `ButtonBox::buttonbox` and `MenuButton::buttonid` as they were given, case kept, with "-" and
  // ends in "-TB": "KX-CATALOG-MENU-Speichern-KX-CATALOG-SAVE-DYN-TB". One that names no button
  // is ignored, and so is a button that already is so.
  virtual void vn_enable_button(const std::string& id) = 0;
  virtual void vn_disable_button(const std::string& id) = 0;

  // Add a group to a tab, or a button to a group (the button's parent is the tab and the group).
  // Each fails when its parent does not exist.
  virtual void vn_fluentui_add_ribbon_group(RibbonGroup group) = 0;
  virtual void vn_fluentui_add_ribbon_button(RibbonButton button) = 0;
};

}  // namespace catalog
