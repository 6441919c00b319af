/*
 * Takes in menus, menu entries and ribbon groups, then writes them out as indented text.
 * Registration runs from the outside in: an entry needs its menu, a group its tab and a button its
 * group, or an Error is thrown and nothing is stored. Printing walks the entries and then the
 * groups, so a menu that no entry maps to is not shown.
 */
#include "standin/host/menu_bar.h"

#include <iomanip>
#include <ostream>

namespace standin {
namespace {

void print_items(std::ostream& out, const std::vector<RibbonItem>& items,
                 const std::string& indent) {
  for (const RibbonItem& item : items) {
    switch (item.kind) {
      case RibbonItem::Kind::command: out << indent << item.availcmd.name << '\n'; break;
      case RibbonItem::Kind::heading: out << indent << "-- " << item.label << '\n'; break;
      case RibbonItem::Kind::separator: out << indent << "--\n"; break;
      case RibbonItem::Kind::submenu:
        out << indent << item.label << '\n';
        print_items(out, item.contents, indent + "  ");
    }
  }
}

}  // namespace

void MenuBar::vn_create_menu(Menu menu) {
  // The name is read for the key before the move empties the argument. A second menu of the same
  // name replaces the first.
  Menu& kept = menus_[menu.name];
  kept = std::move(menu);
}

void MenuBar::vn_add_menu_button(MenuEntry entry) {
  if (!menus_.contains(entry.mapmenu)) throw Error("there is no menu " + entry.mapmenu);
  MenuEntry& kept = entries_[entry.name];
  kept = std::move(entry);
}

void MenuBar::vn_fluentui_add_ribbon_group(RibbonGroup group) {
  if (!tabs_.contains(group.parent)) throw Error("there is no ribbon tab " + group.parent);
  Group& kept = groups_[group.name];
  // Adding a group again under its name also drops the buttons it had.
  kept = {std::move(group)};
}

void MenuBar::vn_fluentui_add_ribbon_button(RibbonButton button) {
  // The last element of the parent path names the group; the empty check comes first because
  // back() needs an element.
  const auto group = button.parent.empty() ? groups_.end() : groups_.find(button.parent.back());
  if (group == groups_.end())
    throw Error("there is no ribbon group for the button " + button.label);
  group->second.buttons.push_back(std::move(button));
}

bool MenuBar::help() const {
  // The map is sorted, so this is the menu whose name sorts first, not the one created first.
  if (!menus_.empty()) menus_.begin()->second.helpaction();
  return !menus_.empty();
}

void MenuBar::print(std::ostream& out) const {
  if (entries_.empty() && groups_.empty()) out << "There is no menu and no ribbon group.\n";
  for (const auto& [name, entry] : entries_) {
    // The lookup finds its menu, since entries are checked when added and menus are never erased.
    const Menu& menu = menus_.at(entry.mapmenu);
    out << entry.label << ": " << menu.title << " [" << menu.name << "]\n";
    print_menu(out, menu);
  }
  for (const auto& [name, own] : groups_) {
    out << own.group.parent << ": " << own.group.title << " [" << name << "], launched by "
        << own.group.launchbuttonavailcmd.name << '\n';
    for (const RibbonButton& button : own.buttons) {
      out << "  " << button.label << (button.name.empty() ? "" : " [" + button.name + "]") << '\n';
      print_items(out, button.contents, "    ");
    }
  }
}

// Each button is shown with the input that does the same.
void MenuBar::print_menu(std::ostream& out, const Menu& menu) const {
  for (const ButtonBox& box : menu.contents) {
    out << "  " << box.title << (box.title.empty() ? "[" : " [") << box.buttonbox << "]\n";
    for (const MenuButton& button : box.buttons) {
      const std::string& command = button.pushaction.empty() ? button.command : button.pushaction;
      // Only what follows the last colon is shown: "a:b:go" gives "go". Without a colon, rfind
      // gives npos, which plus 1 wraps to 0 and keeps the whole text.
      out << "    " << std::left << std::setw(22) << button.label
          << command.substr(command.rfind(':') + 1);
      if (!button.commandinput.empty()) out << ' ' << button.commandinput;
      if (disabled_.contains(menu.name + "-" + box.buttonbox + "-" + button.buttonid + "-TB"))
        out << "  (disabled)";
      out << '\n';
    }
  }
}

}  // namespace standin
