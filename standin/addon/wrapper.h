/*
 * Declares the implementation of the Wrapping interface that works directly on the host's model.
 * It keeps no record of the assemblies it makes, so callers pass them back in for further planes
 * or for dissolving.
 */
#pragma once

#include "addon/placing.h"
#include "standin/host/host.h"

namespace standin {

class Wrapper : public Wrapping {
 public:
  explicit Wrapper(Host& host) : host_(host), model_(host.model) {}

  void kx_catalog_erzeuge_wp(Object part, const std::string& assembly,
                             std::optional<int> index) override;
  void kx_catalog_erzeuge_wp_ksyst2(Object assembly, const std::string& workplane) override;
  // The index, 0 when absent, applies to the part's seat and not to the workplane.
  void kx_catalog_erzeuge_wp_ksyst(Object part, const std::string& assembly,
                                   const std::string& workplane, std::optional<int> index) override;
  void kx_catalog_erzeuge_waelz_ae(Object assembly, const std::string& workplane,
                                   int index) override;
  std::vector<Object> kx_catalog_et_integrieren(Object assembly,
                                                const AuxiliaryNames& names) override;

 private:
  Object wrap(Object part, const std::string& name, int index);
  // At the situation of the wrapped part; 0 for its reference system.
  void add_workplane(Object assembly, const std::string& name, int index);

  // Both are references, model_ into the same host, so the host must outlive this object.
  Host& host_;
  Model& model_;
};

}  // namespace standin
