#pragma once

#include <string>

#include "host/interface.h"
#include "host/value.h"

namespace catalog {

// A part's number in the model management.
struct PartNumber {
  Value number;
  Value detail;  // only handed on to the loaders
};

// The model-management couplings: "qj" is the older work management, "qd" and "qde" the model
// management, "jvxe" the workgroup integration. Which one is needed follows from
// `kx_catalog_qj_integration`. None of them waits.
//
// A host without these modules says that they are not available as the stand-in does:
// `kx_catalog_activate_qj_kopp` returns false just when `kx_catalog_qj_integration` asks for work
// management (1 or 2), and `kx_catalog_activate_qd_kopp` true, as the module checks the need for
// model management and the workgroup integration itself from `System`'s modules; when an
// activation is false, the module shows its own message and cancels the dialog that needs it.
// `kx_catalog_get_qj_loesung` is true just when that variable asks for work management,
// `kx_catalog_get_qd_loesung` and the release field's check are false. Every other function throws
// `Error` that names what is not available: the module's dialogs then load nothing, and show the
// error as the load's failure. None of them shows anything itself.
class Couplings : public Interface {
 public:
  // False when the coupling is needed and cannot be activated; true otherwise.
  virtual bool kx_catalog_activate_qj_kopp() = 0;
  virtual bool kx_catalog_activate_qd_kopp() = 0;
  // Whether the coupling is in use.
  virtual bool kx_catalog_get_qj_loesung() = 0;
  virtual bool kx_catalog_get_qd_loesung() = 0;
  // Whether the model management has the release field of that name.
  virtual bool kx_catalog_qde_check_release_field_in_qd(const std::string& field) = 0;
  // Prepares the model management's list; called each time the couplings are checked while it is
  // in use.
  virtual void kx_catalog_init_qd_list() = 0;

  // Loading through a coupling, when one is in use. First `kx_catalog_set_akt_bgr_name` sets
  // `kx_catalog_akt_bgr_name` to the path of the assembly that receives the part, a text ("/" for
  // the root), and the last part's number is asked for; a loader then behaves like those of
  // `Loaders`, with the same variables; then `owner_aendern` is given the value of
  // `kx_catalog_part_to_pos` (the loaded part, NIL when none was loaded) and that path, as they
  // are: it moves the part under the assembly and returns the part, an object, or NIL when there
  // was none, which the module puts into `kx_catalog_part_to_pos`. The module reads the path only
  // to hand it on. Each fails with `Error`.
  virtual void kx_catalog_set_akt_bgr_name() = 0;
  virtual PartNumber kx_catalog_get_tnr_for_part() = 0;
  virtual void kx_catalog_lade_qj_normteil(const Value& number) = 0;
  virtual void kx_catalog_lade_jvxe_normteil(const PartNumber& number, const Value& titel,
                                             const Value& varflags, const Value& typ) = 0;
  virtual void kx_catalog_lade_qde_normteil(const PartNumber& number, const Value& titel) = 0;
  virtual Value kx_catalog_owner_aendern(const Value& part, const Value& assembly) = 0;
  // Loads the stored part of that entry name from the outside part source, as a loader of
  // `Loaders` does.
  virtual void kx_catalog_load_part_from_vornith(const std::string& name) = 0;
};

}  // namespace catalog
