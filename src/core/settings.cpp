#include "core/settings.h"

#include <algorithm>
#include <span>

#include "addon/library.h"
#include "addon/startup.h"
#include "addon/variables.h"
#include "dialog/definition.h"
#include "host/system.h"

namespace catalog {
namespace {

struct Field {
  const char* key;
  const char* variable;
};

constexpr const char* defaults_key = "Quorvantis_standard_parts";
constexpr Field warning_field{"message_unknown_material", variable::kx_catalog_warning_werkst};
// True means simplified, against the key's name; stored records rely on that.
constexpr Field representation_field{"exact_models", variable::kx_catalog_ver_darst};
constexpr Field standards_field{"standards", variable::kx_catalog_standards_name};
// Written only into a record made where none is stored, and never read back.
constexpr Field material_field{"default_material", variable::kx_catalog_default_werkst};

constexpr const char* last_part_key = "Quorvantis_last_standard_part";
constexpr Field last_part_fields[] = {
    {"typ", variable::kx_catalog_g_typ},         {"para1", variable::kx_catalog_parameter_verz},
    {"para2", variable::kx_catalog_g_varflags},  {"para3", variable::kx_catalog_g_titel},
    {"para4", variable::kx_catalog_g_gridwerte}, {"para5", variable::kx_catalog_g_var_titel},
    {"para6", variable::kx_catalog_g_varwerte}};

bool persistence_is_on(const Module& module) {
  return module.get(variable::kx_zoravex_persistent_data) &&
         module.get(variable::kx_catalog_persistent_data);
}

std::string application(const Module& module) {
  return module.get(variable::kx_zoravex_name).text_or_empty();
}

std::optional<Value> read_record(Module& module, const char* key) {
  return module.persistent_data.vn_get_persistent_data(application(module), key);
}

bool write_record(Module& module, const char* key, std::span<const Field> fields) {
  if (!persistence_is_on(module)) return false;
  List record;
  for (const Field& field : fields) {
    record.emplace_back(Keyword{field.key});
    record.push_back(module.get(field.variable));
  }
  return module.persistent_data.vn_set_persistent_data(application(module), key, record);
}

void take(Module& module, const Value& record, const Field& field) {
  module.set(field.variable, record.property(field.key));
}

Defaults session_defaults(const Module& module) {
  return {.warn_unknown_material = static_cast<bool>(module.get(warning_field.variable)),
          .simplified = static_cast<bool>(module.get(representation_field.variable)),
          .standard = module.get(standards_field.variable)};
}

void set_session_defaults(Module& module, const Defaults& defaults) {
  module.set(warning_field.variable, defaults.warn_unknown_material);
  module.set(representation_field.variable, defaults.simplified);
  module.set(standards_field.variable, defaults.standard);
}

// A key that the record lacks gives false, and a stored standard is not validated, on purpose.
Defaults stored_over(Defaults defaults, const std::optional<Value>& record) {
  if (!record) return defaults;
  defaults.warn_unknown_material = static_cast<bool>(record->property(warning_field.key));
  defaults.simplified = static_cast<bool>(record->property(representation_field.key));
  if (const Value& standard = record->property(standards_field.key)) defaults.standard = standard;
  return defaults;
}

// Whether the record is a list of keyword and value pairs, NIL among them.
bool is_property_list(const Value& record) {
  if (!record) return true;
  const List& items = record.items();
  if (items.empty() || items.size() % 2 != 0) return false;
  for (std::size_t at = 0; at < items.size(); at += 2) {
    if (!items[at].keyword()) return false;
  }
  return true;
}

// The property list with each field given its value where it holds another, in its place: fields
// that this module does not write, as another version of it may, stay, and so does the order, so
// that the same values make the same record and nothing is written. A field that the record lacks
// is added only to hold something, since a missing field holds NIL already.
Value with_fields(const Value& record, const List& fields) {
  List items = record ? record.items() : List();
  for (std::size_t field = 0; field + 1 < fields.size(); field += 2) {
    const std::string& key = fields[field].keyword()->name;
    const Value& value = fields[field + 1];
    std::size_t held = 0;
    while (held < items.size() && !items[held].is_keyword(key)) held += 2;
    if (held < items.size()) {
      items[held + 1] = value;
    } else if (value) {
      items.push_back(fields[field]);
      items.push_back(value);
    }
  }
  return items;
}

}  // namespace

void read_stored_settings(Module& module) {
  if (std::ranges::find(variable::standards, standards_name(module)) == variable::standards.end())
    module.set(variable::kx_catalog_standards_name, variable::fallback_standard);
  if (!persistence_is_on(module)) return;

  set_session_defaults(module, current_defaults(module));
  if (const std::optional<Value> record = read_record(module, last_part_key)) {
    for (const Field& field : last_part_fields) take(module, *record, field);
  }
}

Defaults current_defaults(Module& module) {
  const Defaults session = session_defaults(module);
  return persistence_is_on(module) ? stored_over(session, read_record(module, defaults_key))
                                   : session;
}

void change_defaults(Module& module, const Defaults& shown, const Defaults& chosen) {
  // Only what the user changed is written: a field left as it was shown stays as the store has it,
  // so that `1` stays `1` and a record without a standard keeps none, with which each session
  // keeps the standard of its own settings. Nothing changed is nothing to write.
  Defaults session = session_defaults(module);
  // The switches as this session reads them where none is stored, to which another host's first
  // record is compared; a standard that a record lacks reads as the session's own, as none does.
  const List unstored{Keyword{warning_field.key}, session.warn_unknown_material,
                      Keyword{representation_field.key}, session.simplified};
  List fields;
  if (chosen.warn_unknown_material != shown.warn_unknown_material) {
    session.warn_unknown_material = chosen.warn_unknown_material;
    fields.insert(fields.end(), {Keyword{warning_field.key}, chosen.warn_unknown_material});
  }
  if (chosen.simplified != shown.simplified) {
    session.simplified = chosen.simplified;
    fields.insert(fields.end(), {Keyword{representation_field.key}, chosen.simplified});
  }
  if (chosen.standard != shown.standard) {
    session.standard = chosen.standard;
    fields.insert(fields.end(), {Keyword{standards_field.key}, chosen.standard});
  }
  if (!persistence_is_on(module)) return set_session_defaults(module, session);

  if (!fields.empty()) {
    // Where none is stored, or what is stored is no property list, the record is made anew with
    // the add-on's material and the switches as they were shown too, since a missing switch reads
    // as off. The material is never written over a stored record, as no user chose it.
    Value anew = with_fields(List{Keyword{material_field.key}, module.get(material_field.variable),
                                  Keyword{warning_field.key}, chosen.warn_unknown_material,
                                  Keyword{representation_field.key}, chosen.simplified},
                             fields);
    // Made over the record as the store holds it under its lock, so that another host's OK that
    // comes just before this write cannot be lost.
    module.persistent_data.change_persistent_data(
        application(module), defaults_key,
        [fields = std::move(fields), anew = std::move(anew)](const std::optional<Value>& record) {
          return record && is_property_list(*record) ? with_fields(*record, fields) : anew;
        },
        unstored);
  }
  set_session_defaults(module, current_defaults(module));
}

void store_default_window_size(Module& module) {
  constexpr double last_version_without_record = 16.99;
  if (module.product.kx_get_vn_version_nr() <= last_version_without_record) return;
  // No user chose it: a store that cannot take it now leaves it without a word, and the next start
  // offers it again. A size stored already, the user's own among them, stays.
  const List size{Keyword{"width"}, 730, Keyword{"height"}, 650};
  module.persistent_data.offer_persistent_data("ALL", "KX-CATALOG-MAIN-DS",
                                               List{Keyword{"size"}, size});
}

bool kx_catalog_set_persist_data_last_part(Module& module) {
  return write_record(module, last_part_key, last_part_fields);
}

std::string standards_name(const Module& module) {
  return module.get(variable::kx_catalog_standards_name).text_or_empty();
}

std::string kx_catalog_get_main_group_name(const Module& module) {
  const std::string standard = standards_name(module);
  if (standard == "ANSI") return "ansi_parts";
  if (standard == "JIS") return "jis_parts";
  if (standard == "CHINESE") return "chinese_parts";
  return "normteile";
}

Value kx_catalog_set_standards_name(Module& module, const Value& name,
                                    bool read_from_persistent_data) {
  const std::string before = standards_name(module);
  module.set(variable::kx_catalog_standards_name, name);
  if (read_from_persistent_data) {
    module.set(variable::kx_catalog_standards_name,
               stored_over(session_defaults(module), read_record(module, defaults_key)).standard);
  }
  return standards_name(module) == before ? Value() : module.browser.kx_cat_uict_init();
}

bool last_part_is_stored(const Module& module) {
  return module.get(variable::kx_catalog_g_typ) == Value("PART");
}

void show_no_last_part(Module& module, Message message) {
  const std::optional<std::string> failure =
      persistence_is_on(module) ? module.persistent_data.read_failure() : std::nullopt;
  if (!failure) return module.show_error(message);
  module.displays.vn_display_error(
      "the last part is not known, since the stored settings cannot be read: " + *failure);
}

std::string last_part_path(const Module& module) {
  if (!module.get(variable::kx_catalog_g_typ)) return {};
  const char* holder = last_part_is_stored(module) ? variable::kx_catalog_g_titel
                                                   : variable::kx_catalog_parameter_verz;
  return module.get(holder).text_or_empty();
}

}  // namespace catalog
