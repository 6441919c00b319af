/*
 * Decides from one integer setting how the catalogue works with outside management systems. In
 * some modes a system is used only while its client module runs, in others it is required.
 * `subscribe_macro_loaders` ties the loading of macros to activation events, while
 * `kx_catalog_get_qd_or_qj_state` gathers the checks into one answer, which
 * `cancel_unless_coupled` turns into a cancelled dialog.
 */
#include "core/model_management.h"

#include "addon/couplings.h"
#include "addon/startup.h"
#include "addon/variables.h"
#include "host/action_loop.h"
#include "host/system.h"

namespace catalog {
namespace {

enum class Mode : std::int64_t {
  work_management_1 = 1,
  work_management_2 = 2,
  qde_when_running = 11,
  qde_always = 12,
  jvxe_when_running = 21,
  jvxe_always = 22,
  outside_part_source = 52,
};

constexpr const char* qde_module = "Tessalorn";

// A value that is no integer becomes 0, and a number not listed above is kept. Neither matches a
// mode, so no macros are subscribed and neither system counts as required or in use.
Mode mode(const Module& module) {
  return static_cast<Mode>(module.get(variable::kx_catalog_qj_integration).integer().value_or(0));
}

std::string jvxe_module(const Module& module) {
  return module.get(variable::kx_catalog_jvxe_module_name).text_or_empty();
}

bool qde_is_running(Module& module) {
  return module.system.license_free_module_active_p(qde_module);
}

bool jvxe_is_running(Module& module) {
  const std::string name = jvxe_module(module);
  return module.system.license_free_module_active_p(name) ||
         module.system.module_active_p_fnc(name);
}

void load_macros(Module& module, const char* file) {
  module.product.kx_load(module.get(variable::kx_catalog_verzeichnis).text_or_empty(), file);
}

bool check_release_field(Module& module) {
  // A system that is required but not running passes here, since the caller has already shown that
  // refusal.
  if (!kx_catalog_get_qde_loesung(module) || !qde_is_running(module)) return true;
  const std::string field = module.get(variable::kx_catalog_qd_release_field).text_or_empty();
  if (module.couplings.kx_catalog_qde_check_release_field_in_qd(field) ||
      module.get(variable::kx_catalog_qd_use_symb_version)) {
    return true;
  }
  // An error with its remedy, as the check's other refusals are: the command does not run.
  module.displays.vn_display_error(module.text(Message::release_field_missing, {field}) + " " +
                                   module.text(Message::release_field_remedy));
  return false;
}

}  // namespace

void subscribe_macro_loaders(Module& module) {
  const Mode now = mode(module);
  // Modes 1, 2, 11 and 21 subscribe the loaders of both systems, 12 can subscribe only the first
  // and 22 only the second. The mode is read once, so changing it later leaves the subscriptions
  // as they are.
  const bool either = now == Mode::work_management_1 || now == Mode::work_management_2 ||
                      now == Mode::qde_when_running || now == Mode::jvxe_when_running;
  const std::string workgroup = jvxe_module(module);
  System& system = module.system;

  if ((either || now == Mode::qde_always) && workgroup != qde_module) {
    system.vn_subscribe_event(system.vn_license_free_module_activation_event(qde_module),
                              [&module] { kx_catalog_load_qde_macros(module); });
  }
  if (either || now == Mode::jvxe_always) {
    // The name may belong to either kind of module, so both events are subscribed, just as
    // `jvxe_is_running` asks both ways.
    const auto load = [&module] { kx_catalog_load_jvxe_macros(module); };
    system.vn_subscribe_event(system.vn_license_free_module_activation_event(workgroup), load);
    system.vn_subscribe_event(system.module_activation_event_fnc(workgroup), load);
  }
}

void kx_catalog_load_qde_macros(Module& module) { load_macros(module, "catqde"); }

void kx_catalog_load_jvxe_macros(Module& module) { load_macros(module, "catjvxe"); }

bool kx_catalog_activate_qde_kopp(Module& module) {
  return mode(module) != Mode::qde_always || qde_is_running(module);
}

bool kx_catalog_activate_jvxe_kopp(Module& module) {
  return mode(module) != Mode::jvxe_always || jvxe_is_running(module);
}

// In mode 12 the system counts as in use even while its module is stopped, and
// `kx_catalog_activate_qde_kopp` reports the lack. In mode 11 a stopped module means only that it
// is not in use.
bool kx_catalog_get_qde_loesung(Module& module) {
  return mode(module) == Mode::qde_always ||
         (mode(module) == Mode::qde_when_running && qde_is_running(module));
}

bool kx_catalog_get_jvxe_loesung(Module& module) {
  return mode(module) == Mode::jvxe_always ||
         (mode(module) == Mode::jvxe_when_running && jvxe_is_running(module));
}

bool kx_catalog_get_qd_or_qj_state(Module& module) {
  Couplings& couplings = module.couplings;
  bool usable = true;
  // Only ever sets `usable` to false, so a later check that passes cannot undo an earlier refusal.
  const auto require = [&](bool condition, Message otherwise) {
    if (condition) return;
    module.show_error(otherwise);
    usable = false;
  };

  require(couplings.kx_catalog_activate_qj_kopp(), Message::work_management_unavailable);
  require(couplings.kx_catalog_activate_qd_kopp() && kx_catalog_activate_qde_kopp(module),
          Message::model_management_unavailable);
  require(kx_catalog_activate_jvxe_kopp(module), Message::workgroup_unavailable);
  if (!check_release_field(module)) usable = false;
  if (couplings.kx_catalog_get_qd_loesung()) couplings.kx_catalog_init_qd_list();
  return usable;
}

void cancel_unless_coupled(Module& module) {
  if (!kx_catalog_get_qd_or_qj_state(module)) module.loop.cancel();
}

bool uses_outside_part_source(const Module& module) {
  return mode(module) == Mode::outside_part_source;
}

}  // namespace catalog
