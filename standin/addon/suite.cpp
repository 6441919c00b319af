#include "standin/addon/suite.h"

#include "addon/variables.h"
#include "standin/host/lisp.h"

namespace standin {

void Suite::unavailable(const std::string& what) {
  throw Error(what + " is not available in the stand-in");
}

// A plain procedure, so that an open dialog goes on.
void Suite::define_unavailable(const std::string& command) {
  const std::string name = "kx-catalog-modul::" + lower_case(command);
  // Accepts any number of arguments, so that a call always ends in this error and not in one about
  // its arguments. The command name is captured by value because the procedure outlives this call.
  host_.environment.MFnew(name, {0, Arity::any},
                          [command](const List&) -> Value { unavailable(command); });
  // Makes the name usable in pux without its package prefix, taking the place of any symbol of
  // that name there.
  host_.environment.shadowing_import(name, "pux");
}

void Suite::kx_load(const std::string& directory, const std::string& file) {
  // Shows the error and returns, unlike unavailable, which throws.
  host_.terminal.vn_display_error("the macro file " + directory + file +
                                  " is not available in the stand-in");
}

void Suite::kx_catalog_define_language_dependent_columns_substitute() {
  host_.environment.set(variable::kx_catalog_language_dependent_columns_substitute, {});
}

void Suite::kx_cat_uict_create_parts_win_dir() {
  // An empty string means that there is nothing to report.
  if (const std::string notes = files_.create(); !notes.empty()) host_.terminal.warn(notes);
}

// What runs that were stopped long ago left behind, in the home and throughout the catalogue.
void Suite::kx_cat_uict_copy_all_groups_to_user_dir() {
  // Leftovers are cleared before the sample is installed. The home and the catalogue are separate
  // calls with different flags, since only the catalogue is searched throughout.
  remove_stale_temporaries(host_.home, false);
  remove_stale_temporaries(files_.root(), true);
  for (const std::string& note : files_.install_sample()) host_.terminal.warn(note);
}

void Suite::kx_catalog_define_einbau_dialogs() {
  define_unavailable("kx-catalog-einbau-festlegen-dialog");
  define_unavailable("kx-catalog-einbau-erz-aesatz-dialog");
}

void Suite::kx_catalog_define_avail_cmds() {
  // Without this, defining the commands a second time would list each name twice. The table needs
  // no clearing, because the same keys are simply assigned again.
  availability_names_.clear();
  const auto define = [this](const std::string& name, const std::string& line,
                             std::function<std::string()> disabled_because = {}) {
    // The key is in lower case, while the entry keeps the spelling for messages: LoadStandardPart
    // is found under loadstandardpart.
    available_[lower_case(name)] = {name, line, std::move(disabled_because)};
    availability_names_.push_back(name);
  };
  // As the add-on's menu follows the modules: a part with relations needs one of them.
  const auto without_dynamic_modelling = [this]() -> std::string {
    // Runs at each query and not at definition, so a module activated later counts. One active
    // module is enough, and an empty answer means that the command is enabled.
    for (const char* module : {"DYNAMIC_PARAMETRICS", "DYN_RELATIONS"}) {
      if (host_.system.module_active_p_fnc(module)) return {};
    }
    return "it needs one of the dynamic-modelling modules DYNAMIC_PARAMETRICS and DYN_RELATIONS, "
           "and neither is active; the settings make one active, as :modules "
           "(\"DYNAMIC_PARAMETRICS\") does";
  };

  // The kind goes into the middle of each name, so Linear gives LoadLinearStandardPart. Three
  // kinds with five commands each make fifteen entries; the empty kind gives the plain names.
  for (const auto& [kind, dialog] :
       {std::pair<std::string, std::string>{"", "kx-catalog-laden-dialog"},
        {"Linear", "kx-catalog-laden-linear-dialog"},
        {"Radial", "kx-catalog-laden-radial-dialog"}}) {
    define("Load" + kind + "StandardPart", dialog + " :neu :on");
    define("Load" + kind + "LastGroup", dialog + " :letzte-gruppe :on :neu :on");
    define("Load" + kind + "LastPara", dialog + " :letztes-para :on :neu :on");
    define("Load" + kind + "LastStandardPart", dialog + " :neu :off");
    define("Copy" + kind + "StandardPart", dialog + " :tbgr-in-memory");
  }
  // The two replacing commands run the same dialog and differ only in the value after :einzeln.
  define("ReplaceStandardPart", "kx-catpos-part-ersetzen-ex :einzeln 1 :ziel");
  define("ReplaceSharedStandardPart", "kx-catpos-part-ersetzen-ex :einzeln 0 :ziel");
  define("StoreStandardPart", "kx-catalog-save-dialog :teil");
  define("StoreWpExtrusion", "kx-catalog-save-wp-extrude-dialog");
  // The only command here with a condition; the others leave it empty and count as enabled.
  define("StoreDynStandardPart", "kx-catalog-save-dyn-dialog :teil", without_dynamic_modelling);
  define("SetRefsystStandardPart", "kx-pnull-dir-dialog :teil_bgr");
  define("WpFromRefsystStandardPart", "kx-pnull-ae-ksyst-dialog :teil_bgr");
  define("AddFavoriteStandardPart", "kx-catalog-add-favorite");
  define("RemoveFavoriteStandardPart", "kx-catalog-remove-favorite");
  define("DefaultsStandardPart", "kx-catalog-vorgaben");

  for (const char* name : {"OpenStandardPartBrowser",
                           "UpdateStandardPart",
                           "StandardPartCheck",
                           "StandardPartCheckTable",
                           "SetKoordSystStandardPart",
                           "WpSetFromKoordSystStandardPart",
                           "CreateStandardPartGroup",
                           "ModifyStandardPartGroup",
                           "DeleteStandardPartGroup",
                           "CreateStandardPartPart",
                           "ModifyStandardPartPart",
                           "DeleteStandardPartPart",
                           "CreateStandardPartPara",
                           "ModifyStandardPartPara",
                           "CopyStandardPartPara",
                           "DeleteStandardPartPara",
                           "CreateStandardPartInfo",
                           "CreateStandardPartUrlInfo",
                           "DeleteStandardPartInfo",
                           "CreateIcon",
                           "ShowLastIcon",
                           "ShowIcon"}) {
    define_unavailable(name);
    // Entered in the list of names only, not in the table, so available_command returns null for
    // these.
    availability_names_.emplace_back(name);
  }
}

bool Suite::kx_catalog_get_qj_loesung() {
  const Value mode = host_.environment.symbol_value(variable::kx_catalog_qj_integration);
  // Modes 1 and 2 count; the 0 that the settings use by default does not.
  return mode == Value(1) || mode == Value(2);
}

// Expects the name in lower case, as the table is keyed. The pointer leads into the table entry,
// so defining the commands again changes the text behind it.
const std::string* Suite::available_command(const std::string& name) const {
  const auto found = available_.find(name);
  return found == available_.end() ? nullptr : &found->second.line;
}

void Suite::require_enabled(const std::string& name) const {
  const auto found = available_.find(name);
  // An unknown name passes without an error, so this does not tell whether a command exists;
  // available_command does.
  if (found == available_.end() || !found->second.disabled_because) return;
  // The condition is evaluated once and its text kept, since the same answer both decides and
  // explains.
  if (const std::string cause = found->second.disabled_because(); !cause.empty())
    throw Error(found->second.name + " is not available now: " + cause);
}

}  // namespace standin
