#include "standin/addon/replacer.h"

#include <unordered_set>

#include "addon/module.h"
#include "standin/addon/seats.h"

namespace standin {

void Replacer::kx_tools_part_ersetzen(const ReplacementRequest& request) {
  const ReplacementTexts& texts = request.texts;
  const std::vector<Object> targets = all_targets(request);
  try {
    for (const Object target : targets) {
      if (host_.modeller.check_modifiable(target, Aspect::instance))
        throw Error(format_text(texts.read_only, {model_.path(target)}));
    }
    replace(request, targets);
  } catch (const Error& error) {
    throw Error(texts.failed + ": " + error.what());
  }
  host_.terminal.display(
      targets.size() == 1 ? texts.one_replaced
                          : format_text(texts.several_replaced, {std::to_string(targets.size())}));
}

// An instance in shared contents is listed once, whatever paths lead to it.
std::vector<Object> Replacer::all_targets(const ReplacementRequest& request) {
  std::vector<Object> targets;
  std::unordered_set<NodeId> listed;
  std::unordered_set<ContentsId> old_contents;
  for (const Object target : request.targets) {
    if (listed.insert(model_.node_id(target)).second) targets.push_back(target);
    old_contents.insert(model_.node(target).contents);
  }
  if (request.single == Value(1)) return targets;

  const ContentsId new_contents = model_.node(request.new_part).contents;
  model_.for_each_instance(Model::root(), [&](Object instance) {
    const ContentsId contents = model_.node(instance).contents;
    if (contents == new_contents) return false;
    if (old_contents.contains(contents) && listed.insert(model_.node_id(instance)).second)
      targets.push_back(instance);
    return true;
  });
  return targets;
}

// Where the position proposal would put the positioning assembly for this target, and by which
// situation that seats the new part: the target's own, where both parts have one of its index.
Replacer::Proposal Replacer::proposal(Object target, Object new_part) const {
  const std::int64_t index = model_.node(target).situation.integer().value_or(0);
  const Situation old_situation = situation_at(model_, target, index);
  const Situation new_situation = situation_at(model_, new_part, index);
  const Frame seat = global_seat(model_, target, old_situation);
  if (!old_situation || !new_situation) return {seat, 0};
  return {seat * (model_.node(new_part).frame * *new_situation).inverse(), index};
}

void Replacer::replace(const ReplacementRequest& request, const std::vector<Object>& targets) {
  const Frame adjusted = request.proposed.inverse() * model_.global(request.new_part);
  const Transaction transaction(model_);

  // One target may lie inside another, so none goes before all the new instances stand.
  std::vector<NodeId> replaced;
  std::vector<Object> created;
  for (const Object target : targets) {
    host_.faults.check("replace");
    const Object owner = model_.owner(target);
    Node node = model_.node(request.new_part);
    node.name = model_.unique_name(owner, request.name);
    const Proposal seated = proposal(target, request.new_part);
    node.frame = seated.assembly * adjusted;
    // What seated it, so that a later replacement or placing again seats it alike; a part seated
    // by its reference system or frame records none.
    node.situation = seated.index > 0 ? Value(seated.index) : Value();
    node.seat = static_cast<int>(seated.index);
    created.push_back(model_.create(owner, std::move(node)));
    replaced.push_back(model_.node_id(target));
  }
  for (const NodeId id : replaced) model_.remove_node(id);

  // A target may have held the name.
  for (const Object instance : created) {
    if (model_.exists(instance) && !model_.find_child(model_.owner(instance), request.name))
      model_.rename(instance, request.name);
  }
}

void Replacer::kx_tools_part_pos_ksyst(Object target, Object assembly) {
  host_.faults.check("propose position");
  model_.set_global(assembly, global_seat(model_, target, {}));
}

std::vector<Object> Replacer::kx_csysid_to_objects(const std::string& contents, Object assembly) {
  std::vector<Object> found;
  model_.for_each_instance(assembly, [&](Object instance) {
    if (host_.modeller.vn_inq_obj_contents_sysid(instance) == contents) found.push_back(instance);
    return true;
  });
  return found;
}

// The newest instance of the new contents has the attributes that the catalogue gives now. They
// lead each list; what a user has put after them stays. Instances of the old contents are no longer
// there or were not replaced.
void Replacer::kx_am_kwl_update_alle_attribute_unter_baugruppe(Object scope,
                                                               const std::string& /*old_contents*/,
                                                               const std::string& new_contents) {
  host_.faults.check("update attributes");
  NodeId newest = 0;
  for (const Object instance : kx_csysid_to_objects(new_contents, Model::root()))
    newest = std::max(newest, model_.node_id(instance));

  const Value fresh = model_.node(newest).attributes;
  for (const Object instance : kx_csysid_to_objects(new_contents, scope)) {
    if (!fresh || host_.modeller.check_modifiable(instance, Aspect::instance)) continue;
    List attributes = model_.node(instance).attributes.items();
    attributes.resize(std::max(attributes.size(), fresh.items().size()));
    std::ranges::copy(fresh.items(), attributes.begin());
    model_.set_attributes(instance, std::move(attributes));
  }
}

}  // namespace standin
