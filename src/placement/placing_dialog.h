#pragma once

#include <optional>
#include <string>
#include <vector>

#include "core/helpers.h"
#include "dialog/dialog.h"
#include "placement/placement.h"

namespace catalog {

// What the three load dialogs share: how the part is loaded, its owner, the rows that adjust it,
// and the way back when the dialog is cancelled.
class PlacingDialog : public Dialog {
 public:
  using Dialog::Dialog;

 protected:
  // A load dialog: the shared rows with the dialog's own ways to seat the part between them, and
  // its own last rows. Of the variables in `exclusion` the user has one at a time.
  static Definition placing_definition(std::string name, const std::vector<Variable>& seats,
                                       Names exclusion, const std::vector<Variable>& last_rows);
  // A way to seat the part by a selection.
  static Declaration seat_selection(std::string name, Focus focus, Message title, Message prompt);
  static Declaration plane_variable();
  static Declaration point_variable();
  static Declaration positioning_variable();

  void initialize() override;
  void start() override;
  Refusal ok_refusal() override;
  Value cancel() override;
  void clean_up(Ending ending) override;
  std::optional<Object> positioned_object() override;

  // Sets the dialog up for the part that has just been loaded.
  virtual void prepare_part();
  // Drops what belonged to a part that is taken back.
  virtual void forget_part();
  virtual void restore_part_and_windows();
  virtual void dd_after_input_ae_flaeche();
  virtual void dd_after_input_pospkt() = 0;

  // Starts a placement; a load that brought nothing cancels the dialog.
  void adopt(const std::optional<LoadResult>& loaded, int einbau);
  // Shows an error when no part is loaded.
  bool require_part();
  void enable_buttons();
  void use_picked_plane();
  void setze_pkt_ebene_vektoren();
  void mark_modified();
  void remember_owner();
  Refusal outside_placement(Object object);

  std::optional<Placement> placement_;
  std::optional<Checkpoint> load_checkpoint_;
  StartState start_state_{module_};

  Cell<Object> tbgr_in_memory_{slot("tbgr-in-memory")};  // a part of the model, to place again
  Cell<Object> besitzer_{slot("besitzer")};              // the owner; with a part, its actual one
  Cell<Object> ae_flaeche_{slot("ae_flaeche")};          // the workplane or face for points
  Cell<Vec3> pospkt_{slot("pospkt")};                    // the latest point

 private:
  void choose_model_part() { set_help_anchor("Teile_aendern"); }
  Refusal dd_check_tbgr_in_memory(Object object);
  void dd_after_input_tbgr_in_memory();
  void dd_after_input_neu();
  void dd_after_input_besitzer();
  void dd_after_input_abst();
  template <int Degrees>
  void turn() {
    if (require_part()) placement_->turn(Degrees);
  }
  void flip();
  void alternative_action();

  void begin_load();
  ShowOptions show_options() const;
  void show_actual_owner();
  void show_situation();

  Frame picked_plane_;  // as it lay when it was picked; it outlasts the part

  Cell<bool> neu_{slot("neu")};  // a new part from the catalogue; off for the last one again
  Cell<bool> letzte_gruppe_{slot("letzte-gruppe")};
  Cell<bool> letztes_para_{slot("letztes-para")};
  Cell<double> abst_{slot("abst")};  // the distance from the seat
};

}  // namespace catalog
