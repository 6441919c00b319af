/*
 * Builds the model tree from parsed Lisp forms and checks them on the way. `read_model` hands the
 * top form to a `TreeReader`, whose `read_body` and `read_child` call each other down the tree:
 * `read_child` makes a node of a form or stores the form in the owner's contents, and `read_body`
 * checks the node and adds it. The reader keeps the labels and depths by which a later instance
 * shares contents read earlier. Contents get their labels in the model once the tree is complete,
 * and the current part and workplane are looked up last, since their paths lead into that tree.
 */
#include <algorithm>
#include <array>
#include <cmath>
#include <span>

#include "standin/host/frames.h"
#include "standin/host/lisp.h"
#include "standin/host/model_file.h"
#include "standin/host/tools.h"

namespace standin {
namespace {

// Shared contents can nest deeper than the file's lists do.

Frame read_frame(const Form& form) {
  // Supplies the origin and axes that the form leaves out, as the printer leaves out those that
  // equal it.
  const Frame plain;
  const Frame given{form.vector("origin").value_or(plain.origin),
                    form.vector("u").value_or(plain.u), form.vector("v").value_or(plain.v)};
  try {
    return tidy(given);
  } catch (const Error& error) {
    // The error from `tidy` knows nothing of the file, so it is raised again through the form.
    // Here and below, the code counts on `fail` not returning.
    form.fail(std::string("has no valid frame: ") + error.what());
  }
}

Frame read_bare_frame(Form& form) {
  form.take_only_keys({"origin", "u", "v"});
  return read_frame(form);
}

Node begin_node(Form& form, NodeKind kind) {
  // The name stands before the keys, so the readers of nodes call this before they take any keys.
  const std::string& name = form.take_name();
  if (!is_base_name(name))
    form.fail("needs a name that is not empty, \".\" or \"..\" and holds no \"/\" or \":\"");
  return {.kind = kind, .name = name};
}

Node read_hole(Form& form) {
  Node node = begin_node(form, NodeKind::hole);
  form.take_only_keys({"origin", "u", "v", "diameter", "depth", "countersink", "pattern"});
  // Refuses a missing size as well as one of zero or less. The second test reads the value and
  // must stay behind the first.
  const auto size = [&](const char* key) {
    const std::optional<double> value = form.number(key);
    if (!value) form.fail(std::string("needs a :") + key);
    if (*value <= 0) form.fail(std::string("needs a :") + key + " above zero");
    return *value;
  };
  node.frame = read_frame(form);
  node.hole.diameter = size("diameter");
  node.hole.depth = size("depth");
  node.hole.pattern = form.text("pattern").value_or("");
  // Optional, so it is looked for before `size`, which would refuse its absence.
  if (form.find("countersink")) {
    node.hole.countersink = size("countersink");
    // Equal is refused too: with a diameter of 5, a countersink of 5 fails and one of 10 passes.
    if (node.hole.countersink <= node.hole.diameter)
      form.fail("needs a :countersink wider than its :diameter");
  }
  return node;
}

Node read_workplane(Form& form) {
  Node node = begin_node(form, NodeKind::workplane);
  form.take_keys({"origin", "u", "v"});
  node.frame = read_frame(form);
  for (const Value& item : form.children()) {
    const Form child = form.child(item);
    // Once the first profile is stored, `node.profile` makes a second one fail here, with the same
    // message as a form of another head.
    if (child.head() != "profile" || node.profile)
      child.fail("cannot stand here: a workplane holds one profile");
    node.profile = read_profile(child);
  }
  return node;
}

Value read_attributes(const Form& form) {
  const Value* attributes = form.find("attributes");
  // Without the key the node gets an empty value, which the printer leaves out.
  if (!attributes) return {};
  const auto is_text = [](const Value& item) { return item.text() != nullptr; };
  if (!attributes->is_list() || !std::ranges::all_of(attributes->items(), is_text)) {
    form.fail("needs a list of strings after :attributes");
  }
  return *attributes;
}

// Whether the printer of frames and hole sizes, which writes a number without a needless fraction,
// gives back the number as the file spelled it; true for what is no number. Most numbers show it
// at a glance: an integer of five digits or fewer, and a real with a fraction that keeps no
// spelling. Only the others are printed to see.
bool prints_back(const Value& number) {
  // A number that keeps a spelling, such as 1.10, skips the shortcuts and is compared below. So
  // does 1.0, which has no fraction, and the integer 100000, which is just past the range. 42 and
  // a plain 2.5 return here.
  if (!number.spelling()) {
    if (const auto integer = number.integer()) {
      if (*integer > -100000 && *integer < 100000) return true;
    } else if (const auto real = number.number(); !real || *real != std::trunc(*real)) {
      return true;
    }
  }
  const std::optional<double> held = number.number();
  // Compares the two texts, not the values: 1.0 and 1 are equal as numbers but differ as text, and
  // that difference is what must be kept.
  return !held || print(number) == print_number(*held);
}

// The numbers and points of a node's frame and hole that the file spelled otherwise than the
// printer writes them, as 1.0 or 1.10, so that it can keep them; none for most nodes.
Value read_spelled(const Form& form) {
  static constexpr std::array<std::string_view, 6> spelled_keys{"origin",   "u",     "v",
                                                                "diameter", "depth", "countersink"};
  List spelled;
  const std::span<const Value> keys = form.keys();
  // Keywords and values alternate, hence the step of two; the bound keeps a last keyword without a
  // value from being read past the end.
  for (std::size_t at = 0; at + 1 < keys.size(); at += 2) {
    const Value& value = keys[at + 1];
    // A single number is tested itself, a list by its items. One item that does not print back is
    // enough to keep the whole point, so an origin that starts with 1.0 is kept with all its
    // numbers. A list that is no point is passed over.
    const bool plain = value.items().empty()
                           ? prints_back(value)
                           : std::ranges::all_of(value.items(), prints_back) || !value.point();
    if (plain || std::ranges::find(spelled_keys, keys[at].keyword()->name) == spelled_keys.end())
      continue;
    // The result has the same layout as the keys of a form, so that the printer can look a value
    // up by its name.
    spelled.push_back(keys[at]);
    spelled.push_back(value);
  }
  // Callers store the result only if it tests true, so a node with nothing to keep costs no entry
  // in the model.
  return spelled;
}

Value read_relations(const Form& form) {
  const auto is_text = [](const Value& item) { return item.text() != nullptr; };
  // The test for emptiness is needed because `all_of` holds for no items at all.
  if (form.children().empty() || !std::ranges::all_of(form.children(), is_text)) {
    form.fail("needs one string for each relation");
  }
  return List(form.children().begin(), form.children().end());
}

// Reads one top form. The labels are known to this reader alone, so those in a catalogue entry
// cannot be taken for labels that the model already holds.
class TreeReader {
 public:
  explicit TreeReader(Model& model) : model_(model) {}

  // The levels are counted from the top, so that the form that passes the limit is named; the
  // depths below each contents, so that shared contents count at their deepest instance.
  void read_body(const Form& form, ContentsId id) {
    ++level_;
    int depth = 0;
    for (const Value& item : form.children()) {
      Form child = form.child(item);
      std::optional<Node> node = read_child(child, id);
      // An empty result means that the form described the contents themselves and is already
      // stored there.
      if (!node) continue;
      // Tested at the form, so that the message names the child that repeats the name.
      if (model_.contents(id).names.contains(node->name))
        child.fail("has the name of one of its siblings");
      // The child's contents are complete by now, so their depth is on record.
      if (node->contents != no_contents) depth = std::max(depth, depths_.at(node->contents));
      if (!Model::is_within_range(model_.reach(*node, reaches_)))
        child.fail("lies too far out: a global position in it would not be finite");
      // The node is moved away here, so every check on it has to stand above. The spelling is
      // taken from the form and needs the identifier that the model has just given.
      const NodeId added = model_.add_node(id, std::move(*node));
      if (Value spelled = read_spelled(child)) model_.keep_node_spelling(added, std::move(spelled));
    }
    // A body that holds only holes has depth 1, and an assembly around such a part has depth 2.
    // The entry also marks the contents as complete, which `read_instance` relies on.
    depths_[id] = depth + 1;
    --level_;
  }

  Node read_instance(Form& form) {
    // Any head but "part" is taken for an assembly, so callers check the head first.
    Node node = begin_node(form, form.head() == "part" ? NodeKind::part : NodeKind::assembly);
    form.take_keys({"origin", "u", "v", "contents", "read-only", "situation", "attributes"});
    node.frame = read_frame(form);
    node.attributes = read_attributes(form);
    if (const Value* index = form.find("situation")) {
      if (*index && !index->number() && !index->text())
        form.fail("needs a number after :situation");
      node.situation = *index;
    }

    const std::string label = form.text("contents").value_or("");
    if (const auto shared = labels_.find(label); shared != labels_.end()) {
      node.contents = shared->second;
      // The label is entered before the body is read and the depth after it. A label without a
      // depth therefore belongs to contents that are still being read, and this instance would
      // contain itself.
      if (!depths_.contains(node.contents))
        form.fail("lies inside its own contents " + print_brief(label));
      // Shared contents are not walked again; their depth is added to the level of the body that
      // holds this instance. Contents of depth 2 shared in a body at level 3 reach level 5.
      if (level_ + depths_.at(node.contents) > deepest_tree)
        form.fail("shares " + print_brief(label) + ", and with it is nested more than " +
                  std::to_string(deepest_tree) + " deep");
      if (model_.contents(node.contents).kind != node.kind)
        form.fail("cannot share the contents of another kind");
      if (!form.children().empty())
        form.fail("shares " + print_brief(label) + ", whose body stands at its first instance");
    } else {
      // Comes before the contents are added, so that the form that goes too deep is the one named.
      check_level(form);
      node.contents = model_.add_contents(node.kind);
      // Contents without a label are not entered, so no later instance can share them.
      if (!label.empty()) labels_.emplace(label, node.contents);
      // Recorded before the body is read, which puts outer contents ahead of those inside them.
      read_.emplace_back(node.contents, label);
      read_body(form, node.contents);
    }
    // Stands behind both branches: the flag at any one instance makes the shared contents
    // read-only, and its absence at another does not undo that.
    if (form.flag("read-only")) model_.contents(node.contents).read_only = true;
    return node;
  }

  // The contents in the order in which they began, each with the label that the file gave it.
  const std::vector<std::pair<ContentsId, std::string>>& contents_read() const { return read_; }

 private:
  // Empty for a form that describes the contents themselves.
  std::optional<Node> read_child(Form& form, ContentsId owner) {
    Contents& contents = model_.contents(owner);
    const std::string& head = form.head();
    const bool in_part = contents.kind == NodeKind::part;
    const bool in_assembly = contents.kind == NodeKind::assembly;
    // The root's contents have a kind as well, but reference, situation and relations belong to
    // instances and are refused directly under (model ...).
    const bool in_instance =
        (in_part || in_assembly) && owner != model_.node(Model::root()).contents;

    // Accepted in all contents; the heads below depend on the kind of the owner.
    if (head == "workplane") return read_workplane(form);
    if (in_assembly && (head == "part" || head == "assembly")) return read_instance(form);
    if (in_assembly && head == "workplane-set") return read_workplane_set(form);
    if (in_part && head == "hole") return read_hole(form);
    if (in_part && head == "face") {
      Node face = begin_node(form, NodeKind::face);
      face.frame = read_bare_frame(form);
      return face;
    }

    if (in_instance && head == "situation") {
      contents.situations.push_back(read_bare_frame(form));
      // The frame has been added already, so the size is the slot of its spelling: 1 for the first
      // situation, with 0 left to the reference.
      if (Value spelled = read_spelled(form))
        model_.keep_contents_spelling(owner, contents.situations.size(), std::move(spelled));
      model_.note_position(owner, contents.situations.back());
    } else if (in_instance && head == "reference" && !contents.reference) {
      // A second reference fails the test above and ends in the message below, as a second
      // relations form does.
      contents.reference = read_bare_frame(form);
      if (Value spelled = read_spelled(form))
        model_.keep_contents_spelling(owner, 0, std::move(spelled));
      model_.note_position(owner, *contents.reference);
    } else if (in_instance && head == "relations" && !contents.relations) {
      contents.relations = read_relations(form);
    } else {
      // A workplane set is neither part nor assembly and takes nothing but workplanes.
      const std::string own = in_part       ? "face, hole, workplane"
                              : in_assembly ? "part, assembly, workplane, workplane-set"
                                            : "workplane";
      form.fail("cannot stand here; expected " + own +
                (in_instance ? ", situation, one reference or one relations" : ""));
    }
    return std::nullopt;
  }

  void check_level(const Form& form) const {
    // The new body would stand one level below the current one. At the limit itself a hole or a
    // face can still be read, since they open no body.
    if (level_ + 1 > deepest_tree)
      form.fail("is nested more than " + std::to_string(deepest_tree) + " deep");
  }

  // Sets have contents and count as a level, but they take no label and are not listed in
  // `contents_read`, so they cannot be shared.
  Node read_workplane_set(Form& form) {
    Node node = begin_node(form, NodeKind::workplane_set);
    check_level(form);
    form.take_keys({"origin", "u", "v"});
    node.frame = read_frame(form);
    node.contents = model_.add_contents(node.kind);
    read_body(form, node.contents);
    return node;
  }

  Model& model_;
  std::unordered_map<std::string, ContentsId> labels_;
  std::unordered_map<ContentsId, int> depths_;  // of the contents that are complete
  Model::Reaches reaches_;
  int level_ = 0;  // of the body being read, the outermost being 1
  std::vector<std::pair<ContentsId, std::string>> read_;
};

std::optional<Object> read_current(Model& model, const Form& form, const char* key, Focus type) {
  const std::optional<std::string> path = form.text(key);
  // The key is optional, and without it nothing is set. A path that is given must lead to an
  // object of the right type.
  if (!path) return std::nullopt;
  const std::optional<Object> object = model.find(*path);
  if (!object) {
    const std::string meant = missing_slash(*path);
    form.fail("has no such :" + std::string(key) + ": " + print_brief(*path) +
              (meant.empty() ? "" : "; " + meant));
  }
  if (model.type(*object) != type)
    form.fail("has :" + std::string(key) + " " + print_brief(*path) + ", which is " +
              describe(model.type(*object)) + ", not " + describe(type));
  return object;
}

}  // namespace

void read_model(Model& model, const Value& form, const std::string& source) {
  Form top(form, source);
  if (top.head() != "model") top.fail("stands where (model ...) is expected");
  top.take_keys({"read-only", "current-part", "current-workplane"});

  const ContentsId root = model.node(Model::root()).contents;
  TreeReader reader(model);
  reader.read_body(top, root);
  model.contents(root).read_only = top.flag("read-only");
  // The file's own labels first, so that no generated one takes their place.
  for (const bool given : {true, false}) {
    for (const auto& [id, label] : reader.contents_read()) {
      // The first pass takes the contents with a label, the second those without, for which the
      // empty label is passed on.
      if (label.empty() != given) model.label_contents(id, label);
    }
  }

  // Runs after the body is read, since the path can be found only in the finished tree.
  if (const auto part = read_current(model, top, "current-part", Focus::part))
    model.set_current_part(*part);
  if (const auto workplane = read_current(model, top, "current-workplane", Focus::workplane)) {
    model.set_current_workplane(*workplane);
  }
}

Node read_instance(Model& model, Form form, const std::string& label) {
  if (form.head() != "part" && form.head() != "assembly")
    form.fail("stands where a part or an assembly is expected");
  TreeReader reader(model);
  Node node = reader.read_instance(form);
  // Contents of that label and kind are already in the model, so the instance is pointed at them
  // and shares them. The form has been read in full by then, so its errors are reported either
  // way. The search must come before the labelling below, which would make it find the new
  // contents.
  if (const std::optional<ContentsId> loaded = model.find_contents(label);
      loaded && model.contents(*loaded).kind == node.kind) {
    node.contents = *loaded;
    return node;
  }

  int inner = 0;
  for (const auto& entry : reader.contents_read()) {
    // The labels in the form are not used. With the label "bolt", the instance's own contents get
    // "bolt" and those inside get "bolt/1", "bolt/2" and so on, in the order in which they began.
    model.label_contents(
        entry.first, entry.first == node.contents ? label : label + "/" + std::to_string(++inner));
  }
  return node;
}

Value read_profile(const Form& form) {
  const auto is_point = [](const Value& item) {
    // The size is tested first, because the two accesses need both items to be there.
    return item.items().size() == 2 && item.at(0).number() && item.at(1).number();
  };
  if (form.children().size() < 3 || !std::ranges::all_of(form.children(), is_point)) {
    form.fail("needs three or more points (u v)");
  }
  // Holds the points without the head, which `print_profile` puts back.
  return List(form.children().begin(), form.children().end());
}

}  // namespace standin
