#pragma once

#include <functional>
#include <string>
#include <vector>

#include "host/interface.h"
#include "host/value.h"

namespace catalog {

struct MenuButton {
  std::string command;
  std::string label;
  std::string commandinput;
  std::string buttonid;
  std::string pushaction;  // a procedure to call in place of the command
};

struct ButtonBox {
  std::string buttonbox;
  std::string title;
  std::vector<MenuButton> buttons;
};

struct Menu {
  std::string name;
  std::string title;
  std::vector<ButtonBox> contents;
  std::function<void()> helpaction;
  bool ignorecmdicons = false;
};

// The button in one of the host's own menus that opens a menu of ours.
struct MenuEntry {
  std::string name;
  std::string label;
  std::vector<std::string> parent;
  std::string mapmenu;
  std::string image;
};

// Names a command that the add-on has made available to the ribbon.
struct AvailableCommand {
  std::string application;
  std::string product;
  std::string name;
};

struct RibbonItem {
  enum class Kind { command, heading, separator, submenu };

  Kind kind = Kind::separator;
  AvailableCommand availcmd;
  std::string label;
  std::vector<RibbonItem> contents;
};

struct RibbonGroup {
  std::string name;
  std::string parent;
  std::string title;
  Value slot;
  AvailableCommand launchbuttonavailcmd;
};

struct RibbonButton {
  std::vector<std::string> parent;  // tab and group
  std::string name;
  std::string label;
  bool largeimage = false;
  bool splitbutton = false;
  std::vector<RibbonItem> contents;
};

// The classic menus and the ribbon.
class Menus : public Interface {
 public:
  // Creates the menu, or replaces the one of that name.
  virtual void vn_create_menu(Menu menu) = 0;
  virtual void vn_add_menu_button(MenuEntry entry) = 0;
  // The id is "MENU-BOX-BUTTONID-TB". One that names no button is ignored.
  virtual void vn_enable_button(const std::string& id) = 0;
  virtual void vn_disable_button(const std::string& id) = 0;

  // Each fails when its parent does not exist.
  virtual void vn_fluentui_add_ribbon_group(RibbonGroup group) = 0;
  virtual void vn_fluentui_add_ribbon_button(RibbonButton button) = 0;
};

}  // namespace catalog
