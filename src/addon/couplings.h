#pragma once

#include <string>

#include "host/interface.h"
#include "host/value.h"

namespace catalog {

struct PartNumber {
  Value number;
  Value detail;  // only handed on to the loaders
};

// The model-management couplings: "qj" is the older work management, "qd" and "qde" the model
// management, "jvxe" the workgroup integration. The loaders behave like those of `Loaders`.
class Couplings : public Interface {
 public:
  // False when the coupling is needed and cannot be activated.
  virtual bool kx_catalog_activate_qj_kopp() = 0;
  virtual bool kx_catalog_activate_qd_kopp() = 0;
  // Whether the coupling is in use.
  virtual bool kx_catalog_get_qj_loesung() = 0;
  virtual bool kx_catalog_get_qd_loesung() = 0;
  virtual bool kx_catalog_qde_check_release_field_in_qd(const std::string& field) = 0;
  virtual void kx_catalog_init_qd_list() = 0;

  // Sets `kx_catalog_akt_bgr_name`.
  virtual void kx_catalog_set_akt_bgr_name() = 0;
  // The part number of the last part.
  virtual PartNumber kx_catalog_get_tnr_for_part() = 0;
  virtual void kx_catalog_lade_qj_normteil(const Value& number) = 0;
  virtual void kx_catalog_lade_jvxe_normteil(const PartNumber& number, const Value& titel,
                                             const Value& varflags, const Value& typ) = 0;
  virtual void kx_catalog_lade_qde_normteil(const PartNumber& number, const Value& titel) = 0;
  // Moves a part under the assembly and returns it.
  virtual Value kx_catalog_owner_aendern(const Value& part, const Value& assembly) = 0;
  // Loads a part from the outside part source.
  virtual void kx_catalog_load_part_from_vornith(const std::string& name) = 0;
};

}  // namespace catalog
