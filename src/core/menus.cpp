/*
 * Builds the add-on's two user interfaces: a classic menu made of button boxes, and a ribbon group
 * whose buttons hold lists of commands. Both take their texts from the module and leave out the
 * administrator's entries by the same test. The menu is created first, then the button that opens
 * it, and last the button for storing a dynamic part is tied to the events of two host modules.
 * The ribbon needs its tab before the group, and the group before its buttons.
 */
#include "core/menus.h"

#include "addon/startup.h"
#include "addon/variables.h"
#include "dialog/definition.h"
#include "host/menus.h"
#include "host/system.h"

namespace catalog {
namespace {

constexpr const char* host_application = "Kestrandel";
constexpr const char* family_tab = "Quorvantis";
constexpr const char* ribbon_group = "ZORAVEX_CATALOG";
constexpr const char* menu_name = "KX-CATALOG-MENU";
// Made up of the menu's name, the box `Speichern`, the button's id `KX-CATALOG-SAVE-DYN` and the
// ending `-TB`. Renaming one of the three in the menu means changing this too, or enabling and
// disabling would miss the button.
constexpr const char* save_dyn_button = "KX-CATALOG-MENU-Speichern-KX-CATALOG-SAVE-DYN-TB";
constexpr const char* module_table = "kx-varnix-modultabelle";
constexpr const char* dynamic_modules[] = {"DYNAMIC_PARAMETRICS", "DYN_RELATIONS"};

// Picks this add-on's row in the module table, both for writing the menu title and for reading the
// ribbon slot.
RowMatch own_table_row() { return {"modulename", "CATALOG"}; }

std::string product_name(const Module& module) {
  return module.get(variable::kx_zoravex_name).text_or_empty();
}

// This only hides entries: every command still runs by its name.
bool is_administrator(Module& module) {
  // The second variable is asked only when the first is not set, so the first decides even as `0`:
  // with `0` in the first and `1` in the second the user is an administrator. So is a user with
  // neither set. A value other than exactly `0` takes the entries away.
  std::optional<std::string> no_admin = module.system.vn_sys_getenv("VELTRANIX_NO_ADMIN");
  if (!no_admin) no_admin = module.system.vn_sys_getenv("QUORVANTIS_NO_ADMIN");
  return !no_admin || *no_admin == "0";
}

std::vector<ButtonBox> button_boxes(Module& module) {
  const bool administrator = is_administrator(module);
  std::vector<ButtonBox> boxes;
  const auto box = [&](const char* name, Message title, std::vector<MenuButton> buttons) {
    boxes.push_back({name, module.text(title), std::move(buttons)});
  };
  // Callers pass the bare command name, which gets the package prefix here; input and id stay
  // empty unless given.
  const auto button = [&](const std::string& command, Message label, const char* input = "",
                          const char* id = "") {
    return MenuButton{module_package + command, module.text(label), input, id};
  };
  // Each load box has the same pair of buttons on one dialog: `:neu :on` for a part and `:neu
  // :off` for the last part, of which only the second has an id.
  const auto load_box = [&](const char* name, Message title, const char* command, const char* id) {
    box(name, title,
        {button(command, Message::part, ":neu :on"),
         button(command, Message::last_part, ":neu :off", id)});
  };
  constexpr const char* load = "kx-catalog-laden-dialog";
  constexpr const char* linear = "kx-catalog-laden-linear-dialog";
  constexpr const char* radial = "kx-catalog-laden-radial-dialog";
  constexpr const char* replace = "kx-catpos-part-ersetzen-ex";

  // This box goes in ahead of the others. Its button is filled in directly, not through `button`,
  // so the command stays without the package prefix and a push action comes with it.
  if (module.product.kx_inq_new_zvx_winui()) {
    const MenuButton back{.command = "BACK-TO-MAIN",
                          .label = module.text(Message::back_to_main_menu),
                          .pushaction = "custom::back-to-main-quorvantis-menu"};
    boxes.push_back({.buttonbox = "TOP", .buttons = {back}});
  }
  load_box("Laden", Message::box_load, load, "KX-CATALOG-L-ZULETZT");
  load_box("Laden Linear", Message::box_load_linear, linear, "KX-CATALOG-LINEAR-ZULETZT");
  load_box("Laden Radial", Message::box_load_radial, radial, "KX-CATALOG-RADIAL-ZULETZT");
  // These run the same three dialogs as the load boxes; the input `:tbgr-in-memory` is what tells
  // placing again from loading.
  box("Aendern", Message::box_modify,
      {button(load, Message::place_again, ":tbgr-in-memory"),
       button(radial, Message::place_again_radial, ":tbgr-in-memory"),
       button(linear, Message::place_again_linear, ":tbgr-in-memory")});
  box("Ersetzen", Message::box_replace,
      {button(replace, Message::replace_one, ":einzeln 1 :ziel"),
       button(replace, Message::replace_all, ":einzeln 0 :ziel", "KX-KATALOG-T-EX")});
  if (administrator) {
    box("Speichern", Message::box_store,
        {button("kx-catalog-save-dialog", Message::part, ":teil"),
         button("kx-catalog-save-wp-extrude-dialog", Message::extrusion),
         button("kx-catalog-save-dyn-dialog", Message::dynamic_part, ":teil",
                "KX-CATALOG-SAVE-DYN")});
    box("Referenzkoordinatensystem", Message::box_reference_system,
        {button("kx-pnull-dir-dialog", Message::part, ":teil_bgr"),
         button("kx-pnull-ae-ksyst-dialog", Message::workplane_at_reference, ":teil_bgr")});
    box("Einbau", Message::box_mounting,
        {button("kx-catalog-einbau-festlegen-dialog", Message::define_situations),
         button("kx-catalog-einbau-erz-aesatz-dialog", Message::workplanes_at_situations)});
  }
  box("Aktualisieren", Message::box_update,
      {button("kx-catalog-aktualisieren-dialog", Message::update_parts)});
  if (administrator) {
    box("Verwaltung", Message::box_administration,
        {button("kx-cat-uict-call-verw-window", Message::administration)});
  }
  box("Favoriten", Message::box_favorites,
      {button("kx-catalog-add-favorite", Message::add_favorite),
       button("kx-catalog-remove-favorite", Message::remove_favorite)});
  box("Ändern", Message::box_settings, {button("kx-catalog-vorgaben", Message::defaults)});
  return boxes;
}

// Either module's deactivation disables the button, on purpose also while the other one runs.
void follow_dynamic_modules(Module& module) {
  System& system = module.system;
  // The events report only changes, so the state at the start is settled here: with neither module
  // running the button is disabled, otherwise it stays as the menu made it.
  if (!dynamic_modelling_is_active(module)) kx_catalog_disable_dyn_para_commands(module);
  for (const char* name : dynamic_modules) {
    // The handlers hold a reference to the module and run whenever the host raises the event, so
    // the module has to outlive the subscriptions.
    system.vn_subscribe_event(system.module_activation_event_fnc(name),
                              [&module] { kx_catalog_enable_dyn_para_commands(module); });
  }
  for (const char* name : dynamic_modules) {
    system.vn_subscribe_event(system.module_deactivation_event_fnc(name),
                              [&module] { kx_catalog_disable_dyn_para_commands(module); });
  }
}

AvailableCommand available(const Module& module, const char* name) {
  return {host_application, product_name(module), name};
}

// The contents of a ribbon button, in the order in which they are added.
class Items {
 public:
  explicit Items(const Module& module) : module_(module) {}
  // Hands out a copy of the list, so that an `Items` can stand where a ribbon structure takes a
  // vector, as for the contents of a button or a submenu.
  operator std::vector<RibbonItem>() const { return items_; }

  // Returns the object itself for chaining, as the other adding methods do. A chain begun on a
  // temporary has to be stored by value, as `load`, `modify` and `store` are: a reference to it
  // would dangle once the statement ends.
  Items& commands(std::initializer_list<const char*> names) {
    for (const char* name : names) add({RibbonItem::Kind::command, available(module_, name)});
    return *this;
  }
  Items& heading(Message label) {
    return add({RibbonItem::Kind::heading, {}, module_.text(label)});
  }
  Items& separator() { return add({RibbonItem::Kind::separator}); }
  Items& submenu(Message label, const Items& contents) {
    return add({RibbonItem::Kind::submenu, {}, module_.text(label), contents});
  }

 private:
  Items& add(RibbonItem item) {
    items_.push_back(std::move(item));
    return *this;
  }

  const Module& module_;
  std::vector<RibbonItem> items_;
};

Items more_items(Module& module, bool administrator) {
  Items items(module);
  // It is enough that the variable is set, whatever its value: `0` shows the browser entry to an
  // administrator as well.
  if (administrator && module.system.vn_sys_getenv("QUORVANTIS_BETA_MODULES")) {
    items.heading(Message::ribbon_browser).commands({"OpenStandardPartBrowser"});
  }
  if (administrator) items.heading(Message::ribbon_update);
  items.commands({"UpdateStandardPart"})
      .heading(Message::ribbon_check)
      .commands({"StandardPartCheck", "StandardPartCheckTable"})
      .heading(Message::ribbon_favorites)
      .commands({"AddFavoriteStandardPart", "RemoveFavoriteStandardPart"});
  // The list of other users ends here with the defaults command. The administrator's list goes on
  // with the sections below and has no such entry, but the ribbon group itself carries the command
  // for both.
  if (!administrator) return items.separator().commands({"DefaultsStandardPart"});

  return items.heading(Message::ribbon_reference_system)
      .commands({"SetRefsystStandardPart", "WpFromRefsystStandardPart"})
      .heading(Message::ribbon_mounting)
      .commands({"SetKoordSystStandardPart", "WpSetFromKoordSystStandardPart"})
      .separator()
      .submenu(Message::ribbon_administration,
               Items(module).commands(
                   {"CreateStandardPartGroup", "ModifyStandardPartGroup", "DeleteStandardPartGroup",
                    "CreateStandardPartPart", "ModifyStandardPartPart", "DeleteStandardPartPart",
                    "CreateStandardPartPara", "ModifyStandardPartPara", "CopyStandardPartPara",
                    "DeleteStandardPartPara", "CreateStandardPartInfo", "CreateStandardPartUrlInfo",
                    "DeleteStandardPartInfo"}))
      .heading(Message::ribbon_icons)
      .commands({"CreateIcon", "ShowLastIcon", "ShowIcon"});
}

}  // namespace

void kx_catalog_add_to_menu(Module& module) {
  const std::string product = product_name(module);
  // One product name gets the plain title; with another name the version goes into the text, as an
  // empty string if its variable holds no text.
  const std::string title =
      product == "Veltranix"
          ? module.text(Message::menu_title)
          : module.text(Message::menu_title_with_version,
                        {module.get(variable::kx_catalog_version).text_or_empty()});
  if (module.tables.vn_logical_table_p(module_table)) {
    module.tables.vn_write_logical_table_cell(module_table, "menu-title", own_table_row(), title);
  }

  const bool new_look = module.product.kx_inq_new_zvx_winui();
  // The name of the help document is read when help is asked for, not when the menu is made, so a
  // later change of the variable takes effect.
  const auto help = [&module] {
    module.product.kx_help(module.get(variable::kx_catalog_doc_file).text_or_empty());
  };
  module.menus.vn_create_menu({menu_name, title, button_boxes(module), help, new_look});
  module.menus.vn_add_menu_button({.name = menu_name,
                                   .label = "Katalog",
                                   .parent = {"TASK", host_application},
                                   .mapmenu = menu_name,
                                   .image = new_look ? product + "/menu_catalog" : ""});
  // Comes last because it may disable the button for dynamic parts at once, and the menu has to
  // hold that button by then.
  follow_dynamic_modules(module);
}

void kx_catalog_add_ribbon_buttons(Module& module) {
  const Value slot =
      module.tables.vn_read_logical_table_cell(module_table, "slot", own_table_row());
  module.product.kx_zoravex_create_base_ribbon_if_not_exist(family_tab);
  const bool administrator = is_administrator(module);
  module.menus.vn_fluentui_add_ribbon_group({ribbon_group, family_tab,
                                             module.text(Message::ribbon_group), slot,
                                             available(module, "DefaultsStandardPart")});

  // Fills in what the ribbon buttons share, the parent and the label's text, so that each call
  // below gives only its own properties. The parent has to name the same tab and group as were
  // created above.
  const auto add = [&](Message label, RibbonButton button) {
    button.parent = {family_tab, ribbon_group};
    button.label = module.text(label);
    module.menus.vn_fluentui_add_ribbon_button(std::move(button));
  };
  const Items load =
      Items(module)
          .commands({"LoadStandardPart", "LoadLastGroup", "LoadLastPara", "LoadLastStandardPart"})
          .heading(Message::ribbon_patterns)
          .commands({"LoadLinearStandardPart", "LoadLinearLastGroup", "LoadLinearLastPara",
                     "LoadLinearLastStandardPart"})
          .separator()
          .commands({"LoadRadialStandardPart", "LoadRadialLastGroup", "LoadRadialLastPara",
                     "LoadRadialLastStandardPart"});
  const Items modify =
      Items(module)
          .heading(Message::ribbon_copy)
          .commands({"CopyStandardPart", "CopyLinearStandardPart", "CopyRadialStandardPart"})
          .heading(Message::ribbon_replace)
          .commands({"ReplaceStandardPart", "ReplaceSharedStandardPart"});
  const Items store =
      Items(module).commands({"StoreStandardPart", "StoreWpExtrusion", "StoreDynStandardPart"});

  add(Message::ribbon_load, {.largeimage = true, .splitbutton = true, .contents = load});
  add(Message::ribbon_modify, {.name = "MODIFY", .splitbutton = true, .contents = modify});
  if (administrator)
    add(Message::ribbon_store, {.name = "STORE", .splitbutton = true, .contents = store});
  add(Message::ribbon_more, {.name = "MORE",
                             .splitbutton = !administrator,
                             .contents = more_items(module, administrator)});
}

void kx_catalog_enable_dyn_para_commands(Module& module) {
  module.menus.vn_enable_button(save_dyn_button);
}

void kx_catalog_disable_dyn_para_commands(Module& module) {
  module.menus.vn_disable_button(save_dyn_button);
}

bool dynamic_modelling_is_active(Module& module) {
  for (const char* name : dynamic_modules) {
    if (module.system.module_active_p_fnc(name)) return true;
  }
  return false;
}

}  // namespace catalog
