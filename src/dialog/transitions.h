#pragma once

#include <memory>
#include <string>

#include "dialog/definition.h"

namespace catalog {

// Keeps a dialog's panel in step while its state machine moves. It knows nothing of a run: what
// the rows show has been sent to the host before.
class Transitions : public std::enable_shared_from_this<Transitions> {
 public:
  Transitions(Module& module, std::shared_ptr<const Definition> definition);

  // Stores every transition in the host's table.
  void store() const;
  // Builds the panel.
  void install() const;
  // Refreshes the rows that depend on the variable; fails for one that has none.
  void update_dependent_variables(const Value& keyword) const;

 private:
  void store(DialogMove move) const;
  void store(const Variable& variable, VariableMove move) const;

  void run(DialogMove move) const;
  void run(const Variable& variable, VariableMove move) const;
  void enter(const Variable& variable) const;
  void enter_exclusively(const Variable& variable, const Names& group) const;
  void switched(const Variable& variable) const;
  void exit() const;
  void update(const Variable& changed) const;
  void receive_title() const;
  Refresh full_refresh(const Variable& row) const;

  Module& module_;
  Panels& panels_;
  std::shared_ptr<const Definition> definition_;
  std::string dialog_;
};

}  // namespace catalog
