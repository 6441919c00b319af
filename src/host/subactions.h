#pragma once

#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "host/interface.h"
#include "host/model.h"
#include "host/value.h"

namespace catalog {

// What a selection accepts.
struct SelectionFilter {
  Focus general_focus = Focus::none;
  bool single_selection = true;
  bool select_wire_and_face_parts = false;
  std::function<Refusal(Object)> satisfies;
};

struct Selection {
  SelectionFilter filter;
  std::string lola_prompt;
  bool persistent_hilite = false;
};

// A run of the dynamic positioning tool, which moves its object in the model.
struct Positioning {
  enum class Context { parcel_pos, wp_pos };

  std::optional<Object> object;
  Context ui_context = Context::parcel_pos;
  Value initial_state;  // the option to start with
  // As the previous run gave them.
  Value variable_list;
  Value dynamo_variable_list;
};

struct SubactionResult {
  std::vector<Object> items;     // of a selection
  std::optional<Vec3> position;  // of `select_and_position`
  // A measured direction or axis, or the positioning tool's property list with the keys
  // :position-modified, :variable-list and :dynamo-variable-list.
  Value value;
  Value exit_input;  // the keyword that ended the subaction, if one did
};

inline const Symbol token_ok{"pers::ok"};
inline const Symbol token_check_function_error{"pers::dd-check-function-error"};

// The inputs that the host runs for a state. One that has to wait makes `terminate_immediatly`
// true, and goes on where it was when it is called again in the same state. Each returns whether
// it ended with a result; an exit input is one.
class Subactions : public Interface {
 public:
  using ExitInputs = std::vector<Keyword>;

  virtual bool select(const Selection& selection, const ExitInputs& exits) = 0;
  virtual bool select_and_position(const Selection& selection, const ExitInputs& exits) = 0;
  virtual bool dynamo(const Positioning& positioning, const ExitInputs& exits) = 0;
  virtual bool measure_dir_3d_sa(const std::string& prompt, const ExitInputs& exits) = 0;
  virtual bool measure_axis_3d_sa(const std::string& prompt, std::optional<Axis> preset,
                                  const ExitInputs& exits) = 0;

  // The result of the latest subaction; after OK in the middle of one, what it has so far.
  virtual SubactionResult last_transf_result() = 0;
  // `token_ok` for a value that is accepted, `token_check_function_error` for one to ask for
  // again, else an input for the dispatch.
  virtual Value get_after_subaction_transition_token(const Value& value) = 0;
  // Whether a selection would take these objects; it refuses one that is gone.
  virtual Refusal select_subaction_check(const SelectionFilter& filter,
                                         const std::vector<Object>& objects) = 0;
};

}  // namespace catalog
