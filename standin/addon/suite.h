#pragma once

#include <functional>
#include <map>

#include "addon/couplings.h"
#include "addon/startup.h"
#include "standin/addon/catalog_files.h"
#include "standin/addon/settings.h"

namespace standin {

// The add-on's frame and the modules of which the stand-in has nothing. Start-up steps without a
// counterpart here only leave their name; commands and couplings say that they are not available.
class Suite : public Product, public Startup, public Administration, public Couplings {
 public:
  Suite(Host& host, const Settings& settings, const CatalogFiles& files)
      : host_(host), settings_(settings), files_(files) {}

  double kx_get_vn_version_nr() override { return settings_.host_version; }
  std::string kx_get_language_string() override { return settings_.language; }
  bool kx_fluentui_active_p() override { return settings_.ribbon; }
  bool kx_is_modeling() override { return settings_.modeling; }
  bool kx_inq_new_zvx_winui() override { return settings_.new_window_ui; }
  void kx_zoravex_create_base_ribbon_if_not_exist(const std::string& tab) override {
    host_.menus.add_ribbon_tab(tab);
  }
  void kx_help(const std::string& reference) override {
    host_.terminal.display("Help: " + reference);
  }
  void kx_load(const std::string& directory, const std::string& file) override;

  void kx_catalog_define_language_dependent_columns_substitute() override;
  std::string kx_cat_uict_get_company_dir() override { return files_.root().string(); }
  void kx_cat_uict_create_parts_win_dir() override;
  void kx_cat_uict_copy_all_groups_to_user_dir() override;
  void kx_catalog_define_einbau_dialogs() override;
  void kx_catalog_define_akt_dialogs() override {
    define_unavailable("kx-catalog-aktualisieren-dialog");
  }
  void kx_catalog_check_init() override { steps_.emplace_back("check"); }
  void kx_catalog_define_migr_dialogs() override { steps_.emplace_back("migration"); }
  void kx_catalog_define_migr_examples_dialogs() override {
    define_unavailable("library_parts_migration_examples");
  }
  void kx_catalog_init_cancelled_standards() override {
    steps_.emplace_back("cancelled standards");
  }
  void kx_catalog_loesche_auslieferungsumfang_ltab() override {
    steps_.emplace_back("delivery table");
  }
  void kx_catalog_define_avail_cmds() override;
  void kx_catalog_read_csl_file(const std::string& table, const std::string& path) override {
    steps_.push_back(table + " " + path);
  }
  void kx_catalog_read_attr_csl_files() override { steps_.emplace_back("attribute files"); }
  void kx_catalog_read_sid_csl_files() override { steps_.emplace_back("identifier files"); }
  void kx_catalog_read_release_parts_file() override { steps_.emplace_back("released parts"); }
  void kx_cat_uict_init_last_input_ltab() override { steps_.emplace_back("last inputs"); }
  void kx_catalog_check_installed_standards() override {
    steps_.emplace_back("installed standards");
  }
  void kx_catalog_ui_browser_init(int width, int height) override {
    steps_.push_back("browser " + std::to_string(width) + " " + std::to_string(height));
  }
  void kx_catalog_define_ui_browser_dialogs() override {
    define_unavailable("kx-cat-uict-call-verw-window");
  }
  Value kx_catalog_open_ui_browser_after_startup() override { return true; }

  Value kx_catalog_verwaltung() override { unavailable("the catalogue administration"); }
  void kx_catalog_browser_init(int /*width*/, int /*height*/) override {
    steps_.emplace_back("administration browser");
  }
  void kx_catalog_activate_adm_menu() override { unavailable("the administration menu"); }

  // No coupling can be activated here, so this succeeds just when none is needed.
  bool kx_catalog_activate_qj_kopp() override { return !kx_catalog_get_qj_loesung(); }
  bool kx_catalog_activate_qd_kopp() override { return true; }
  bool kx_catalog_get_qj_loesung() override;
  bool kx_catalog_get_qd_loesung() override { return false; }
  bool kx_catalog_qde_check_release_field_in_qd(const std::string& /*field*/) override {
    return false;
  }
  void kx_catalog_init_qd_list() override { no_coupling(); }
  void kx_catalog_set_akt_bgr_name() override { no_coupling(); }
  PartNumber kx_catalog_get_tnr_for_part() override { no_coupling(); }
  void kx_catalog_lade_qj_normteil(const Value& /*number*/) override { no_coupling(); }
  void kx_catalog_lade_jvxe_normteil(const PartNumber& /*number*/, const Value& /*titel*/,
                                     const Value& /*varflags*/, const Value& /*typ*/) override {
    no_coupling();
  }
  void kx_catalog_lade_qde_normteil(const PartNumber& /*number*/, const Value& /*titel*/) override {
    no_coupling();
  }
  Value kx_catalog_owner_aendern(const Value& /*part*/, const Value& /*assembly*/) override {
    no_coupling();
  }
  void kx_catalog_load_part_from_vornith(const std::string& name) override {
    unavailable("the outside source of " + name);
  }

  // The command line behind an availability name in lower case; null when there is none.
  const std::string* available_command(const std::string& name) const;
  // Every availability name, as the menus and documents spell it, also of the commands that are
  // not available here.
  const std::vector<std::string>& availability_names() const { return availability_names_; }
  // Fails, and says why, where the name's command is not available now, as a host disables its
  // button; the command's dialog itself would end without a word. The name is in lower case.
  void require_enabled(const std::string& name) const;
  const std::vector<std::string>& steps() const { return steps_; }

 private:
  [[noreturn]] static void unavailable(const std::string& what);
  [[noreturn]] static void no_coupling() { unavailable("model management"); }
  void define_unavailable(const std::string& command);

  Host& host_;
  const Settings& settings_;
  const CatalogFiles& files_;
  struct Availability {
    std::string name;  // as the host spells it
    std::string line;
    // Why the command is not available now; empty while it is.
    std::function<std::string()> disabled_because;
  };
  std::map<std::string, Availability> available_;
  std::vector<std::string> availability_names_;
  std::vector<std::string> steps_;
};

}  // namespace standin
