/*
 * Holds the menus and the ribbon in name-sorted containers, which sets the order of printing. The
 * add calls fill them, and printing reads them together with the set of disabled ids.
 */
#pragma once

#include <iosfwd>
#include <map>
#include <set>

#include "host/menus.h"
#include "standin/host/common.h"

namespace standin {

// The menus and the ribbon, as text.
class MenuBar : public Menus {
 public:
  void vn_create_menu(Menu menu) override;
  void vn_add_menu_button(MenuEntry entry) override;
  void vn_enable_button(const std::string& id) override { disabled_.erase(id); }
  // The id is kept unchecked, so a button may be disabled before its menu exists. It takes effect
  // in print when it equals menu, box and button id joined by hyphens plus "-TB", as in
  // "m-box-b1-TB".
  void vn_disable_button(const std::string& id) override { disabled_.insert(id); }
  void vn_fluentui_add_ribbon_group(RibbonGroup group) override;
  void vn_fluentui_add_ribbon_button(RibbonButton button) override;

  void add_ribbon_tab(const std::string& name) { tabs_.insert(name); }
  // Runs a menu's help action; false when there is no menu.
  bool help() const;
  void print(std::ostream& out) const;

 private:
  struct Group {
    RibbonGroup group;
    std::vector<RibbonButton> buttons;
  };

  void print_menu(std::ostream& out, const Menu& menu) const;

  std::map<std::string, Menu> menus_;
  std::map<std::string, MenuEntry> entries_;
  std::set<std::string> disabled_;
  std::set<std::string> tabs_;
  std::map<std::string, Group> groups_;
};

}  // namespace standin
