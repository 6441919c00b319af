/*
 * Shows the stored defaults as toggles and writes back what the user chose. Opening reads them
 * once into shown_; OK builds a second set from the cells and hands both to change_defaults, so
 * the values as shown stay available beside the new ones. The table of standards ties each toggle
 * to the name that is stored and to the main group it needs, and both opening and OK walk through
 * it. OK ends by initialising the browser and returning its result.
 */
#include "addon/library.h"
#include "addon/variables.h"
#include "core/settings.h"
#include "dialog/registration.h"
#include "host/action_loop.h"
#include "settings/settings_dialogs.h"

namespace catalog {
namespace {

struct Standard {
  // Has to match a choice declared in define(), because slot() is asked for it by this text.
  const char* variable;
  const char* name;
  const char* main_group;  // null for the one without a row
};

// In the order in which OK looks at them.
constexpr Standard standards[] = {
    {"use-din", "DIN", "normteile"},
    {"use-din-en", "DIN-EN", "normteile"},
    {"use-din-din-en", "DIN+DIN-EN", "normteile"},
    {"use-ansi", "ANSI", "ansi_parts"},
    {"use-chinese", "CHINESE", nullptr},
    {"use-jis", "JIS", "jis_parts"},
};

// Most often the catalogue may not be written, so that the group could not be copied in.
std::string not_installed(const Standard& standard) {
  // Needs a main_group, since adding a null pointer to a std::string is undefined; initialize()
  // skips such rows before it gets here.
  return std::string("the catalogue has no part in ") + standard.main_group +
         ", that standard's group: a start copies the group in where it is missing and the "
         "catalogue may be written; where it may not, have the catalogue made writable, or have "
         "whoever may write it copy the group in";
}

class VorgabenDialog : public Dialog {
 public:
  using Dialog::Dialog;

  static Definition define() {
    using namespace declare;
    // "use-chinese" has no row, yet it belongs to the exclusive set, so a stored CHINESE has a
    // cell to be held in.
    return {
        .name = "kx-catalog-vorgaben",
        .title = Message::defaults,
        .help_anchor = "Vorgaben",
        .variables =
            {
                subtitle("t0", Message::heading_standard),
                choice("use-din", Message::din),
                choice("use-din-en", Message::din_en),
                choice("use-din-din-en", Message::din_and_din_en),
                choice("use-ansi", Message::ansi),
                choice("use-jis", Message::jis),
                choice("use-chinese", {}).without_row(),
                subtitle("t1_1", Message::heading_examples),
                push("install_examples", Message::install_examples,
                     &VorgabenDialog::install_examples),
                subtitle("t2", Message::heading_material),
                boolean("meld", Message::warn_unknown_material),
                subtitle("t3", Message::heading_representation),
                choice("v_exakt", Message::exact, ValueType::grouped_boolean),
                choice("v_ver", Message::simplified, ValueType::grouped_boolean),
            },
        .mutual_exclusion = {{"v_exakt", "v_ver"},
                             {"use-din", "use-din-en", "use-din-din-en", "use-ansi", "use-jis",
                              "use-chinese"}},
        .aspects = {.enable = true},
    };
  }

 private:
  // The defaults as they stand when it opens, which another host may have stored since this one
  // started.
  void initialize() override {
    shown_ = current_defaults(module_);
    for (const Standard& standard : standards) {
      Cell<bool> chosen{slot(standard.variable)};
      // At most one toggle comes on, as the names in the table differ; a stored standard that
      // matches none of them leaves all off.
      chosen.set(shown_.standard == Value(standard.name));
      if (!standard.main_group) continue;
      const bool installed =
          module_.library.kx_catalog_check_installed_standard(standard.main_group);
      // Changes the status and not the value: with ANSI stored and no "ansi_parts" in the
      // catalogue, the ANSI toggle is on but disabled.
      vn_set_variable_status(chosen, {.enable = installed});
      slot(standard.variable).disabled_because = installed ? "" : not_installed(standard);
    }
    meld_.set(shown_.warn_unknown_material);
    v_ver_.set(shown_.simplified);
    // Derived from v_ver_ and not read back: OK takes the representation from v_ver_ alone.
    v_exakt_.set(!v_ver_);
  }

  void install_examples() { module_.loop.put_buffer("library_parts_migration_examples"); }

  // A standard that is unknown or not installed stays until another is chosen.
  Value ok() override {
    Defaults chosen{
        .warn_unknown_material = *meld_, .simplified = *v_ver_, .standard = shown_.standard};
    // The first toggle that is on wins: with "use-jis" on, "DIN" as shown becomes "JIS"; with none
    // on, the loop runs out and "DIN" remains.
    for (const Standard& standard : standards) {
      if (!Cell<bool>(slot(standard.variable))) continue;
      chosen.standard = standard.name;
      break;
    }
    change_defaults(module_, shown_, chosen);
    if (standards_name(module_) != standard_at_start_) module_.browser.kx_cat_uict_init();
    return module_.browser.kx_cat_uict_init();
  }

  // Taken when the dialog is constructed, before initialize() runs, so that OK can tell whether
  // the standard's name has changed since.
  std::string standard_at_start_ = standards_name(module_);
  Defaults shown_;
  Cell<bool> meld_{slot("meld")};        // warn about an unknown material
  Cell<bool> v_exakt_{slot("v_exakt")};  // exact models
  Cell<bool> v_ver_{slot("v_ver")};      // simplified models
};

}  // namespace

void register_kx_catalog_vorgaben(Module& module) { register_dialog<VorgabenDialog>(module); }

}  // namespace catalog
