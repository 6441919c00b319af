/*
 * Answers the add-on's questions about environment, files and modules, and keeps its logical
 * tables in memory. Activating or deactivating a module changes the set first and then runs the
 * handlers subscribed under the event's name. The table calls look up a table by name, turn column
 * names into cell positions, and match rows by comparing one cell with a value.
 */
#include "standin/host/system.h"

#include <algorithm>
#include <cstdlib>

#include "standin/host/files.h"

namespace standin {

std::optional<std::string> HostSystem::vn_sys_getenv(const std::string& name) {
  const char* value = std::getenv(name.c_str());
  return value ? std::optional<std::string>(value) : std::nullopt;
}

bool HostSystem::vn_inq_file_status(const std::string& path) { return is_present(path); }

void HostSystem::vn_subscribe_event(const Event& event, std::function<void()> handler) {
  // Adds to the handlers already there; subscribing the same one twice makes it run twice.
  handlers_.emplace(event.name, std::move(handler));
}

void HostSystem::activate(const std::string& module) {
  // Entered before the event is raised, so that a handler that asks whether the module is active
  // gets yes.
  modules_.insert(module);
  raise(module_activation_event_fnc(module));
}

void HostSystem::deactivate(const std::string& module) {
  modules_.erase(module);
  raise(module_deactivation_event_fnc(module));
}

void HostSystem::activate_license_free(const std::string& module) {
  license_free_modules_.insert(module);
  raise(vn_license_free_module_activation_event(module));
}

void HostSystem::raise(const Event& event) {
  // A multimap keeps its iterators on insertion and puts an equal key last, so a handler that
  // subscribes another to the same event has it called in this same round.
  for (auto [at, end] = handlers_.equal_range(event.name); at != end; ++at) at->second();
}

std::size_t Tables::Table::index(const std::string& column) const {
  const auto found = std::ranges::find(columns, column);
  if (found == columns.end()) throw Error("the table has no column " + column);
  return static_cast<std::size_t>(found - columns.begin());
}

Tables::Table& Tables::find(const std::string& table) {
  const auto found = tables_.find(table);
  if (found == tables_.end()) throw Error("there is no table " + table);
  return found->second;
}

// Each row needs a cell for each column, since the lookups index the cells unchecked.
void Tables::create(const std::string& table, std::vector<std::string> columns,
                    std::vector<List> rows) {
  tables_[table] = {std::move(columns), std::move(rows)};
}

Value Tables::vn_read_logical_table_cell(const std::string& table, const std::string& column,
                                         const RowMatch& row) {
  // A missing table reads as an empty value, the same as no matching row, whereas writing to one
  // throws.
  if (!vn_logical_table_p(table)) return {};
  const Table& found = find(table);
  // A column that the table lacks fails also when no row matches.
  const std::size_t at = found.index(column);
  const std::size_t key = found.index(row.column);
  for (const List& cells : found.rows) {
    // The first matching row wins, while a write changes each row that matches.
    if (cells[key] == row.value) return cells[at];
  }
  return {};
}

void Tables::vn_write_logical_table_cell(const std::string& table, const std::string& column,
                                         const RowMatch& row, Value value) {
  Table& found = find(table);
  const std::size_t at = found.index(column);
  const std::size_t key = found.index(row.column);
  for (List& cells : found.rows) {
    if (cells[key] == row.value) cells[at] = value;
  }
}

void Tables::vn_insert_logical_table_row(const std::string& table, List contents) {
  Table& found = find(table);
  // Pads a short row with empty values and cuts a long one: with three columns, two cells get an
  // empty third.
  contents.resize(found.columns.size());
  found.rows.push_back(std::move(contents));
}

void Tables::vn_remove_logical_table_row(const std::string& table, const RowMatch& row) {
  Table& found = find(table);
  const std::size_t key = found.index(row.column);
  std::erase_if(found.rows, [&](const List& cells) { return cells[key] == row.value; });
}

}  // namespace standin
