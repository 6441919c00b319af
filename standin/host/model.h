#pragma once

#include <algorithm>
#include <cstdint>
#include <deque>
#include <functional>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include "host/model.h"
#include "standin/host/common.h"
#include "standin/host/freed_memory.h"
#include "standin/host/places.h"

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

// The children of some contents in the order of their creation, which their serials keep, since
// the id of a freed node is used again.
class Children {
 public:
  using BySerial = std::map<std::uint64_t, NodeId>;
  class Iterator {
   public:
    using value_type = NodeId;
    using difference_type = std::ptrdiff_t;
    Iterator() = default;
    explicit Iterator(BySerial::const_iterator at) : at_(at) {}
    NodeId operator*() const { return at_->second; }
    Iterator& operator++() {
      ++at_;
      return *this;
    }
    Iterator operator++(int) { return Iterator(at_++); }
    bool operator==(const Iterator&) const = default;

   private:
    BySerial::const_iterator at_;
  };

  Iterator begin() const { return Iterator(by_serial_.begin()); }
  Iterator end() const { return Iterator(by_serial_.end()); }
  std::size_t size() const { return by_serial_.size(); }
  bool empty() const { return by_serial_.empty(); }
  // An entry is made apart from the children, so that putting it in needs no memory.
  using Entry = BySerial::node_type;
  static Entry entry(std::uint64_t serial, NodeId id) {
    BySerial single{{serial, id}};
    return single.extract(single.begin());
  }
  void insert(Entry entry) { by_serial_.insert(std::move(entry)); }
  Entry extract(std::uint64_t serial) { return by_serial_.extract(serial); }

 private:
  BySerial by_serial_;
};

// What all instances of a part or assembly share.
struct Contents {
  std::string label;  // its name in the model file
  NodeKind kind = NodeKind::part;
  bool read_only = false;
  std::optional<Frame> reference;
  std::vector<Frame> situations;
  Value relations;

  Children children;
  using Names = std::unordered_map<std::string, NodeId>;
  Names names;
  // The contents of the instances among its children, and the contents that hold its instances,
  // each with the number of such instances. The depth and range checks walk these, which are few
  // even where thousands of instances share one body.
  using Counts = std::map<ContentsId, std::uint32_t>;
  Counts components;
  struct Held {
    std::uint32_t count = 0;
    // No instance of these contents in the holder lies farther from the holder's origin, in mm.
    // It only grows between two walks of the range check, so it may be more than the farthest.
    double farthest = 0;
  };
  using Holders = std::map<ContentsId, Held>;
  Holders holders;
  // How far from their origin anything in these contents may lie along any path, in mm: never
  // less than `Model::reach` unless the model says that its bounds are stale. Kept up by each
  // change, so that far out the range check need not walk the model.
  double bound = 0;
  std::uint64_t last_number = 0;  // of a generated name: the next is usually one more

  std::uint32_t instances = 0;  // nodes of these contents that are in the tree or can come back
  bool in_use = true;           // false once the model has freed them
  std::uint64_t serial = 0;     // never the same twice, unlike the id, whose place is used again
};

// What the model holds: a long session must not make it grow beyond what its tree needs.
struct Holdings {
  std::size_t nodes = 0;  // in use, the root's included
  std::size_t contents = 0;
  std::size_t handles = 0;
  std::size_t changes = 0;  // that a checkpoint can take back
  std::size_t places = 0;   // for nodes, contents and handles, the freed ones included
  auto operator<=>(const Holdings&) const = default;
};

// The model tree. Contents are shared, so a node can be reached along several paths; a handle
// stands for one of them. Every change is checked first and can be undone.
//
// What no checkpoint can bring back any more is freed, and its place is used again: a node whose
// creation was taken back, at once; a removed one when the checkpoints are forgotten; contents
// with their last node. A handle names a place and the generation of its occupant, so a handle to
// a freed object stays gone for good and costs nothing.
class Model {
 public:
  // A model that only checks what is read into it, and is then dropped, needs nothing to give
  // memory back with.
  enum class Use : std::uint8_t { session, check };
  explicit Model(Use use = Use::session);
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
  // The name itself when that is free, else the name, a point and a number.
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
  // Gives labelled contents another label, as once they are what it names; they keep theirs where
  // other contents bear that one already.
  void relabel_contents(ContentsId id, std::string label);
  std::optional<ContentsId> find_contents(const std::string& label) const;
  Contents& contents(ContentsId id) { return contents_[id]; }
  const Contents& contents(ContentsId id) const { return contents_[id]; }
  const Node& node(NodeId id) const { return nodes_[id]; }
  // Never the same for two nodes, unlike the id, whose place is used again once it is freed.
  std::uint64_t serial(NodeId id) const { return node_states_[id].serial; }
  NodeId add_node(ContentsId owner, Node node);
  // The keys of a node's frame and hole that the file spelled otherwise than the printer writes
  // them, as a property list, so that a number that the node still holds is saved as it was read,
  // such as the 1.10 of :origin (0 0 1.10); NIL for most nodes. Kept apart from the nodes, which
  // then cost nothing for it, and freed with the node.
  void keep_node_spelling(NodeId id, Value spelled);
  const Value& node_spelling(NodeId id) const;
  // The same for a frame of contents: `frame` 0 is the reference, and each situation follows.
  void keep_contents_spelling(ContentsId id, std::size_t frame, Value spelled);
  const Value& contents_spelling(ContentsId id, std::size_t frame) const;

  // How far from the origin of the contents anything in them, or in the node, may lie: a bound
  // that holds along every path through shared contents. A position that it leaves finite is.
  using Reaches = std::unordered_map<ContentsId, double>;
  double reach(ContentsId id, Reaches& known) const;
  double reach(const Node& node, Reaches& known) const;
  static bool is_within_range(double reach);
  // For a frame of the contents that a file gives, which the range check must know of.
  void note_position(ContentsId id, const Frame& local);
  // Whether the bounds of the contents may lie below their reach: after a change was taken back
  // past the last walk of the range check, or the memory ran out while they were raised. The next
  // check far out walks the model again.
  bool bounds_are_stale() const { return stale_bounds_; }

  Checkpoint checkpoint();
  void return_to(Checkpoint checkpoint);
  // Frees what is gone for good.
  void forget_checkpoints();
  bool has_checkpoint() const { return recording_; }

  // What the host marks as changed for the next update; a mark goes with its handle.
  void mark_modified(Object object, Aspect aspect);
  bool is_marked_modified(Object object, Aspect aspect) const;

  Holdings holdings() const;

 private:
  static constexpr std::uint32_t none = ~std::uint32_t{0};
  // A place in one of the lists of occurrences.
  struct Links {
    std::uint32_t previous = none;
    std::uint32_t next = none;
  };
  struct Occurrence {
    std::uint32_t parent = 0;
    NodeId node = 0;
    std::uint32_t generation = 0;  // handles of an earlier one in this place are gone
    Links of_node;                 // among the occurrences of the node
    Links in_parent;               // among the children of the parent
    std::uint32_t first_child = none;
    std::uint8_t modified = 0;  // a bit for each aspect
    bool superseded = false;    // another handle has moved into its place
  };
  struct NodeState {
    std::uint32_t first_occurrence = none;
    bool in_use = true;
    std::uint64_t serial = 0;
  };
  using Chain = Links Occurrence::*;
  using Handles = std::unordered_map<std::uint64_t, std::uint32_t>;
  // The entries of a node among its owner's children and names and in the counts that link its
  // contents with its owner's, held while the node is out of them: putting a node back, as an
  // undo step does, takes no memory.
  struct Entries {
    Children::Entry child;
    Contents::Names::node_type name;
    Contents::Counts::node_type component;
    Contents::Holders::node_type holder;
  };

  Object handle_of(std::uint32_t occurrence) const;
  const Occurrence& occurrence(Object object) const;
  Object child(Object owner, NodeId id);
  std::optional<std::uint32_t> bind(std::uint32_t handle, std::uint32_t parent,
                                    Handles::node_type& spare);
  // Room among the handles for one more, beyond what taking back the journal may add.
  void make_room_for_handle();
  Object seen_through(Object moved, Object object);
  std::optional<Object> living(std::optional<Object> object) const;
  // The levels of these contents and of all contents inside them.
  using Levels = std::unordered_map<ContentsId, int>;
  int count_levels(ContentsId id, Levels& levels) const;
  // The levels from the root down to these contents, the root's and their own included, along the
  // deepest of the paths that reach them; 0 when none does.
  int levels_above(ContentsId id, Levels& levels) const;

  // A change that places something takes the guard, and far out checks the bound of the root
  // after it; the guard takes the change back when the check throws. Only where that bound is
  // stale or too far does the check walk the model, and sets the bounds to the reach.
  std::optional<class Transaction> range_guard(const Frame& local);
  void require_within_range(Object object);
  void note_largest(const Frame& local) { largest_ = std::max(largest_, length(local.origin)); }
  // After a node was put in its owner or moved there, whose bounds must hold it. Needs memory only
  // where the owner lies in other contents; without it the bounds are stale, and the change stands.
  void raise_bounds_for(NodeId id);
  void raise_bound(ContentsId id, double bound);
  // The contents that hold these, at any level, each after all that hold it: from the top down.
  void holders_above(ContentsId id, std::vector<ContentsId>& order,
                     std::unordered_set<ContentsId>& seen) const;
  double settle_bounds(ContentsId id, Reaches& known);
  void require_writable(Object owner) const;
  NodeId writable_node(Object object) const;
  void require_room(Object owner, const std::string& name, ContentsId contents) const;
  // What attaching the node under the name needs; nothing for no owner.
  Entries entries_for(NodeId id, const Node& node, std::uint64_t serial, ContentsId owner,
                      const std::string& name);
  // Neither of these needs memory: the entries come from `entries_for` or from `detach`.
  void attach(NodeId id, ContentsId owner, Entries& entries);
  Entries detach(NodeId id);
  void relink(NodeId id, ContentsId owner, std::string name);
  void add_node_place();
  void add_contents_place();

  std::uint32_t add_occurrence(std::uint32_t parent, NodeId node);
  void link(std::uint32_t& head, std::uint32_t at, Chain chain);
  void unlink(std::uint32_t& head, std::uint32_t at, Chain chain);
  void free_occurrence(std::uint32_t at);
  void free_node(NodeId id);
  void free_contents(ContentsId id);
  // Frees the removed nodes and the contents that no node took. Only with an empty journal.
  void collect();
  // Gives back the free places at the end of each list, and the room kept beyond what the journal
  // may need, once most places are free: after a large change is taken back or what it removed is
  // freed. Says whether it gave back places. Needs no memory; what cannot shrink without it stays.
  bool give_back_places();
  // With an empty journal, nothing needs room to be put back: the indexes give back their buckets.
  void give_back_buckets();

  // Taking back a change must never fail, even with the memory gone: the change is journalled
  // before it is made, and is made only once all that it and its undo step need is at hand. An
  // undo step neither allocates nor throws, it frees at most.
  template <class Undo>
  void record(Undo undo) {
    if (recording_) journal_.emplace_back(std::move(undo));
  }
  // `place` lies in a node, in contents or in the model itself, none of which ever moves.
  template <class T>
  void assign(T& place, T value) {
    if (place == value) return;
    record([&place, old = place]() mutable { place = std::move(old); });
    place = std::move(value);
  }

  Places<Node> nodes_;
  std::vector<NodeState> node_states_;
  // Each free list has room for all places of its kind, so that freeing needs no memory.
  std::vector<NodeId> free_nodes_;
  Places<Contents> contents_;
  std::vector<ContentsId> free_contents_;
  std::unordered_map<std::string, ContentsId> labels_;
  std::unordered_map<NodeId, Value> node_spellings_;
  std::unordered_map<ContentsId, std::vector<Value>> contents_spellings_;
  std::uint64_t last_label_ = 0;
  std::uint64_t last_serial_ = 0;

  std::vector<Occurrence> occurrences_;
  std::vector<std::uint32_t> free_occurrences_;
  // Of a new place: above that of every place that was given back, so that a handle to one of
  // those does not come back to life in the new one.
  std::uint32_t fresh_generation_ = 0;
  Handles handles_;  // by parent and node
  std::optional<Object> current_part_;
  std::optional<Object> current_workplane_;

  std::deque<std::function<void()>> journal_;
  bool recording_ = false;
  // Made after the checkpoint that the model is returning to: nothing can bring them back. They
  // have room for all the creations in the journal.
  std::vector<NodeId> doomed_nodes_;
  std::vector<ContentsId> doomed_contents_;
  std::size_t created_nodes_ = 0;  // in the journal
  std::size_t created_contents_ = 0;
  // The journalled moves that displaced a handle: taking one back enters that handle again, and
  // the handles keep room for it.
  std::size_t displacing_moves_ = 0;
  // To be freed when the checkpoints are forgotten, if they are still out of the tree.
  std::vector<NodeId> removed_;
  std::vector<ContentsId> unclaimed_;
  bool buckets_to_give_back_ = false;  // since places were given back
  FreedMemory freed_memory_;
  // No frame that was ever given lies farther out in its owner; below a limit no path is too far.
  double largest_ = 0;
  bool stale_bounds_ = false;
  // The length of the journal when the range check last set the bounds to the reach, which may
  // be less than they were: taking back a change made before that may need more.
  std::size_t bounds_settled_at_ = 0;
};

// Makes several changes one: an exception takes them all back. Outside every checkpoint nothing
// can take them back afterwards, so the journal goes with it.
class Transaction {
 public:
  explicit Transaction(Model& model)
      : model_(model), outermost_(!model.has_checkpoint()), start_(model.checkpoint()) {}
  Transaction(const Transaction&) = delete;
  Transaction& operator=(const Transaction&) = delete;
  ~Transaction() {
    if (std::uncaught_exceptions() > exceptions_) model_.return_to(start_);
    if (outermost_) model_.forget_checkpoints();
  }

 private:
  Model& model_;
  bool outermost_;
  Checkpoint start_;
  int exceptions_ = std::uncaught_exceptions();
};

// What the user meant by a path that lacks its leading "/", which `Model::find` never finds; empty
// for any other path.
std::string missing_slash(std::string_view path);

}  // namespace standin
