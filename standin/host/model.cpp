#include "standin/host/model.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <unordered_set>
#include <utility>

#include "standin/host/frames.h"
#include "standin/host/lisp.h"

namespace standin {
namespace {

// A handle is the place of its occurrence, counted from 1, in the upper half; below it the
// generation of the place's occupant and, in the lowest bits, the element.
constexpr unsigned element_bits = 3;
constexpr unsigned place_shift = 32;
constexpr std::uint64_t element_mask = (1U << element_bits) - 1;
// A place whose generation has run out is not used again.
constexpr std::uint32_t last_generation = (std::uint32_t{1} << (place_shift - element_bits)) - 1;
constexpr std::array<std::string_view, 5> element_names{"", "top", "bottom", "wall", "cone"};

std::uint32_t occurrence_of(Object object) {
  return static_cast<std::uint32_t>((object.id >> place_shift) - 1);
}
std::uint32_t generation_of(Object object) {
  return static_cast<std::uint32_t>(object.id >> element_bits) & last_generation;
}
std::uint64_t key_of(std::uint32_t parent, NodeId node) {
  return std::uint64_t{parent} << 32U | node;
}
bool is_feature(const Node& node) {
  return node.kind == NodeKind::face || node.kind == NodeKind::hole;
}

// Growing by half again keeps making room cheap.
template <class T>
void make_room(std::vector<T>& list, std::size_t size) {
  if (list.capacity() < size) list.reserve(std::max(size, list.capacity() + list.capacity() / 2));
}

// Buckets for `size` entries, which then go in without a rehash; buckets never shrink, so putting
// back what was taken out later needs none either. A map that never held an entry has a single
// bucket, which is none to hold one in: its first insertion makes buckets.
template <class Map>
void make_room(Map& map, std::size_t size) {
  if (map.bucket_count() == 1 ||
      static_cast<double>(size) > map.max_load_factor() * static_cast<double>(map.bucket_count()))
    map.reserve(std::max(size, 2 * map.size()));
}

// Places go back once more than half of them are free, and at least this many, so that the work
// of giving them back, and of making room again, stays in step with the change that freed them.
constexpr std::size_t least_places_given_back = 4096;

bool has_slack(std::size_t free, std::size_t places) {
  return free >= least_places_given_back && 2 * free > places;
}

// Gives back the room beyond `room` when it is more than twice that, if there is memory for the
// smaller list.
template <class T>
void shrink(std::vector<T>& list, std::size_t room) {
  room = std::max(room, list.size());
  if (list.capacity() <= 2 * room + least_places_given_back) return;
  try {
    std::vector<T> smaller;
    smaller.reserve(room);
    smaller.assign(list.begin(), list.end());
    list.swap(smaller);
  } catch (const std::bad_alloc&) {
  }
}

// Buckets for `room` entries, when the map has more than four times as many.
template <class Map>
void shrink(Map& map, std::size_t room) {
  room = std::max(room, map.size());
  if (static_cast<double>(map.bucket_count()) * map.max_load_factor() <=
      4.0 * static_cast<double>(room) + least_places_given_back)
    return;
  try {
    map.reserve(room);
  } catch (const std::bad_alloc&) {
  }
}

// A free list keeps room for every place of its kind.
template <class Id>
void drop_places(std::vector<Id>& free, std::size_t places) {
  std::erase_if(free, [&](Id id) { return id >= places; });
  shrink(free, places);
}

// An entry made apart from its map, which then takes it without allocating.
template <class Map>
typename Map::node_type entry_of(typename Map::key_type key, typename Map::mapped_type value) {
  Map single;
  single.emplace(std::move(key), value);
  return single.extract(single.begin());
}

std::uint32_t& count_of(std::uint32_t& count) { return count; }
std::uint32_t& count_of(Contents::Held& held) { return held.count; }

// Counts one more of `key`, with the spare entry if it is the first. A spare that the last one
// left keeps how far out the instances lay, which taking back that removal brings back.
template <class Counts>
void add_count(Counts& counts, ContentsId key, typename Counts::node_type& spare) {
  if (const auto found = counts.find(key); found != counts.end()) {
    ++count_of(found->second);
  } else if (!spare.empty()) {
    spare.key() = key;
    count_of(spare.mapped()) = 1;
    counts.insert(std::move(spare));
  }
}

// Counts one fewer, and gives the entry that the last one leaves.
template <class Counts>
typename Counts::node_type remove_count(Counts& counts, ContentsId key) {
  const auto found = counts.find(key);
  if (found == counts.end() || --count_of(found->second) != 0) return {};
  return counts.extract(found);
}

}  // namespace

Model::Model(Use use) : freed_memory_(use == Use::session) {
  nodes_.push_back(
      {.kind = NodeKind::assembly, .name = "/", .contents = add_contents(NodeKind::assembly)});
  node_states_.push_back({.first_occurrence = 0});
  contents_.front().instances = 1;
  occurrences_.emplace_back();
}

Object Model::handle_of(std::uint32_t occurrence) const {
  return {(std::uint64_t{occurrence} + 1) << place_shift |
          std::uint64_t{occurrences_[occurrence].generation} << element_bits};
}

// Inquiry

Object Model::root() { return {std::uint64_t{1} << place_shift}; }

Element Model::element(Object object) { return static_cast<Element>(object.id & element_mask); }

Object Model::with_element(Object hole, Element element) {
  return {(hole.id & ~element_mask) | static_cast<std::uint64_t>(element)};
}

// The parents of a living occurrence live, since an occurrence is freed with its children.
bool Model::exists(Object object) const {
  std::uint32_t at = occurrence_of(object);
  if (at >= occurrences_.size() || occurrences_[at].generation != generation_of(object))
    return false;
  for (; at != 0; at = occurrences_[at].parent) {
    const Occurrence& step = occurrences_[at];
    if (step.superseded ||
        nodes_[step.node].owner != nodes_[occurrences_[step.parent].node].contents)
      return false;
  }
  return true;
}

const Model::Occurrence& Model::occurrence(Object object) const {
  if (!exists(object)) throw Error("the object no longer exists");
  return occurrences_[occurrence_of(object)];
}

NodeId Model::node_id(Object object) const { return occurrence(object).node; }

const Contents& Model::contents(Object object) const {
  const ContentsId id = node(object).contents;
  if (id == no_contents) throw Error(path(object) + " is neither a part nor an assembly");
  return contents_[id];
}

Object Model::owner(Object object) const { return handle_of(occurrence(object).parent); }

Frame Model::global(Object object) const {
  const Occurrence& own = occurrence(object);
  Frame frame = nodes_[own.node].frame;
  for (std::uint32_t at = own.parent; at != 0; at = occurrences_[at].parent) {
    frame = nodes_[occurrences_[at].node].frame * frame;
  }
  return frame;
}

std::string Model::path(Object object) const {
  if (object == root()) return "/";
  const Node& own = node(object);
  const Object above = owner(object);
  std::string text =
      (above == root() ? "" : path(above)) + (is_feature(own) ? ":" : "/") + own.name;
  if (element(object) != Element::whole)
    text.append(".").append(element_names.at(object.id & element_mask));
  return text;
}

Focus Model::type(Object object) const {
  switch (node(object).kind) {
    case NodeKind::part: return Focus::part;
    case NodeKind::assembly: return Focus::assembly;
    case NodeKind::workplane: return Focus::workplane;
    case NodeKind::workplane_set: return Focus::wpset;
    case NodeKind::face: return Focus::plane;
    case NodeKind::hole: break;
  }
  constexpr std::array by_element{Focus::feature, Focus::circle_3d, Focus::circle_3d,
                                  Focus::cylinder, Focus::cone};
  return by_element.at(object.id & element_mask);
}

bool Model::read_only(Object object) const {
  return node(object).is_instance() ? contents(object).read_only : read_only(owner(object));
}

std::optional<Object> Model::living(std::optional<Object> object) const {
  return object && exists(*object) ? object : std::nullopt;
}

// Lookup

void Model::make_room_for_handle() { make_room(handles_, handles_.size() + 1 + displacing_moves_); }

// A handle is entered only with its occurrence, so that running out of memory leaves neither.
Object Model::child(Object owner, NodeId id) {
  const std::uint32_t parent = occurrence_of(owner);
  const std::uint64_t key = key_of(parent, id);
  if (const auto found = handles_.find(key); found != handles_.end())
    return handle_of(found->second);
  make_room_for_handle();
  auto entry = entry_of<Handles>(key, none);
  entry.mapped() = add_occurrence(parent, id);
  return handle_of(handles_.insert(std::move(entry)).position->second);
}

std::uint32_t Model::add_occurrence(std::uint32_t parent, NodeId node) {
  std::uint32_t at = 0;
  if (free_occurrences_.empty()) {
    at = static_cast<std::uint32_t>(occurrences_.size());
    make_room(free_occurrences_, occurrences_.size() + 1);
    occurrences_.push_back({.generation = fresh_generation_});
  } else {
    at = free_occurrences_.back();
    free_occurrences_.pop_back();
  }
  occurrences_[at] = {.parent = parent, .node = node, .generation = occurrences_[at].generation};
  link(occurrences_[parent].first_child, at, &Occurrence::in_parent);
  link(node_states_[node].first_occurrence, at, &Occurrence::of_node);
  return at;
}

void Model::link(std::uint32_t& head, std::uint32_t at, Chain chain) {
  occurrences_[at].*chain = {.previous = none, .next = head};
  if (head != none) (occurrences_[head].*chain).previous = at;
  head = at;
}

void Model::unlink(std::uint32_t& head, std::uint32_t at, Chain chain) {
  const Links links = occurrences_[at].*chain;
  if (links.previous == none) {
    head = links.next;
  } else {
    (occurrences_[links.previous].*chain).next = links.next;
  }
  if (links.next != none) (occurrences_[links.next].*chain).previous = links.previous;
}

std::optional<Object> Model::find_child(Object owner, const std::string& name) {
  if (node(owner).contents == no_contents) return std::nullopt;
  const auto& names = contents(owner).names;
  const auto found = names.find(name);
  return found == names.end() ? std::nullopt : std::optional(child(owner, found->second));
}

std::optional<Object> Model::find(std::string_view path) {
  if (path == "/") return root();
  const std::size_t colon = path.find(':');
  std::string_view steps = path.substr(0, colon);
  if (!steps.starts_with('/')) return std::nullopt;

  Object at = root();
  while (!steps.empty()) {
    const std::size_t end = std::min(steps.find('/', 1), steps.size());
    const std::optional<Object> next = find_child(at, std::string(steps.substr(1, end - 1)));
    if (!next || is_feature(node(*next))) return std::nullopt;
    at = *next;
    steps.remove_prefix(end);
  }
  if (colon == std::string_view::npos) return at;

  const std::string_view feature = path.substr(colon + 1);
  if (const auto whole = find_child(at, std::string(feature)); whole && is_feature(node(*whole)))
    return whole;

  const std::size_t dot = feature.rfind('.');
  if (dot == std::string_view::npos) return std::nullopt;
  const std::optional<Object> hole = find_child(at, std::string(feature.substr(0, dot)));
  const auto* named =
      std::find(element_names.begin() + 1, element_names.end(), feature.substr(dot + 1));
  if (!hole || node(*hole).kind != NodeKind::hole || named == element_names.end())
    return std::nullopt;
  const auto which = static_cast<Element>(named - element_names.begin());
  if (which == Element::cone && node(*hole).hole.countersink == 0) return std::nullopt;
  return with_element(*hole, which);
}

std::vector<Object> Model::children(Object owner) {
  std::vector<Object> handles;
  for (const NodeId id : contents(owner).children) handles.push_back(child(owner, id));
  return handles;
}

void Model::for_each_instance(Object scope, const std::function<bool(Object)>& visit) {
  std::unordered_set<ContentsId> seen;
  const std::function<void(Object)> descend = [&](Object assembly) {
    for (const NodeId id : contents(assembly).children) {
      const Node& own = nodes_[id];
      if (!own.is_instance()) continue;
      const Object instance = child(assembly, id);
      if (visit(instance) && own.kind == NodeKind::assembly && seen.insert(own.contents).second)
        descend(instance);
    }
  };
  descend(scope);
}

// Finds the end of a run of taken numbers by doubling and halving, without walking along it.
std::string Model::free_name(Object owner, const std::string& prefix) {
  Contents& siblings = contents_[node(owner).contents];
  const auto taken = [&](std::uint64_t number) {
    return siblings.names.contains(prefix + std::to_string(number));
  };

  std::uint64_t low =
      siblings.last_number > 0 && taken(siblings.last_number) ? siblings.last_number : 0;
  std::uint64_t step = 1;
  for (; taken(low + step); step *= 2) low += step;
  for (step /= 2; step > 0; step /= 2) {
    if (taken(low + step)) low += step;
  }
  siblings.last_number = low + 1;
  return prefix + std::to_string(siblings.last_number);
}

// The counter goes after the whole name: a trailing number may be a size, as in "din125-6.4",
// which goes on as "din125-6.4.N" and never as "din125-6.N".
std::string Model::unique_name(Object owner, const std::string& name) {
  if (!contents(owner).names.contains(name)) return name;
  return free_name(owner, name + ".");
}

// Changes

void Model::require_writable(Object owner) const {
  if (read_only(owner)) throw Error(path(owner) + " is read-only");
}

NodeId Model::writable_node(Object object) const {
  if (object == root()) throw Error("the root cannot be changed");
  require_writable(owner(object));
  return node_id(object);
}

void Model::require_room(Object owner, const std::string& name, ContentsId contents) const {
  require_writable(owner);
  if (!is_base_name(name)) throw Error(print_brief(name) + " cannot be a name");
  if (this->contents(owner).names.contains(name)) {
    throw Error(path(owner) + " already has an object named " + print_brief(name));
  }
  if (contents == no_contents) return;

  // Shared contents stand at every one of their instances, so the deepest of them counts.
  Levels above;
  Levels inside;
  const int depth = levels_above(node(owner).contents, above) + count_levels(contents, inside);
  const auto refuse = [&](const std::string& reason) {
    return Error(print_brief(name) + " cannot go into " + path(owner) + ": " + reason);
  };
  if (inside.contains(node(owner).contents)) throw refuse("it would contain itself");
  if (depth > deepest_tree)
    throw refuse("the model would be nested more than " + std::to_string(deepest_tree) + " deep");
}

int Model::count_levels(ContentsId id, Levels& levels) const {
  if (const auto known = levels.find(id); known != levels.end()) return known->second;
  int below = 0;
  for (const auto& [inner, count] : contents_[id].components)
    below = std::max(below, count_levels(inner, levels));
  return levels[id] = below + 1;
}

int Model::levels_above(ContentsId id, Levels& levels) const {
  if (id == nodes_[0].contents) return 1;
  if (const auto known = levels.find(id); known != levels.end()) return known->second;
  // Contents that only a deleted instance holds are out of the tree.
  int above = 0;
  for (const auto& [outer, count] : contents_[id].holders)
    above = std::max(above, levels_above(outer, levels));
  return levels[id] = above == 0 ? 0 : above + 1;
}

Model::Entries Model::entries_for(NodeId id, const Node& node, std::uint64_t serial,
                                  ContentsId owner, const std::string& name) {
  Entries entries;
  if (owner == no_contents) return entries;
  make_room(contents_[owner].names, contents_[owner].names.size() + 1);
  entries.child = Children::entry(serial, id);
  entries.name = entry_of<Contents::Names>(name, id);
  if (node.contents != no_contents) {
    entries.component = entry_of<Contents::Counts>(node.contents, 0);
    entries.holder = entry_of<Contents::Holders>(owner, {});
  }
  return entries;
}

void Model::attach(NodeId id, ContentsId owner, Entries& entries) {
  nodes_[id].owner = owner;
  if (owner == no_contents) return;
  contents_[owner].children.insert(std::move(entries.child));
  contents_[owner].names.insert(std::move(entries.name));
  if (const ContentsId inner = nodes_[id].contents; inner != no_contents) {
    add_count(contents_[owner].components, inner, entries.component);
    add_count(contents_[inner].holders, owner, entries.holder);
  }
}

Model::Entries Model::detach(NodeId id) {
  Entries entries;
  const ContentsId owner = std::exchange(nodes_[id].owner, no_contents);
  if (owner == no_contents) return entries;
  entries.child = contents_[owner].children.extract(node_states_[id].serial);
  entries.name = contents_[owner].names.extract(nodes_[id].name);
  if (const ContentsId inner = nodes_[id].contents; inner != no_contents) {
    entries.component = remove_count(contents_[owner].components, inner);
    entries.holder = remove_count(contents_[inner].holders, owner);
  }
  return entries;
}

void Model::relink(NodeId id, ContentsId owner, std::string name) {
  struct Left {
    Entries entries;
    std::string name;
  };
  const ContentsId from = nodes_[id].owner;
  Entries joining = entries_for(id, nodes_[id], node_states_[id].serial, owner, name);
  const auto left = std::make_shared<Left>();
  record([this, id, from, left] {
    detach(id);
    std::swap(nodes_[id].name, left->name);
    attach(id, from, left->entries);
  });
  left->entries = detach(id);
  left->name = std::exchange(nodes_[id].name, std::move(name));
  attach(id, owner, joining);
  // The entry that links its contents with the owner may be new, even for the owner it had.
  raise_bounds_for(id);
}

void Model::add_node_place() {
  const auto id = static_cast<NodeId>(nodes_.size());
  make_room(node_states_, id + std::size_t{1});
  make_room(free_nodes_, id + std::size_t{1});
  nodes_.push_back({});
  node_states_.push_back({.in_use = false});
  free_nodes_.push_back(id);
}

NodeId Model::add_node(ContentsId owner, Node node) {
  note_largest(node.frame);
  if (free_nodes_.empty()) add_node_place();
  const NodeId id = free_nodes_.back();
  Entries entries = entries_for(id, node, last_serial_ + 1, owner, node.name);
  if (recording_) make_room(doomed_nodes_, created_nodes_ + 1);
  record([this, id] {
    detach(id);
    doomed_nodes_.push_back(id);
  });
  free_nodes_.pop_back();
  nodes_[id] = std::move(node);
  node_states_[id] = {.serial = ++last_serial_};
  if (nodes_[id].contents != no_contents) ++contents_[nodes_[id].contents].instances;
  attach(id, owner, entries);
  if (recording_) ++created_nodes_;
  raise_bounds_for(id);
  return id;
}

void Model::keep_node_spelling(NodeId id, Value spelled) {
  node_spellings_.insert_or_assign(id, std::move(spelled));
}

const Value& Model::node_spelling(NodeId id) const {
  static const Value none;
  if (node_spellings_.empty()) return none;
  const auto found = node_spellings_.find(id);
  return found == node_spellings_.end() ? none : found->second;
}

void Model::keep_contents_spelling(ContentsId id, std::size_t frame, Value spelled) {
  std::vector<Value>& frames = contents_spellings_[id];
  if (frames.size() <= frame) frames.resize(frame + 1);
  frames[frame] = std::move(spelled);
}

const Value& Model::contents_spelling(ContentsId id, std::size_t frame) const {
  static const Value none;
  if (contents_spellings_.empty()) return none;
  const auto found = contents_spellings_.find(id);
  return found == contents_spellings_.end() || frame >= found->second.size() ? none
                                                                             : found->second[frame];
}

Object Model::create(Object owner, Node node) {
  require_room(owner, node.name, node.contents);
  node.frame = tidy(global(owner).inverse() * node.frame);
  const auto guard = range_guard(node.frame);
  const Object created = child(owner, add_node(this->node(owner).contents, std::move(node)));
  if (guard) require_within_range(created);
  return created;
}

void Model::remove(Object object) { remove_node(writable_node(object)); }

void Model::remove_node(NodeId id) {
  make_room(removed_, removed_.size() + 1);
  relink(id, no_contents, nodes_[id].name);
  removed_.push_back(id);
}

void Model::rename(Object object, const std::string& name) {
  const NodeId id = writable_node(object);
  if (nodes_[id].name == name) return;
  require_room(owner(object), name, no_contents);
  relink(id, nodes_[id].owner, name);
}

void Model::vacate(Object owner, const std::string& name) {
  if (const std::optional<Object> holder = find_child(owner, name))
    rename(*holder, unique_name(owner, name));
}

// Returns the handle that stood for the same path before, which dies. The handle's entry goes
// with it, and the one that is left over goes to `spare`, which stands in for a missing entry.
std::optional<std::uint32_t> Model::bind(std::uint32_t handle, std::uint32_t parent,
                                         Handles::node_type& spare) {
  Occurrence& own = occurrences_[handle];
  Handles::node_type entry = handles_.extract(key_of(own.parent, own.node));
  if (entry.empty()) entry = std::move(spare);
  unlink(occurrences_[own.parent].first_child, handle, &Occurrence::in_parent);
  own.parent = parent;
  link(occurrences_[parent].first_child, handle, &Occurrence::in_parent);
  if (entry.empty()) return std::nullopt;
  entry.key() = key_of(parent, own.node);
  entry.mapped() = handle;
  auto placed = handles_.insert(std::move(entry));
  if (placed.inserted) return std::nullopt;
  occurrences_[placed.position->second].superseded = true;
  spare = std::move(placed.node);
  return std::exchange(placed.position->second, handle);
}

// When a node leaves shared contents, only the path along which it was moved lives on.
Object Model::seen_through(Object moved, Object object) {
  if (object == root()) return object;
  if (node_id(object) == node_id(moved)) return moved;
  return child(seen_through(moved, owner(object)), node_id(object));
}

void Model::move(Object object, Object new_owner, const std::string& name) {
  const NodeId id = writable_node(object);
  require_room(new_owner, name, nodes_[id].contents);
  const Frame local = tidy(global(new_owner).inverse() * global(object));
  const auto guard = range_guard(local);
  assign(nodes_[id].frame, local);

  for (std::optional<Object>* current : {&current_part_, &current_workplane_}) {
    if (living(*current)) assign(*current, std::optional(seen_through(object, **current)));
  }

  const std::uint32_t handle = occurrence_of(object);
  const std::uint32_t from = occurrences_[handle].parent;
  const std::uint32_t to = occurrence_of(new_owner);
  // A handle that the move displaces comes back with its undo step, in the entry left over.
  struct Bound {
    Handles::node_type spare;
    std::optional<std::uint32_t> displaced;
  };
  const bool displaces = to != from && handles_.contains(key_of(to, id));
  if (displaces) make_room(handles_, handles_.size() + displacing_moves_ + 1);
  const auto bound = std::make_shared<Bound>();
  relink(id, node(new_owner).contents, name);
  record([this, handle, from, to, id, bound] {
    bind(handle, from, bound->spare);
    if (!bound->displaced) return;
    --displacing_moves_;
    occurrences_[*bound->displaced].superseded = false;
    Handles::node_type& entry = bound->spare;
    entry.key() = key_of(to, id);
    entry.mapped() = *bound->displaced;
    handles_.insert(std::move(entry));
  });
  bound->displaced = bind(handle, to, bound->spare);
  if (recording_ && bound->displaced) ++displacing_moves_;
  if (guard) require_within_range(object);
}

void Model::set_global(Object object, const Frame& frame) {
  const NodeId id = writable_node(object);
  const Frame local = tidy(global(owner(object)).inverse() * frame);
  const auto guard = range_guard(local);
  assign(nodes_[id].frame, local);
  raise_bounds_for(id);
  if (guard) require_within_range(object);
}

double Model::reach(ContentsId id, Reaches& known) const {
  if (const auto found = known.find(id); found != known.end()) return found->second;
  const Contents& own = contents_[id];
  double farthest = own.reference ? length(own.reference->origin) : 0;
  for (const Frame& situation : own.situations)
    farthest = std::max(farthest, length(situation.origin));
  for (const NodeId child : own.children)
    farthest = std::max(farthest, reach(nodes_[child], known));
  return known[id] = farthest;
}

double Model::reach(const Node& node, Reaches& known) const {
  return length(node.frame.origin) +
         (node.contents == no_contents ? 0 : reach(node.contents, known));
}

// With room for the rounding of the turns on the way.
bool Model::is_within_range(double reach) { return std::isfinite(reach * (1 + 1e-9)); }

void Model::note_position(ContentsId id, const Frame& local) {
  note_largest(local);
  raise_bound(id, length(local.origin));
}

// Each level adds at most the largest distance, so only far out can a change go out of range.
std::optional<Transaction> Model::range_guard(const Frame& local) {
  note_largest(local);
  if (is_within_range(largest_ * deepest_tree)) return std::nullopt;
  return std::optional<Transaction>(std::in_place, *this);
}

// The bound of the root holds every path, so where it is in range no walk is needed: a pattern
// far out costs what it adds. A bound may have grown past the reach through parts that have
// moved in or gone since, and only then is the model walked.
void Model::require_within_range(Object object) {
  if (!stale_bounds_ && is_within_range(contents_[nodes_[0].contents].bound)) return;
  bounds_settled_at_ = journal_.size();
  // A walk that is cut short by the memory leaves bounds that it has lowered and not yet raised.
  stale_bounds_ = true;
  Reaches known;
  const double reach = settle_bounds(nodes_[0].contents, known);
  stale_bounds_ = false;
  if (!is_within_range(reach))
    throw Error(path(object) + " would lie too far out: a global position would not be finite");
}

void Model::raise_bounds_for(NodeId id) {
  const Node& node = nodes_[id];
  if (node.owner == no_contents) return;
  double distance = length(node.frame.origin);
  if (node.contents != no_contents) {
    Contents::Held& held = contents_[node.contents].holders.find(node.owner)->second;
    held.farthest = std::max(held.farthest, distance);
    distance += contents_[node.contents].bound;
  }
  raise_bound(node.owner, distance);
}

// What holds the contents is raised from the contents up, each holder once, so that even many
// paths through shared contents cost no more than the links between them.
void Model::raise_bound(ContentsId id, double bound) {
  if (!(bound > contents_[id].bound)) return;
  contents_[id].bound = bound;
  if (contents_[id].holders.empty()) return;
  try {
    std::vector<ContentsId> order;
    std::unordered_set<ContentsId> seen;
    holders_above(id, order, seen);
    for (auto at = order.rbegin(); at != order.rend(); ++at) {
      const Contents& inner = contents_[*at];
      for (const auto& [holder, held] : inner.holders) {
        double& outer = contents_[holder].bound;
        outer = std::max(outer, held.farthest + inner.bound);
      }
    }
  } catch (const std::bad_alloc&) {
    stale_bounds_ = true;
  }
}

void Model::holders_above(ContentsId id, std::vector<ContentsId>& order,
                          std::unordered_set<ContentsId>& seen) const {
  for (const auto& [holder, held] : contents_[id].holders) {
    if (seen.insert(holder).second) holders_above(holder, order, seen);
  }
  order.push_back(id);
}

// As `reach`, and sets the bounds on the way.
double Model::settle_bounds(ContentsId id, Reaches& known) {
  if (const auto found = known.find(id); found != known.end()) return found->second;
  for (const auto& [inner, count] : contents_[id].components)
    contents_[inner].holders.find(id)->second.farthest = 0;
  const Contents& own = contents_[id];
  double farthest = own.reference ? length(own.reference->origin) : 0;
  for (const Frame& situation : own.situations)
    farthest = std::max(farthest, length(situation.origin));
  for (const NodeId child : own.children) {
    const Node& node = nodes_[child];
    double distance = length(node.frame.origin);
    if (node.contents != no_contents) {
      Contents::Held& held = contents_[node.contents].holders.find(id)->second;
      held.farthest = std::max(held.farthest, distance);
      distance += settle_bounds(node.contents, known);
    }
    farthest = std::max(farthest, distance);
  }
  contents_[id].bound = farthest;
  return known[id] = farthest;
}

void Model::set_situation(Object object, Value index) {
  assign(nodes_[writable_node(object)].situation, std::move(index));
}

void Model::set_seat(Object object, int situation) {
  assign(nodes_[writable_node(object)].seat, situation);
}

void Model::set_attributes(Object object, Value attributes) {
  assign(nodes_[writable_node(object)].attributes, std::move(attributes));
}

void Model::set_reference(Object object, const Frame& local) {
  if (object == root() || !node(object).is_instance())
    throw Error(path(object) + " cannot have a reference system");
  require_writable(object);
  const Frame reference = tidy(local);
  const auto guard = range_guard(reference);
  assign(contents_[node(object).contents].reference, std::optional(reference));
  raise_bound(node(object).contents, length(reference.origin));
  if (guard) require_within_range(object);
}

void Model::set_current_part(Object part) {
  if (type(part) != Focus::part) throw Error(path(part) + " is not a part");
  assign(current_part_, std::optional(part));
}

void Model::set_current_workplane(Object workplane) {
  if (type(workplane) != Focus::workplane) throw Error(path(workplane) + " is not a workplane");
  assign(current_workplane_, std::optional(workplane));
}

// Contents

void Model::add_contents_place() {
  const auto id = static_cast<ContentsId>(contents_.size());
  make_room(free_contents_, id + std::size_t{1});
  contents_.push_back({.in_use = false});
  free_contents_.push_back(id);
}

ContentsId Model::add_contents(NodeKind kind) {
  if (free_contents_.empty()) add_contents_place();
  const ContentsId id = free_contents_.back();
  // Contents that are made outside every checkpoint, as a model is read, are given their nodes
  // at once, and need no look when the checkpoints are forgotten.
  if (recording_) {
    make_room(unclaimed_, unclaimed_.size() + 1);
    make_room(doomed_contents_, created_contents_ + 1);
  }
  record([this, id] { doomed_contents_.push_back(id); });
  free_contents_.pop_back();
  contents_[id] = {.kind = kind, .serial = ++last_serial_};
  if (recording_) {
    unclaimed_.push_back(id);
    ++created_contents_;
  }
  return id;
}

void Model::label_contents(ContentsId id, std::string label) {
  while (label.empty() || labels_.contains(label)) label = "c" + std::to_string(++last_label_);
  auto entry = entry_of<decltype(labels_)>(label, id);
  make_room(labels_, labels_.size() + 1);
  record([this, id] { labels_.erase(contents_[id].label); });
  labels_.insert(std::move(entry));
  contents_[id].label = std::move(label);
}

void Model::relabel_contents(ContentsId id, std::string label) {
  if (labels_.contains(label)) return;
  auto entry = entry_of<decltype(labels_)>(label, id);
  make_room(labels_, labels_.size() + 1);
  if (const auto old = labels_.find(contents_[id].label); old != labels_.end() && old->second == id)
    labels_.erase(old);
  labels_.insert(std::move(entry));
  contents_[id].label = std::move(label);
}

std::optional<ContentsId> Model::find_contents(const std::string& label) const {
  const auto found = labels_.find(label);
  return found == labels_.end() ? std::nullopt : std::optional(found->second);
}

// Checkpoints

Checkpoint Model::checkpoint() {
  recording_ = true;
  return {journal_.size()};
}

// What was made after the checkpoint is out of the tree now, and nothing left in the journal
// refers to it, since it was all recorded later.
void Model::return_to(Checkpoint checkpoint) {
  const bool much = journal_.size() - checkpoint.id >= least_places_given_back;
  if (much) freed_memory_.prepare();
  for (; journal_.size() > checkpoint.id; journal_.pop_back()) journal_.back()();
  // What comes back may lie farther out than the bounds that the range check set since.
  if (checkpoint.id < bounds_settled_at_) stale_bounds_ = true;
  created_nodes_ -= doomed_nodes_.size();
  created_contents_ -= doomed_contents_.size();
  for (const NodeId id : doomed_nodes_) free_node(id);
  for (const ContentsId id : doomed_contents_) {
    if (contents_[id].in_use && contents_[id].instances == 0) free_contents(id);
  }
  doomed_nodes_.clear();
  doomed_contents_.clear();
  give_back_places();
  if (much) freed_memory_.give_back();
}

// Clearing the journal, unlike replacing it, needs no memory: this follows a failed change too.
void Model::forget_checkpoints() {
  const bool much = journal_.size() + removed_.size() >= least_places_given_back;
  if (much) freed_memory_.prepare();
  journal_.clear();
  recording_ = false;
  bounds_settled_at_ = 0;
  doomed_nodes_ = {};
  doomed_contents_ = {};
  created_nodes_ = 0;
  created_contents_ = 0;
  displacing_moves_ = 0;
  collect();
  give_back_places();
  const bool buckets = std::exchange(buckets_to_give_back_, false);
  if (buckets) give_back_buckets();
  if (much || buckets) freed_memory_.give_back();
}

void Model::collect() {
  for (const NodeId id : std::exchange(removed_, {})) {
    if (node_states_[id].in_use && nodes_[id].owner == no_contents) free_node(id);
  }
  for (const ContentsId id : std::exchange(unclaimed_, {})) {
    if (contents_[id].in_use && contents_[id].instances == 0) free_contents(id);
  }
}

bool Model::give_back_places() {
  const std::size_t places = nodes_.size() + contents_.size() + occurrences_.size();
  // The root's node, contents and occurrence stand first, and stay.
  if (has_slack(free_nodes_.size(), nodes_.size())) {
    std::size_t kept = nodes_.size();
    while (kept > 1 && !node_states_[kept - 1].in_use) --kept;
    nodes_.truncate(kept);
    node_states_.resize(kept);
    shrink(node_states_, kept);
    drop_places(free_nodes_, kept);
    std::erase_if(removed_, [&](NodeId id) { return id >= kept; });
  }
  if (has_slack(free_contents_.size(), contents_.size())) {
    std::size_t kept = contents_.size();
    while (kept > 1 && !contents_[kept - 1].in_use) --kept;
    contents_.truncate(kept);
    drop_places(free_contents_, kept);
    std::erase_if(unclaimed_, [&](ContentsId id) { return id >= kept; });
  }
  // Only the root's occurrence holds the root's node. A place whose generations ran out is never
  // used again, and stays.
  if (has_slack(free_occurrences_.size(), occurrences_.size())) {
    std::size_t kept = occurrences_.size();
    for (; kept > 1 && occurrences_[kept - 1].node == 0 &&
           occurrences_[kept - 1].generation <= last_generation;
         --kept) {
      fresh_generation_ = std::max(fresh_generation_, occurrences_[kept - 1].generation);
    }
    occurrences_.resize(kept);
    shrink(occurrences_, kept);
    drop_places(free_occurrences_, kept);
  }
  shrink(doomed_nodes_, created_nodes_);
  shrink(doomed_contents_, created_contents_);
  shrink(handles_, handles_.size() + displacing_moves_);

  const bool gave = nodes_.size() + contents_.size() + occurrences_.size() < places;
  buckets_to_give_back_ = buckets_to_give_back_ || gave;
  return gave;
}

// Seldom, so a walk through all contents is in step with the change that came before.
void Model::give_back_buckets() {
  for (std::size_t id = 0; id < contents_.size(); ++id) {
    if (contents_[id].in_use) shrink(contents_[id].names, 0);
  }
  shrink(labels_, 0);
  shrink(node_spellings_, 0);
  shrink(contents_spellings_, 0);
  shrink(handles_, 0);
  // A new journal takes a little memory; without it the old one stays, empty.
  try {
    decltype(journal_)().swap(journal_);
  } catch (const std::bad_alloc&) {
  }
}

// Freeing

// With its children, whose paths lead through it.
void Model::free_occurrence(std::uint32_t at) {
  while (occurrences_[at].first_child != none) free_occurrence(occurrences_[at].first_child);
  Occurrence& own = occurrences_[at];
  unlink(occurrences_[own.parent].first_child, at, &Occurrence::in_parent);
  unlink(node_states_[own.node].first_occurrence, at, &Occurrence::of_node);
  if (const auto entry = handles_.find(key_of(own.parent, own.node));
      entry != handles_.end() && entry->second == at)
    handles_.erase(entry);
  own = {.generation = own.generation + 1};
  if (own.generation <= last_generation) free_occurrences_.push_back(at);
}

// For a node that is out of the tree for good, or whose owner goes.
void Model::free_node(NodeId id) {
  NodeState& state = node_states_[id];
  if (!state.in_use) return;
  while (state.first_occurrence != none) free_occurrence(state.first_occurrence);
  state.in_use = false;
  const ContentsId inner = nodes_[id].contents;
  nodes_[id] = {};
  if (!node_spellings_.empty()) node_spellings_.erase(id);
  free_nodes_.push_back(id);
  if (inner != no_contents && --contents_[inner].instances == 0) free_contents(inner);
}

void Model::free_contents(ContentsId id) {
  if (!contents_[id].in_use) return;
  if (const auto label = labels_.find(contents_[id].label);
      label != labels_.end() && label->second == id)
    labels_.erase(label);
  const Children children = std::move(contents_[id].children);
  // The children are not detached one by one, so their contents forget this holder here: its
  // place is used again, and a stale link would lend them the depth of whatever takes it.
  for (const NodeId child : children) {
    if (const ContentsId inner = nodes_[child].contents; inner != no_contents)
      contents_[inner].holders.erase(id);
  }
  contents_[id] = {.in_use = false};
  if (!contents_spellings_.empty()) contents_spellings_.erase(id);
  free_contents_.push_back(id);
  for (const NodeId child : children) free_node(child);
}

// Marks

namespace {
std::uint8_t bit_of(Aspect aspect) {
  return static_cast<std::uint8_t>(1U << static_cast<unsigned>(aspect));
}
}  // namespace

void Model::mark_modified(Object object, Aspect aspect) {
  if (!exists(object)) throw Error("the object no longer exists");
  occurrences_[occurrence_of(object)].modified |= bit_of(aspect);
}

bool Model::is_marked_modified(Object object, Aspect aspect) const {
  return exists(object) && (occurrences_[occurrence_of(object)].modified & bit_of(aspect)) != 0;
}

Holdings Model::holdings() const {
  return {.nodes = nodes_.size() - free_nodes_.size(),
          .contents = contents_.size() - free_contents_.size(),
          .handles = occurrences_.size() - free_occurrences_.size(),
          .changes = journal_.size(),
          .places = nodes_.size() + contents_.size() + occurrences_.size()};
}

std::string missing_slash(std::string_view path) {
  if (path.empty() || path.starts_with('/')) return {};
  return "paths begin with \"/\", as in " + print_brief("/" + std::string(path));
}

}  // namespace standin
