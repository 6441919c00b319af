#include <array>
#include <iterator>
#include <utility>

#include "addon/variables.h"
#include "core/menus.h"
#include "core/model_management.h"
#include "entry/activation.h"
#include "entry/named_procedures.h"
#include "host/error.h"
#include "host/revision.h"
#include "host/system.h"

namespace catalog {
namespace {

void define_variable(Module& module, const char* name, Value value) {
  module.runtime.declare_special(name);
  module.set(name, std::move(value));
}

// No separator is put in, on purpose: the directory's text ends in one, or is meant as a prefix.
std::string program_path(Module& module, const char* program) {
  const char* ending = module.system.vn_inq_platform() == Platform::hp_ux ? "" : "pc.exe";
  return module.get(variable::kx_normteil_verz).text_or_empty() + program + ending;
}

// The catalogue's external programs: front end, its end, administration and store.
constexpr std::pair<const char*, const char*> programs[] = {
    {"kx-catalog-modul::*kx-catalog-qel-kommando*", "plomvek"},
    {"kx-catalog-modul::*kx-catalog-userinterface-ende*", "plomtar"},
    {"kx-catalog-modul::*kx-catalog-userinterface-verwaltung*", "plomgid"},
    {"kx-catalog-modul::*kx-catalog-userinterface-save*", "plomsor"},
};
using ProgramPaths = std::array<std::string, std::size(programs)>;

ProgramPaths program_paths(Module& module) {
  ProgramPaths paths;
  for (std::size_t i = 0; i < paths.size(); ++i)
    paths[i] = program_path(module, programs[i].second);
  return paths;
}

void define_variables(Module& module, const ProgramPaths& paths) {
  for (std::size_t i = 0; i < paths.size(); ++i)
    define_variable(module, programs[i].first, paths[i]);

  define_variable(module, variable::kx_catalog_all_main_company_groups,
                  List{"firma", "company", "jis_company", "chinese_company", "mist", "trash"});
  module.runtime.declare_special(variable::kx_catalog_language_dependent_columns_substitute);
  define_variable(module, variable::kx_catalog_load_last_owner_path, {});
  module.runtime.declare_special(variable::kx_cat_uict_pixel_postfix);
  define_variable(module, variable::kx_catalog_jvxe_module_name, "HALVORSK_INTEGRATION");
  define_variable(module, variable::kx_catalog_pnull_ruecksetzen, true);
}

double read_pi(Module& module, const List& constants) {
  const auto pi = constants.empty()
                      ? std::nullopt
                      : module.runtime.string_to_object(constants.front().text_or_empty()).number();
  if (!pi) throw Error("the module's constant data lacks pi");
  return *pi;
}

void initialize(Module& module) {
  constexpr Arity any_arguments{0, Arity::any};
  // All that is read comes first, so that a failure for want of it defines nothing.
  const List constants = module.runtime.set_VV_data(module.data);
  module.pi = read_pi(module, constants);
  const ProgramPaths paths = program_paths(module);

  define_procedure(module, "kx-catalog-init", kx_catalog_init);
  define_procedure(module, "kx-catalog-load-qde-macros", kx_catalog_load_qde_macros);
  define_procedure(module, "kx-catalog-load-jvxe-macros", kx_catalog_load_jvxe_macros,
                   any_arguments);
  define_procedure(module, "kx-catalog-activate", kx_catalog_init);
  define_variables(module, paths);

  define_procedure(module, "kx-catalog-add-ribbon-buttons", kx_catalog_add_ribbon_buttons);
  define_procedure(module, "kx-catalog-add-to-menu", kx_catalog_add_to_menu);
  define_procedure(module, "kx-catalog-enable-dyn-para-commands",
                   kx_catalog_enable_dyn_para_commands, any_arguments);
  define_procedure(module, "kx-catalog-disable-dyn-para-commands",
                   kx_catalog_disable_dyn_para_commands, any_arguments);

  define_procedure(module, "kx-catalog-define-dialogs", kx_catalog_define_dialogs);
  define_core_procedures(module);
}

}  // namespace
}  // namespace catalog

// Exported for the host's loader, which loads no module of another revision than its own.
extern "C" const std::int32_t catalog_boundary_revision = catalog::boundary_revision;

// Called once when the host loads the file. It only defines; activation does the rest.
extern "C" void catalog_initialize(const std::uint8_t* data, std::int32_t length,
                                   catalog::Module* module) {
  module->data = {data, length > 0 ? static_cast<std::size_t>(length) : 0};
  catalog::initialize(*module);
}
