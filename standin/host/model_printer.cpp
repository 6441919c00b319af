/*
 * Turns a model tree back into its Lisp text. `print_model` writes the head of the root by hand
 * and leaves the rest to `TreePrinter`, where `body` and `node` call each other down the tree.
 * Text gathers in one string; given a stream, that string is emptied whenever it has grown large
 * after a child, and once more at the end. Contents shared by several instances are written out at
 * the first one and named by label at the others, which is the form that the reader expects.
 */
#include <array>
#include <ostream>
#include <sstream>

#include "standin/host/lisp.h"
#include "standin/host/model_file.h"

namespace standin {
namespace {

// Indexed by the value of `NodeKind`, so the order here must follow that enumeration.
constexpr std::array<const char*, 6> heads{"part",          "assembly", "workplane",
                                           "workplane-set", "face",     "hole"};

class TreePrinter {
 public:
  // An entry numbers its contents afresh, since its labels mean nothing outside it.
  enum class Labels { kept, numbered };

  // Without `sink` the text is kept whole, for `take_text`; with it, what is printed goes there as
  // it is made.
  TreePrinter(const Model& model, Labels labels, std::ostream* sink = nullptr)
      : model_(model), labels_(labels), sink_(sink) {}

  // Moves the text out, so it is called once, after the last `end`.
  std::string take_text() { return std::move(out_); }
  void flush() {
    if (sink_ != nullptr) sink_->write(out_.data(), static_cast<std::streamsize>(out_.size()));
    out_.clear();
  }
  void begin(const char* head) { out_.append("(").append(head); }
  void end() { out_ += ')'; }
  void key(const char* name, const std::string& value) {
    out_.append(" :").append(name).append(" ").append(value);
  }

  // `spelled` is what the model keeps of the numbers that the file spelled (see
  // `Model::keep_node_spelling`).
  void node(const Node& node, const Value& spelled, int depth) {
    begin(heads.at(static_cast<std::size_t>(node.kind)));
    out_.append(" ").append(print(node.name));
    // The number is taken before the insertion, so the first entry gets 1. Contents met again keep
    // their number and give `first` as false. Nodes without contents share one entry for
    // `no_contents`, which uses up a number too: after c1 and c2, a hole takes 3 and the next new
    // part is c4. Numbers can thus have gaps but do not repeat.
    const auto [number, first] = printed_.try_emplace(node.contents, printed_.size() + 1);
    if (node.is_instance()) {
      const Contents& contents = model_.contents(node.contents);
      key("contents",
          print(labels_ == Labels::kept ? contents.label : "c" + std::to_string(number->second)));
      // The flag belongs to the contents, so it is written once, where their body stands.
      if (first && contents.read_only) key("read-only", "t");
    }
    frame(node.frame, spelled);
    if (node.situation) key("situation", print(node.situation));
    if (node.attributes) key("attributes", print(node.attributes));
    if (node.kind == NodeKind::hole) hole(node.hole, spelled);
    if (node.profile) new_line(depth + 1).append(print_profile(node.profile));
    // The body comes last because the keys must stand before the child forms. A second body for
    // the same contents would be refused on reading.
    if (first && node.contents != no_contents) body(node.contents, depth + 1);
    end();
  }

  void body(ContentsId id, int depth) {
    const Contents& contents = model_.contents(id);
    if (contents.reference)
      bare_frame("reference", *contents.reference, depth, model_.contents_spelling(id, 0));
    // Spelling slot 0 is that of the reference, so the situation at index 0 has slot 1. The reader
    // stores them by the same count.
    for (std::size_t at = 0; at < contents.situations.size(); ++at)
      bare_frame("situation", contents.situations[at], depth, model_.contents_spelling(id, at + 1));
    // Dropping the opening parenthesis of the printed list puts its strings right behind the head:
    // ("a" "b") becomes (relations "a" "b").
    if (contents.relations)
      new_line(depth).append("(relations ").append(print(contents.relations).substr(1));
    for (const NodeId id : contents.children) {
      new_line(depth);
      node(model_.node(id), model_.node_spelling(id), depth);
      // Tested after every child at every depth, so a large nested body does not pile up in the
      // string.
      if (sink_ != nullptr && out_.size() >= flushed_size) flush();
    }
  }

 private:
  std::string& new_line(int depth) {
    return out_.append("\n").append(2 * static_cast<std::size_t>(depth), ' ');
  }

  // A number as the file spelled it, where the model still holds it.
  static std::string as_read(const Value& spelled, const char* name, double held) {
    if (!spelled) return print_number(held);
    const Value& read = spelled.property(name);
    // The spelling counts only while the value is unchanged: a diameter read as 1.10 prints so,
    // but once set to 2 it prints as 2. A key that gives no number compares unequal and falls to
    // the held value.
    return read.number() == held ? print(read) : print_number(held);
  }
  // The same for a point, which is left out where it is the plain frame's and the file left it out
  // too, or spelled it as the printer does.
  void point_key(const Value& spelled, const char* name, Vec3 held, Vec3 plain) {
    const Value& read = spelled ? spelled.property(name) : spelled;
    if (read && read.point() == held) {
      key(name, print(read));
    } else if (held != plain) {
      // What is left out here is what the reader fills in from the plain frame.
      key(name, print_vector(held));
    }
  }

  void frame(const Frame& frame, const Value& spelled) {
    const Frame plain;
    point_key(spelled, "origin", frame.origin, plain.origin);
    point_key(spelled, "u", frame.u, plain.u);
    point_key(spelled, "v", frame.v, plain.v);
  }

  void bare_frame(const char* head, const Frame& own, int depth, const Value& spelled) {
    new_line(depth);
    begin(head);
    frame(own, spelled);
    end();
  }

  void hole(const Hole& hole, const Value& spelled) {
    key("diameter", as_read(spelled, "diameter", hole.diameter));
    key("depth", as_read(spelled, "depth", hole.depth));
    // Zero means no countersink, and the key must then be absent, since the reader refuses a size
    // of zero.
    if (hole.countersink > 0) key("countersink", as_read(spelled, "countersink", hole.countersink));
    if (!hole.pattern.empty()) key("pattern", print(hole.pattern));
  }

  static constexpr std::size_t flushed_size = std::size_t{16} << 10U;

  const Model& model_;
  Labels labels_;
  std::ostream* sink_;
  std::unordered_map<ContentsId, std::size_t> printed_;
  std::string out_;
};

}  // namespace

void print_model(const Model& model, std::ostream& out) {
  const Contents& root = model.contents(Model::root());
  TreePrinter printer(model, TreePrinter::Labels::kept, &out);
  printer.begin("model");
  if (root.read_only) printer.key("read-only", "t");
  if (const auto part = model.current_part()) printer.key("current-part", print(model.path(*part)));
  if (const auto workplane = model.current_workplane())
    printer.key("current-workplane", print(model.path(*workplane)));
  // The root does not pass through `node`, so its heading is written above and its children start
  // at depth 1.
  printer.body(model.node(Model::root()).contents, 1);
  printer.end();
  // Writes out the tail that stayed below the flushing size; without it the end of the text would
  // be lost.
  printer.flush();
  out << '\n';
}

std::string print_model(const Model& model) {
  std::ostringstream text;
  print_model(model, text);
  return std::move(text).str();
}

std::string save_model(const Model& model, const Path& path, const Faults& faults) {
  return save_model(model, Landing(path), faults);
}

std::string save_model(const Model& model, const Landing& landing, const Faults& faults) {
  return write_file(
      landing, [&](std::ostream& out) { print_model(model, out); }, faults);
}

std::string print_instance(const Model& model, Object instance, const std::string& name) {
  const Node& own = model.node(instance);
  TreePrinter printer(model, TreePrinter::Labels::numbered);
  // The node is built anew with kind, name and contents alone. Its frame is therefore the plain
  // one, and the situation and attributes of this instance stay out of the entry.
  printer.node({.kind = own.kind, .name = name, .contents = own.contents}, Value(), 0);
  return printer.take_text() + "\n";
}

std::string print_profile(const Value& points) { return "(profile " + print(points).substr(1); }

}  // namespace standin
