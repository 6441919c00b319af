/*
 * Declares the in-memory system and tables that the add-on works against, along with the calls by
 * which the host drives them. Events are plain names: the add-on gets one from an event function
 * and subscribes to it, and the matching activate or deactivate call builds the same name to find
 * the handlers.
 */
#pragma once

#include <map>
#include <set>

#include "host/system.h"
#include "standin/host/common.h"

namespace standin {

// Normal and license-free modules are kept in separate sets, so activating a module one way does
// not make it active the other way.
class HostSystem : public System {
 public:
  Platform vn_inq_platform() override { return platform; }
  std::optional<std::string> vn_sys_getenv(const std::string& name) override;
  bool vn_inq_file_status(const std::string& path) override;
  bool module_active_p_fnc(const std::string& module) override { return modules_.contains(module); }
  bool license_free_module_active_p(const std::string& module) override {
    return license_free_modules_.contains(module);
  }
  Event module_activation_event_fnc(const std::string& module) override {
    // The prefix keeps the kinds of event apart in one map: for a module "M" the names are
    // "activate M", "deactivate M" and "activate free M".
    return {"activate " + module};
  }
  Event module_deactivation_event_fnc(const std::string& module) override {
    return {"deactivate " + module};
  }
  Event vn_license_free_module_activation_event(const std::string& module) override {
    return {"activate free " + module};
  }
  void vn_subscribe_event(const Event& event, std::function<void()> handler) override;

  // Each raises its event.
  void activate(const std::string& module);
  void deactivate(const std::string& module);
  void activate_license_free(const std::string& module);

#ifdef _WIN32
  // The default follows the build, but the member is public and can be set to make the add-on see
  // another platform.
  Platform platform = Platform::windows;
#else
  Platform platform = Platform::other;
#endif

 private:
  // Runs the event's handlers in the order they subscribed; with none it does nothing.
  void raise(const Event& event);

  std::set<std::string> modules_;
  std::set<std::string> license_free_modules_;
  std::multimap<std::string, std::function<void()>> handlers_;
};

// Tables by name, each a list of column names and rows whose cells stand in the same order.
class Tables : public LogicalTables {
 public:
  bool vn_logical_table_p(const std::string& table) override { return tables_.contains(table); }
  Value vn_read_logical_table_cell(const std::string& table, const std::string& column,
                                   const RowMatch& row) override;
  void vn_write_logical_table_cell(const std::string& table, const std::string& column,
                                   const RowMatch& row, Value value) override;
  void vn_insert_logical_table_row(const std::string& table, List contents) override;
  void vn_remove_logical_table_row(const std::string& table, const RowMatch& row) override;

  // Creates the table, or replaces the one of that name.
  void create(const std::string& table, std::vector<std::string> columns,
              std::vector<List> rows = {});
  // Throws where there is no such table. The reference shows later changes to the rows, as it is
  // no copy.
  const std::vector<List>& rows(const std::string& table) { return find(table).rows; }

 private:
  struct Table {
    std::vector<std::string> columns;
    std::vector<List> rows;

    // The position of the column's cell in each row; throws for an unknown column.
    std::size_t index(const std::string& column) const;
  };

  Table& find(const std::string& table);

  std::map<std::string, Table> tables_;
};

}  // namespace standin
