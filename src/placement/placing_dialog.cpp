/*
 * Runs a dialog that loads or picks a part, adjusts it and places it through one Placement. Both
 * ways in, dd_after_input_neu and dd_after_input_tbgr_in_memory, go through begin_load, which
 * takes back an earlier load and sets a checkpoint. They end in adopt, which creates the Placement
 * and unlocks the rows, or cancels the dialog when nothing came. Without a part placement_ is
 * empty, so a handler must test for one before it uses it. cancel returns the model to the
 * checkpoint of the latest load.
 */
#include "placement/placing_dialog.h"

#include "addon/library.h"
#include "addon/variables.h"
#include "core/model_management.h"
#include "host/action_loop.h"
#include "host/system.h"

namespace catalog {
namespace {

constexpr const char* no_part_text = "no part is loaded: give :neu :on or :tbgr-in-memory first";

// The rows that start disabled become usable with a part, except those that wait for more.
bool needs_only_a_part(const Variable& row) {
  // show_situation enables "alternative", and adopt calls it only for a part with more than one
  // situation.
  return !row.starts_enabled && row.name != "alternative" && row.name != "not_last";
}

}  // namespace

Definition PlacingDialog::placing_definition(std::string name, const std::vector<Variable>& seats,
                                             Names exclusion,
                                             const std::vector<Variable>& last_rows) {
  using namespace declare;
  // Rows whose state changes with a load: the ones that exclude each other, the adjustments, and
  // those of the last rows that wait for a part. Copied here, since exclusion itself is moved into
  // the result below.
  Names after_load = exclusion;
  after_load.insert(after_load.end(), {"alternative-lb", "pospkt", "z30", "z45", "z180", "y180",
                                       "abst", "alternative"});
  for (const Variable& row : last_rows) {
    if (needs_only_a_part(row)) after_load.push_back(row.name);
  }

  std::vector<Variable> variables{
      selection("tbgr-in-memory", Focus::part_or_assembly, Message::part_in_model,
                Message::pick_part_to_place)
          .typed(ValueType::part_assembly)
          .without_row()
          .modifiable(Aspect::instance)
          .checked_by(&PlacingDialog::dd_check_tbgr_in_memory)
          .before_input(&PlacingDialog::choose_model_part)
          .after_input(&PlacingDialog::dd_after_input_tbgr_in_memory)
          .refreshes({.value = {"besitzer"}, .state = after_load})
          .then("ka"),
      boolean("letzte-gruppe", "Letzte Gruppe (:on oder :off)").without_row(),
      boolean("letztes-para", "Letzte Parameterteil (:on oder :off)").without_row(),
      boolean("neu", "Neu Laden (:on oder :off)")
          .without_row()
          .after_input(&PlacingDialog::dd_after_input_neu)
          .refreshes({.state = after_load})
          .then("ka"),
      selection("besitzer", Focus::assembly, Message::owner, Message::pick_owner)
          .typed(ValueType::assembly, ToggleValueType::assembly)
          .must()
          .modifiable(Aspect::contents)
          .after_input(&PlacingDialog::dd_after_input_besitzer),
      subtitle("t1", Message::heading_placement),
  };
  const std::vector<Variable> adjustments{
      subtitle("t3", Message::heading_adjust),
      push("z30", Message::turn_30, &PlacingDialog::turn<30>).grouped().disabled(),
      push("z45", Message::turn_45, &PlacingDialog::turn<45>).grouped().disabled(),
      push("z180", Message::turn_180, &PlacingDialog::turn<180>).ends_line().disabled(),
      push("y180", Message::flip, &PlacingDialog::flip).disabled(),
      declare::length("abst", Message::distance, Message::enter_distance)
          .with_indicator()
          .must()
          .optional()
          .disabled()
          .after_input(&PlacingDialog::dd_after_input_abst),
      subtitle("t5", Message::heading_mounting),
      push("alternative", Message::next_situation, &PlacingDialog::alternative_action).disabled(),
  };
  for (const auto* section : {&seats, &adjustments, &last_rows}) {
    variables.insert(variables.end(), section->begin(), section->end());
  }
  return {.name = std::move(name),
          .title = Message::load_title,
          .help_anchor = "Teile_laden",
          .variables = std::move(variables),
          .mutual_exclusion = {std::move(exclusion)},
          .aspects = {.enable = true, .optional = true, .title = true},
          .changes_help_anchor = true};
}

Declaration PlacingDialog::seat_selection(std::string name, Focus focus, Message title,
                                          Message prompt) {
  const bool first_choice = focus == Focus::circular_edge;
  return declare::selection(std::move(name), focus, title, prompt)
      .with_indicator(first_choice)
      .highlighted()
      .checked_by(&PlacingDialog::outside_placement);
}

// Input goes to dd_after_input_ae_flaeche, which a dialog can override to add steps, while a
// restore runs use_picked_plane alone.
Declaration PlacingDialog::plane_variable() {
  return declare::selection("ae_flaeche", Focus::workplane | Focus::plane, Message::plane,
                            Message::pick_plane)
      .with_indicator()
      .highlighted()
      .optional()
      .disabled()
      .after_input(&PlacingDialog::dd_after_input_ae_flaeche)
      .after_restore(&PlacingDialog::use_picked_plane)
      .then("pospkt");
}

Declaration PlacingDialog::point_variable() {
  return declare::point("pospkt", Message::point, Message::enter_point)
      .must()
      .optional()
      .disabled()
      .after_input(&PlacingDialog::dd_after_input_pospkt);
}

Declaration PlacingDialog::positioning_variable() {
  return declare::positioning("positioning", ValueType::part_position)
      .with_indicator()
      .optional()
      .refreshes({.value = {"ka", "con", "pattern-face", "zvx-pattern-face", "ae_flaeche"}});
}

void PlacingDialog::initialize() {
  propose(besitzer_, kx_catalog_load_get_init_val_owner(module_));
}

void PlacingDialog::start() {
  module_.windows.kx_catpos_store_all_window_placements();
  cancel_unless_coupled(module_);
  module_.browser.kx_cat_uict_init();
}

Refusal PlacingDialog::ok_refusal() { return placement_ ? Refusal() : no_part_text; }

Value PlacingDialog::cancel() {
  // Takes back what was done to the model since the latest load began. The checkpoint is kept
  // until begin_load replaces it.
  if (load_checkpoint_) module_.modelling.vn_return_to_model_checkpoint(*load_checkpoint_);
  return load_checkpoint_.has_value();
}

// An exception leaves the model as it is, on purpose: what was placed can still be rescued.
void PlacingDialog::clean_up(Ending /*ending*/) {
  call_action([&] { module_.windows.kx_catpos_hide_vp(); });
  start_state_.restore_viewport();
  start_state_.restore_workplane();
  restore_part_and_windows();
}

void PlacingDialog::restore_part_and_windows() {
  module_.windows.kx_catpos_restore_all_window_placements();
  start_state_.restore_part();
}

std::optional<Object> PlacingDialog::positioned_object() {
  // The assembly, not the part, since it is what the seat methods place.
  return placement_ ? std::optional(placement_->teil_bgr()) : std::nullopt;
}

// Loading

// Only the user's own part is still there once the present load has been taken back.
Refusal PlacingDialog::dd_check_tbgr_in_memory(Object object) {
  // A catalog load clears tbgr_in_memory_, so its part does not pass here: it lies in the
  // assembly, and outside_placement refuses it.
  const bool picked_before = placement_ && tbgr_in_memory_.get() == placement_->teil_bgr_v();
  return picked_before && object == placement_->teil_bgr_v() ? Refusal()
                                                             : outside_placement(object);
}

void PlacingDialog::dd_after_input_tbgr_in_memory() {
  begin_load();
  const Object part = *tbgr_in_memory_;
  // A procedure called while the dialog was open may have made it, after the load that has just
  // been taken back.
  if (!module_.inquiries.exists(part)) {
    module_.displays.vn_display_error("the part went with the load that was taken back");
    return adopt({}, 0);
  }
  // The recorded situation is read once and given to both the wrapping and the Placement, which
  // must agree on it. The part goes in as instanz, so the owner is sought at its present parent.
  const int einbau = inq_einbau_aktuell(module_, part);
  module_.set(variable::kx_catalog_part_to_pos, part);
  adopt(kx_catalog_laden_nach_auswahl(module_, part, einbau, {}, show_options()), einbau);
}

void PlacingDialog::dd_after_input_neu() {
  begin_load();
  // The picked part no longer counts: mark_modified and the check on a pick both look at this
  // cell.
  tbgr_in_memory_.clear();
  const LoadSource source{*neu_, *letzte_gruppe_, *letztes_para_};
  // An owner entered before the load is used here, since dd_after_input_besitzer does nothing
  // without a part.
  adopt(kx_catalog_laden_nach_neu(module_, source, besitzer_.get(), show_options()), 0);
}

void PlacingDialog::begin_load() {
  // The old load must be gone before the new checkpoint is set, or a later cancel would leave the
  // first part in the model.
  if (placement_) {
    cancel();
    placement_.reset();
    forget_part();
  }
  load_checkpoint_ = module_.modelling.vn_set_model_checkpoint();
}

void PlacingDialog::forget_part() {
  // The title goes back to the one without numbers, since the next part may have no situations to
  // count.
  vn_set_variable_status(slot("alternative"),
                         {.enable = false, .title = module_.text(Message::next_situation)});
  // placing_definition puts the exclusive rows into one group, the first; without a group front
  // would be undefined.
  for (const std::string& name : definition().mutual_exclusion.front()) forget(slot(name));
  forget(pospkt_);
}

ShowOptions PlacingDialog::show_options() const { return {{}, definition().panel_name(), 0, 0}; }

void PlacingDialog::adopt(const std::optional<LoadResult>& loaded, int einbau) {
  if (!loaded) {
    call_action([&] { module_.windows.kx_catpos_hide_vp(); });
    return module_.loop.cancel();
  }
  // The distance already entered is handed over, an empty field as 0. The steps below read
  // placement_ without a test, so it must be created first.
  placement_.emplace(module_, *loaded, einbau, start_state_.workplane(), abst_.get().value_or(0));
  show_actual_owner();
  if (placement_->anzahl_einbausysteme() > 1) show_situation();
  prepare_part();
}

void PlacingDialog::prepare_part() {
  setze_pkt_ebene_vektoren();
  enable_buttons();
}

void PlacingDialog::enable_buttons() {
  for (const Variable& row : definition().variables) {
    if (needs_only_a_part(row)) vn_set_variable_status(slot(row.name), {.enable = true});
  }
}

// Shows the message itself, so a handler just returns on false.
bool PlacingDialog::require_part() {
  if (!placement_) module_.displays.vn_display_error(no_part_text);
  return placement_.has_value();
}

Refusal PlacingDialog::outside_placement(Object object) {
  // Before a load there is no assembly to lie in, so everything is accepted.
  return placement_ ? refuse_inside(module_, object, placement_->teil_bgr()) : Refusal();
}

// The owner

void PlacingDialog::dd_after_input_besitzer() {
  if (!placement_) return;
  kx_catalog_load_new_owner(module_, *besitzer_, placement_->teil_bgr());
  show_actual_owner();
}

// The part may not have got to the owner that was asked for.
void PlacingDialog::show_actual_owner() {
  besitzer_.set(owner_of(module_, placement_->teil_bgr()));
  value_to_gui(besitzer_);
}

void PlacingDialog::mark_modified() {
  // A picked part's instance is marked besides its owner; after a catalog load the cell is empty
  // and the owner alone is marked.
  if (tbgr_in_memory_) module_.modelling.set_path_modified(Aspect::instance, {*tbgr_in_memory_});
  module_.modelling.set_path_modified(Aspect::contents, {*besitzer_});
}

void PlacingDialog::remember_owner() {
  module_.set(variable::kx_catalog_load_last_owner_path,
              module_.inquiries.vn_inq_obj_pathname(*besitzer_));
}

// Adjusting

void PlacingDialog::dd_after_input_ae_flaeche() { use_picked_plane(); }

void PlacingDialog::use_picked_plane() {
  // Read before the test for a part, so that a plane picked too early is still there when
  // prepare_part asks for it.
  picked_plane_ = module_.inquiries.vn_inq_geo_props(*ae_flaeche_);
  if (require_part()) setze_pkt_ebene_vektoren();
}

void PlacingDialog::setze_pkt_ebene_vektoren() {
  // A picked plane goes before the part's own seat, and stays put when the part is turned over.
  if (ae_flaeche_) {
    placement_->use_plane(picked_plane_);
  } else {
    placement_->setze_pkt_ebene_vektoren();
  }
}

void PlacingDialog::dd_after_input_abst() {
  // An emptied field counts as distance 0.
  if (require_part()) placement_->set_distance(abst_.get().value_or(0));
}

void PlacingDialog::flip() {
  if (!require_part()) return;
  placement_->flip();
  // The seat has turned over with the part, so a plane taken from it must be read anew.
  setze_pkt_ebene_vektoren();
}

void PlacingDialog::alternative_action() {
  if (!require_part()) return;
  // No new plane is needed: the next situation is put where the former one lay.
  placement_->alternative_action();
  show_situation();
}

void PlacingDialog::show_situation() {
  const std::string title =
      module_.text(Message::situation_of, {std::to_string(placement_->einbau_aktuell()),
                                           std::to_string(placement_->anzahl_einbausysteme())});
  vn_set_variable_status(slot("alternative"), {.enable = true, .title = title});
}

}  // namespace catalog
