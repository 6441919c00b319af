/*
 * Turns the property list of a settings file into the state the add-on starts from. The list is
 * wrapped as a form and its keys are checked, then the fixed variables are set, and after them
 * those that depend on the list. Platform and modules go to the host's system. What is not a Lisp
 * variable is returned as a Settings value.
 */
#include "standin/addon/settings.h"

#include <algorithm>

#include "addon/message_texts.h"
#include "addon/variables.h"
#include "standin/host/form.h"
#include "standin/host/lisp.h"

namespace standin {
namespace {

// A missing key gives an empty list, whereas a value that is not a list, or holds anything but
// strings, is reported through the form.
std::vector<std::string> module_names(const Form& form, const char* key) {
  std::vector<std::string> names;
  const Value* list = form.find(key);
  if (!list) return names;
  for (const Value& item : list->items()) {
    if (item.text()) names.push_back(*item.text());
  }
  // Items that are not strings were skipped above, so the counts differ as soon as there is one:
  // (\"A\" 5) gives one name for two items.
  if (!list->is_list() || names.size() != list->items().size())
    form.fail("needs a list of strings after :" + std::string(key));
  return names;
}

void set_fixed_variables(Host& host) {
  Environment& lisp = host.environment;
  for (const char* package :
       {"custom", "kx-stand", "kx-msg", "kx-strings", "kx-vnvers", "kx-lage", "kx-ersetzen",
        "kx-nullen", "kx-catalog-laden", "kx-catalog-modul", "kx-icon-erzfenst", "kx-icon-modul"}) {
    lisp.make_package(package);
  }
  lisp.set(variable::kx_catalog_msg, english_message_texts());
  lisp.set(variable::kx_catalog_doc_file, "catalog.html");
  lisp.set(variable::kx_catalog_version, "1.0");
  // Appending an empty path leaves a separator at the end, so that a file name can be joined on
  // directly.
  lisp.set(variable::kx_normteil_verz, (host.home / "").string());
  lisp.set(variable::kx_catalog_verzeichnis, (host.home / "").string());
  lisp.set(variable::kx_catalog_default_werkst, "steel");
  lisp.set(variable::kx_catalog_warning_werkst, true);
  lisp.set(variable::kx_catalog_qd_release_field, "RELEASE_STATE");
  lisp.set(variable::kx_catalog_ui_browser_width, 730);
  lisp.set(variable::kx_catalog_ui_browser_heigth, 650);

  constexpr std::array window{20, 40, 300, 400};
  // Both windows get the same four starting values. The checked access throws if either table of
  // variable names is shorter than this array.
  for (std::size_t i = 0; i < window.size(); ++i) {
    lisp.set(variable::positioning_window.at(i), window.at(i));
    lisp.set(variable::reference_window.at(i), window.at(i));
  }
  // These are given an empty value explicitly instead of being left out.
  for (const char* empty :
       {variable::kx_catalog_ver_darst, variable::kx_catalog_part_to_pos,
        variable::kx_cat_uict_something_selected, variable::kx_cat_uict_curr_aplly_actions,
        variable::kx_catalog_akt_bgr_name, variable::kx_catalog_g_typ,
        variable::kx_catalog_parameter_verz, variable::kx_catalog_g_varflags,
        variable::kx_catalog_g_titel, variable::kx_catalog_g_gridwerte,
        variable::kx_catalog_g_var_titel, variable::kx_catalog_g_varwerte}) {
    lisp.set(empty, {});
  }
  // One row, for the module CATALOG in slot 1, with an empty menu title.
  host.tables.create("kx-varnix-modultabelle", {"modulename", "slot", "menu-title"},
                     {{"CATALOG", 1, {}}});
}

}  // namespace

Settings apply_settings(Host& host, const Value& list, const std::string& source) {
  // A settings list starts straight with its keys, so a symbol is put in front to stand as the
  // head of the form.
  List items{Symbol{"the settings list"}};
  items.insert(items.end(), list.items().begin(), list.items().end());
  // Keeps the line number of the original list, which the wrapped copy would otherwise lose.
  const Value as_form(items, list.line());
  Form form(as_form, source);
  if (!list.is_list()) form.fail("must stand in parentheses");
  // This check and the one before it precede the first change to the host.
  form.take_only_keys({"modules", "license-free-modules", "ribbon", "modeling", "new-window-ui",
                       "company-only", "host-version", "language", "hp-ux", "product-name",
                       "standard", "product-persistence", "catalog-persistence",
                       "propose-last-owner", "propose-current-owner", "integration",
                       "symbolic-versions"});
  // For options that are on by default: a missing key counts as true, and only a key that is given
  // can switch the option off.
  const auto on_unless_given = [&](const char* key) { return !form.find(key) || form.flag(key); };

  set_fixed_variables(host);
  Environment& lisp = host.environment;
  lisp.set(variable::kx_zoravex_name, form.text("product-name").value_or("Quorvantis"));
  const std::string standard = form.text("standard").value_or(variable::fallback_standard);
  // An unknown standard only causes a warning here; the variable below still receives the name as
  // given.
  if (std::ranges::find(variable::standards, standard) == variable::standards.end()) {
    std::string known;
    for (const char* name : variable::standards)
      known += std::string(known.empty() ? "" : " ") + name;
    host.terminal.warn(source + ": :standard " + print_brief(Value(standard)) + " is none of " +
                       known + ", so " + variable::fallback_standard +
                       " is used unless one is stored");
  }
  lisp.set(variable::kx_catalog_standards_name, standard);
  lisp.set(variable::kx_zoravex_persistent_data, on_unless_given("product-persistence"));
  lisp.set(variable::kx_catalog_persistent_data, on_unless_given("catalog-persistence"));
  lisp.set(variable::kx_catalog_store_last_load_owner, form.flag("propose-last-owner"));
  lisp.set(variable::kx_catalog_load_owner_is_parent_curr_part, form.flag("propose-current-owner"));
  lisp.set(variable::kx_catalog_qd_use_symb_version, form.flag("symbolic-versions"));
  // Tests whether a number is present, not whether it is nonzero, so a given 0 counts as well. The
  // value from the list is passed on as it stands, and 0 is used if there is none.
  lisp.set(variable::kx_catalog_qj_integration,
           form.number("integration") ? *form.find("integration") : Value(0));

  // Without the flag the platform stays as the host had it.
  if (form.flag("hp-ux")) host.system.platform = Platform::hp_ux;
  // module_names goes through the whole list before the loop starts, so a bad entry is reported
  // before any module of that list is activated.
  for (const std::string& name : module_names(form, "modules")) host.system.activate(name);
  for (const std::string& name : module_names(form, "license-free-modules"))
    host.system.activate_license_free(name);

  // Supplies the defaults for the version and the language, so that they are stated only in the
  // struct.
  const Settings usual;
  return {.ribbon = form.flag("ribbon"),
          .modeling = on_unless_given("modeling"),
          .new_window_ui = form.flag("new-window-ui"),
          .company_only = form.flag("company-only"),
          .host_version = form.number("host-version").value_or(usual.host_version),
          .language = form.text("language").value_or(usual.language)};
}

}  // namespace standin
