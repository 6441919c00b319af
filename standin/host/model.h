#pragma once

#include <algorithm>
#include <cstdint>
#include <deque>
#include <functional>
#include <optional>
#include <set>
#include <string>
#include <unordered_map>
#include <vector>

#include "host/model.h"
#include "standin/host/common.h"

namespace standin {

using NodeId = std::uint32_t;
using ContentsId = std::uint32_t;
inline constexpr ContentsId no_contents = ~ContentsId{0};
// The levels of a tree, the root's included.
inline constexpr int deepest_tree = 200;

enum class NodeKind : std::uint8_t { part, assembly, workplane, workplane_set, face, hole };
// What of a hole a handle names.
enum class Element : std::uint8_t { whole, top, bottom, wall, cone };

struct Hole {
  double diameter = 0;
  double depth = 0;
  double countersink = 0;  // the cone's wide diameter; 0 without one
  std::string pattern;
};

// One child of some contents.
struct Node {
  NodeKind kind = NodeKind::part;
  std::string name;
  Frame frame;                        // in its owner
  ContentsId contents = no_contents;  // of a part, an assembly or a workplane set
  ContentsId owner = no_contents;     // none once it is deleted

  Value situation;   // the recorded index, a number or a text
  int seat = 0;      // the situation that it was wrapped or last placed with; not saved
  Value attributes;  // a list of texts
  Value profile;     // of a workplane: a list of points (u v)
  Hole hole;

  bool is_instance() const { return kind == NodeKind::part || kind == NodeKind::assembly; }
};

// What all instances of a part or assembly share.
struct Contents {
  std::string label;  // its name in the model file
  NodeKind kind = NodeKind::part;
  bool read_only = false;
  std::optional<Frame> reference;
  std::vector<Frame> situations;
  Value relations;

  std::set<NodeId> children;  // ids rise, so this is the order of creation
  std::unordered_map<std::string, NodeId> names;
  std::uint64_t last_number = 0;  // of a generated name: the next is usually one more
};

// The model tree. Contents are shared, so a node can be reached along several paths; a handle
// stands for one of them. Every change is checked first and can be undone.
class Model {
 public:
  Model();
  Model(const Model&) = delete;
  Model& operator=(const Model&) = delete;

  static Object root();
  bool exists(Object object) const;
  // These fail for an object that is gone.
  NodeId node_id(Object object) const;
  const Node& node(Object object) const { return nodes_[node_id(object)]; }
  const Contents& contents(Object object) const;
  // The root is its own.
  Object owner(Object object) const;
  Frame global(Object object) const;
  std::string path(Object object) const;
  Focus type(Object object) const;
  // For an object that is no instance, whether its owner is.
  bool read_only(Object object) const;

  static Element element(Object object);
  static Object with_element(Object hole, Element element);

  // "/rig/plate", "/rig/plate:top" or "/rig/plate:h1.top".
  std::optional<Object> find(std::string_view path);
  std::optional<Object> find_child(Object owner, const std::string& name);
  std::vector<Object> children(Object owner);
  // Visits the instances below the scope, those in shared contents once. The visitor says whether
  // to look inside.
  void for_each_instance(Object scope, const std::function<bool(Object)>& visit);

  // The prefix with a number.
  std::string free_name(Object owner, const std::string& prefix);
  // The name itself when that is free.
  std::string unique_name(Object owner, const std::string& name);

  // The node's frame is given globally.
  Object create(Object owner, Node node);
  void remove(Object object);
  // For a node whose handle may have died with another of its paths.
  void remove_node(NodeId id);
  void rename(Object object, const std::string& name);
  // Keeps the global position.
  void move(Object object, Object new_owner, const std::string& name);
  // Renames the child that bears the name, if there is one.
  void vacate(Object owner, const std::string& name);
  void set_global(Object object, const Frame& frame);
  void set_situation(Object object, Value index);
  void set_seat(Object object, int situation);
  void set_attributes(Object object, Value attributes);
  void set_reference(Object object, const Frame& local);

  std::optional<Object> current_part() const { return living(current_part_); }
  std::optional<Object> current_workplane() const { return living(current_workplane_); }
  void set_current_part(Object part);
  void set_current_workplane(Object workplane);

  // For reading and writing files: contents by themselves, and without the checks.
  ContentsId add_contents(NodeKind kind);
  // Without a label it gets a new one.
  void label_contents(ContentsId id, std::string label = {});
  std::optional<ContentsId> find_contents(const std::string& label) const;
  Contents& contents(ContentsId id) { return contents_[id]; }
  const Contents& contents(ContentsId id) const { return contents_[id]; }
  const Node& node(NodeId id) const { return nodes_[id]; }
  NodeId add_node(ContentsId owner, Node node);

  // How far from the origin of the contents anything in them, or in the node, may lie: a bound
  // that holds along every path through shared contents. A position that it leaves finite is.
  using Reaches = std::unordered_map<ContentsId, double>;
  double reach(ContentsId id, Reaches& known) const;
  double reach(const Node& node, Reaches& known) const;
  static bool is_within_range(double reach);
  // For a frame of contents that a file gives, which the range check must know of.
  void note_position(const Frame& local) { largest_ = std::max(largest_, length(local.origin)); }

  Checkpoint checkpoint();
  void return_to(Checkpoint checkpoint);
  void forget_checkpoints();

 private:
  struct Occurrence {
    std::uint32_t parent = 0;
    NodeId node = 0;
    bool superseded = false;  // another handle has moved into its place
  };

  const Occurrence& occurrence(Object object) const;
  Object child(Object owner, NodeId id);
  std::optional<std::uint32_t> bind(std::uint32_t handle, std::uint32_t parent);
  Object seen_through(Object moved, Object object);
  std::optional<Object> living(std::optional<Object> object) const;
  // The levels of these contents and of all contents inside them.
  using Levels = std::unordered_map<ContentsId, int>;
  int count_levels(ContentsId id, Levels& levels) const;

  // A change that places something takes the guard, and far out checks the whole model after it;
  // the guard takes the change back when the check throws.
  std::optional<class Transaction> range_guard(const Frame& local);
  void require_within_range(Object object) const;
  void require_writable(Object owner) const;
  NodeId writable_node(Object object) const;
  void require_room(Object owner, const std::string& name, ContentsId contents) const;
  void attach(NodeId id, ContentsId owner);
  void detach(NodeId id);
  void relink(NodeId id, ContentsId owner, std::string name);

  template <class Undo>
  void record(Undo undo) {
    if (recording_) journal_.emplace_back(std::move(undo));
  }
  // `place` lies in a node, in contents or in the model itself, none of which ever moves.
  template <class T>
  void assign(T& place, T value) {
    if (place == value) return;
    record([&place, old = place] { place = old; });
    place = std::move(value);
  }

  std::deque<Node> nodes_;
  std::deque<Contents> contents_;
  std::unordered_map<std::string, ContentsId> labels_;
  std::uint64_t last_label_ = 0;

  std::vector<Occurrence> occurrences_;
  std::unordered_map<std::uint64_t, std::uint32_t> handles_;  // by parent and node
  std::optional<Object> current_part_;
  std::optional<Object> current_workplane_;

  std::deque<std::function<void()>> journal_;
  bool recording_ = false;
  // No frame that was ever given lies farther out in its owner; below a limit no path is too far.
  double largest_ = 0;
};

// Makes several changes one: an exception takes them all back.
class Transaction {
 public:
  explicit Transaction(Model& model) : model_(model), start_(model.checkpoint()) {}
  Transaction(const Transaction&) = delete;
  Transaction& operator=(const Transaction&) = delete;
  ~Transaction() {
    if (std::uncaught_exceptions() > exceptions_) model_.return_to(start_);
  }

 private:
  Model& model_;
  Checkpoint start_;
  int exceptions_ = std::uncaught_exceptions();
};

}  // namespace standin
