#pragma once

#include <optional>
#include <string>
#include <vector>

#include "addon/hole_patterns.h"
#include "addon/module.h"
#include "host/graphics.h"

namespace catalog {

Object root_object(Module& module);
// The parent, or the root for an object directly under it.
Object owner_of(Module& module, Object object);
// Whether the object is an instance of the contents of `outer`, or lies somewhere inside one.
bool lies_in(Module& module, Object object, Object outer);
// The object, unless it is gone.
std::optional<Object> if_alive(Module& module, std::optional<Object> object);

// Moves a positioning assembly under the owner ("Besitzer"). After a failure, which it shows, the
// assembly is where it was. The handles of the assembly and its part hold in either case.
void kx_catalog_load_new_owner(Module& module, Object besitzer, Object teil_bgr);
// The owner that a load dialog proposes.
Object kx_catalog_load_get_init_val_owner(Module& module);
// Digits for a temporary name.
std::string kx_catalog_gen_temp_string();

struct ReducedPattern {
  std::optional<HolePattern> pattern;
  std::vector<Object> faces;
};

// Narrows a hole pattern to the holes of the feature pattern that the face belongs to: the kept
// faces, in the reverse of their order in the pattern, and the first pattern that the comparison
// forms of them, its record as the comparison made it. Empty when the face belongs to none.
ReducedPattern kx_catalog_reduce_lb_to_zvx_holes(Module& module, Object face,
                                                 const HolePattern& pattern);

// What was current when a dialog started. What has been deleted since is not brought back.
class StartState {
 public:
  explicit StartState(Module& module);

  std::optional<Object> workplane() const { return if_alive(module_, akt_wp_); }
  void restore_viewport() const;
  Value restore_workplane() const;
  void restore_part() const;

 private:
  Module& module_;
  std::optional<Viewport> cv_;
  std::optional<Object> akt_t_;   // the current part
  std::optional<Object> akt_wp_;  // the current workplane
};

}  // namespace catalog
