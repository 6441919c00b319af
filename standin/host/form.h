#pragma once

#include <initializer_list>
#include <optional>
#include <span>
#include <string>
#include <string_view>

#include "standin/host/common.h"

namespace standin {

// A list of the shape (HEAD "name" :key value ... CHILD ...), whose errors say where it stands.
class Form {
 public:
  // `source` is the file, and empty for console input. `line` is that of the enclosing form.
  Form(const Value& list, const std::string& source, int line = 1);

  const std::string& head() const { return head_; }
  // Takes the string after the head as the form's name.
  const std::string& take_name();
  // Takes the keys; any but the accepted ones is an error. What follows them are the children.
  void take_keys(std::initializer_list<std::string_view> accepted);
  // Also refuses children.
  void take_only_keys(std::initializer_list<std::string_view> accepted);

  // Each is empty when the key is absent, and fails when its value is of another type.
  const Value* find(std::string_view key) const;
  std::optional<std::string> text(std::string_view key) const;
  std::optional<double> number(std::string_view key) const;
  std::optional<Vec3> vector(std::string_view key) const;
  bool flag(std::string_view key) const;

  // Each key that was taken, followed by its value.
  std::span<const Value> keys() const { return keys_; }
  std::span<const Value> children() const { return rest_; }
  Form child(const Value& list) const { return {list, source_, line_}; }

  // Throws "FILE:LINE: HEAD "name" WHAT".
  [[noreturn]] void fail(const std::string& what) const;

 private:
  const std::string& source_;
  int line_;
  std::string head_;
  const std::string* name_ = nullptr;
  std::span<const Value> keys_;
  std::span<const Value> rest_;
};

}  // namespace standin
