#pragma once

#include <string>

#include "addon/module.h"

// The standard in use, and the records that the module keeps in the host's persistent store.
namespace catalog {

// Settles the standards name and takes over the stored defaults and the stored last part.
void read_stored_settings(Module& module);
// Gives the catalogue's main window its first size, whatever the persistence switches say, where
// none is stored and the store can take it now; else it says nothing.
void store_default_window_size(Module& module);

// What the defaults dialog shows and sets.
struct Defaults {
  bool warn_unknown_material = false;
  bool simplified = false;
  Value standard;
};
// The defaults as they stand now: as stored, since another host that shares the store may have
// changed them after this session read them, and else the session's own.
Defaults current_defaults(Module& module);
// Changes the defaults that differ in `chosen` from what was `shown`, and no other: in the store,
// over the stored ones as they stand when it writes, while the persistence switches are on, and
// then in the session as the store has them. So what another host stored while the dialog was
// open stays, also when it stores it at the same moment, and where nothing differs nothing is
// written.
void change_defaults(Module& module, const Defaults& shown, const Defaults& chosen);
// False when nothing was stored.
bool kx_catalog_set_persist_data_last_part(Module& module);

std::string standards_name(const Module& module);
// The group under which the current standard's parts lie.
std::string kx_catalog_get_main_group_name(const Module& module);
// A stored standard beats the argument, on purpose. NIL unless the standard has changed.
Value kx_catalog_set_standards_name(Module& module, const Value& name,
                                    bool read_from_persistent_data);

// Whether the last part is a stored one rather than a parametric one.
bool last_part_is_stored(const Module& module);
// The last part's catalogue path; empty when there is none.
std::string last_part_path(const Module& module);
// Shows that there is no last part: the message, or why the store that would keep it cannot be
// read.
void show_no_last_part(Module& module, Message message);

}  // namespace catalog
