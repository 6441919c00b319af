#pragma once

#include "host/subactions.h"
#include "standin/host/loop.h"

namespace standin {

// What objects of these types are called in messages, such as "a part or an assembly".
std::string describe(Focus focus);

// The selection, the positioning tool and the measurements, which take their input as forms.
class Tools : public Subactions {
 public:
  Tools(Loop& loop, Model& model, Displays& displays, const Faults& faults)
      : loop_(loop), model_(model), displays_(displays), faults_(faults) {}

  bool select(const Selection& selection, const ExitInputs& exits) override;
  bool select_and_position(const Selection& selection, const ExitInputs& exits) override;
  bool dynamo(const Positioning& positioning, const ExitInputs& exits) override;
  bool measure_dir_3d_sa(const std::string& prompt, const ExitInputs& exits) override;
  bool measure_axis_3d_sa(const std::string& prompt, std::optional<Axis> preset,
                          const ExitInputs& exits) override;
  SubactionResult last_transf_result() override { return loop_.current().subaction; }
  Value get_after_subaction_transition_token(const Value& value) override;
  Refusal select_subaction_check(const SelectionFilter& filter,
                                 const std::vector<Object>& objects) override;

 private:
  // Takes one form, and says whether that ends the subaction. After an error it stays open.
  using Step = std::function<bool(const Value& input)>;

  bool run(const std::string& prompt, const char* head, const std::string& usage,
           const ExitInputs& exits, const Step& step);
  bool pick(const Selection& selection, const Value& input);
  Object find_item(const Value& item);

  Loop& loop_;
  Model& model_;
  Displays& displays_;
  const Faults& faults_;
};

}  // namespace standin
