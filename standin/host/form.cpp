/*
 * Takes a parsed list apart from the front: the constructor removes the head symbol, take_name a
 * string, take_keys the key and value pairs, and whatever remains are the children. The calls must
 * come in that order, because each one moves the start of rest_ and the typed lookups see just the
 * pairs already taken. The form keeps views into the list and a reference to the source name, so
 * both must outlive it.
 */
#include "standin/host/form.h"

#include <algorithm>

#include "standin/host/lisp.h"

namespace standin {

Form::Form(const Value& list, const std::string& source, int line)
    : source_(source), line_(list.line() > 0 ? list.line() : line) {
  if (!list.at(0).symbol()) {
    // The head is set before failing because fail prints head_, here the whole list in brief.
    head_ = print_brief(list);
    fail("stands where a form is expected");
  }
  head_ = list.at(0).symbol()->name;
  rest_ = std::span(list.items()).subspan(1);
}

const std::string& Form::take_name() {
  if (rest_.empty() || !rest_.front().text()) fail("needs a name in double quotes");
  name_ = rest_.front().text();
  rest_ = rest_.subspan(1);
  return *name_;
}

void Form::take_keys(std::initializer_list<std::string_view> accepted) {
  // The start of the pairs stays fixed here while rest_ moves on, so keys_ can grow over the same
  // stretch. For :x 1 :y 2 it covers 2 values after the first round and 4 after the second.
  const std::span<const Value> all = rest_;
  while (!rest_.empty() && rest_.front().keyword()) {
    const std::string& key = rest_.front().keyword()->name;
    if (std::ranges::find(accepted, key) == accepted.end()) {
      std::string known;
      for (const std::string_view name : accepted) known.append(" :").append(name);
      fail("takes no :" + key + (known.empty() ? "" : "; it takes" + known));
    }
    // Whatever follows a key is its value, even another keyword: :x :y 2 gives x the value :y and
    // leaves 2 as a child.
    if (rest_.size() < 2) fail("needs a value after :" + key);
    // The new pair is not in keys_ yet, so a match means an earlier one.
    if (find(key)) fail("has :" + key + " twice");
    keys_ = all.first(keys_.size() + 2);
    rest_ = rest_.subspan(2);
  }
  if (std::ranges::any_of(rest_, [](const Value& item) { return item.keyword() != nullptr; })) {
    fail("must have its keys before its child forms");
  }
}

void Form::take_only_keys(std::initializer_list<std::string_view> accepted) {
  take_keys(accepted);
  if (!rest_.empty()) fail("cannot hold " + print_brief(rest_.front()));
}

const Value* Form::find(std::string_view key) const {
  // Stepping by two compares keys alone, so a keyword that stands as a value is not mistaken for a
  // key.
  for (std::size_t i = 0; i < keys_.size(); i += 2) {
    if (keys_[i].is_keyword(key)) return &keys_[i + 1];
  }
  return nullptr;
}

std::optional<std::string> Form::text(std::string_view key) const {
  const Value* value = find(key);
  if (!value) return std::nullopt;
  if (!value->text()) fail("needs a string after :" + std::string(key));
  return *value->text();
}

std::optional<double> Form::number(std::string_view key) const {
  const Value* value = find(key);
  if (value && !value->number()) fail("needs a finite number after :" + std::string(key));
  return value ? value->number() : std::nullopt;
}

std::optional<Vec3> Form::vector(std::string_view key) const {
  const Value* value = find(key);
  if (value && !value->point()) fail("needs three finite numbers after :" + std::string(key));
  return value ? value->point() : std::nullopt;
}

bool Form::flag(std::string_view key) const {
  const Value* value = find(key);
  // An absent key and an explicit nil both give false; a value that is neither nil nor t fails.
  if (value && *value && !value->is_true()) fail("needs t or nil after :" + std::string(key));
  return value && *value;
}

void Form::fail(const std::string& what) const {
  const std::string where = source_.empty() ? "" : source_ + ":" + std::to_string(line_) + ": ";
  throw Error(where + head_ + (name_ ? " " + print_brief(*name_) : "") + " " + what);
}

}  // namespace standin
