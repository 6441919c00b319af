#pragma once

#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "host/interface.h"
#include "host/model.h"
#include "host/value.h"

namespace catalog {

// What a selection accepts: objects of the focus's types, one or several, for which `satisfies`
// gives no refusal. `select_wire_and_face_parts` also admits parts made of wires or faces alone.
struct SelectionFilter {
  Focus general_focus = Focus::none;
  bool single_selection = true;
  bool select_wire_and_face_parts = false;
  std::function<Refusal(Object)> satisfies{};
};

// `persistent_hilite` highlights the picks for the rest of the running action.
struct Selection {
  SelectionFilter filter;
  std::string lola_prompt;
  bool persistent_hilite = false;
};

// A run of the dynamic positioning tool, which moves its object in the model: a part or assembly
// (`parcel_pos`), or a workplane (`wp_pos`).
struct Positioning {
  enum class Context { parcel_pos, wp_pos };

  std::optional<Object> object;
  Context ui_context = Context::parcel_pos;
  Value initial_state;  // the tool's option to start with; NIL for its default
  // As the previous run gave them; NIL at first.
  Value variable_list;
  Value dynamo_variable_list;
};

struct SubactionResult {
  std::vector<Object> items;     // of a selection, in the order picked, each once
  std::optional<Vec3> position;  // of `select_and_position`: the global pick point, in mm
  // A measured direction (a unit vector) or axis (a point in mm and a unit direction), global; or
  // the positioning tool's property list with the keys :position-modified (true when the object
  // moved), :variable-list and :dynamo-variable-list.
  Value value;
  Value exit_input;  // the keyword that ended the subaction, if one did
};

inline const Symbol token_ok{"pers::ok"};
inline const Symbol token_check_function_error{"pers::dd-check-function-error"};

// The inputs that the host runs for a state. Each takes the action's next argument first, as
// `ActionLoop::handle_state_form` does; for a selection an object among them is a pick. An input
// that does not suit is shown as an error, and the subaction stays open. One that has to wait for
// the user makes `terminate_immediatly` true and returns false, and the machine returns. The user's
// next input is kept for it, not put into `last_state_input`: the resumed machine calls the same
// function again in the same state, and it goes on with what it has and takes that input. Each
// returns whether it ended with a result, and an exit input (one of `exits`, the dialog's keywords)
// is one; false when it waits, or ended without a result, as a selection ended with no pick. In a
// called action that has run out of arguments it ends without waiting, and the action with OK.
// A single selection ends with its one pick. A selection of several ends when the user says that
// the picks are complete, in the host's own way (the stand-in: a pick input ends it unless it is
// marked to leave it open), with every pick so far, or by an exit input; until then each pick is
// added and it waits again. OK in the middle of it ends the action with the picks so far: the
// machine, resumed with the termination set, goes to its end state without calling the subaction
// again, and takes the picks from `last_transf_result`. Called while the action's termination is
// set (a called action whose arguments run out, or a host that calls it anyway), a subaction
// returns false at once without waiting, also when a selection of several has picks; they stay
// in `last_transf_result`.
class Subactions : public Interface {
 public:
  using ExitInputs = std::vector<Keyword>;

  // Picks one object, or several, that the filter accepts; `select_and_position` also gives the
  // position at which the first was picked.
  virtual bool select(const Selection& selection, const ExitInputs& exits) = 0;
  virtual bool select_and_position(const Selection& selection, const ExitInputs& exits) = 0;
  // Lets the user move the object with the positioning tool; the result is its property list.
  virtual bool dynamo(const Positioning& positioning, const ExitInputs& exits) = 0;
  // Measure a direction or an axis. For an axis the user may take the preset, which is the one
  // that the variable holds.
  virtual bool measure_dir_3d_sa(const std::string& prompt, const ExitInputs& exits) = 0;
  virtual bool measure_axis_3d_sa(const std::string& prompt, std::optional<Axis> preset,
                                  const ExitInputs& exits) = 0;

  // The result of the running action's latest subaction, emptied when one starts. After OK in the
  // middle of a selection, the picks so far or nothing; never an earlier result.
  virtual SubactionResult last_transf_result() = 0;
  // Asked once a subaction has ended with a result, for the value that the module took from it,
  // NIL when there is none (a pick without the position that it needs). `token_ok` accepts it;
  // `token_check_function_error` has the subaction run again, except a plain selection, which
  // goes back to the top prompt; anything else is an input for the dispatch, such as
  // `top_prompt_input`. The subactions here check each pick before they end (`satisfies`) and
  // have no other check, so a host gives `token_ok` for every value and `top_prompt_input` for
  // NIL; the error token is for a host whose subaction ends before its own check has refused.
  virtual Value get_after_subaction_transition_token(const Value& value) = 0;
  // Whether a selection would take these objects: it refuses several for a single selection, an
  // object that is gone, one of another type, and one that `satisfies` refuses.
  virtual Refusal select_subaction_check(const SelectionFilter& filter,
                                         const std::vector<Object>& objects) = 0;
};

}  // namespace catalog
