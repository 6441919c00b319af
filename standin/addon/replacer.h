/*
 * Declares a Replacement implementation that swaps instances in the host's model for instances of
 * a new part, gathering the targets first and then replacing them together in one transaction.
 */
#pragma once

#include "addon/placing.h"
#include "standin/host/host.h"

namespace standin {

class Replacer : public Replacement {
 public:
  explicit Replacer(Host& host) : host_(host), model_(host.model) {}

  void kx_tools_part_ersetzen(const ReplacementRequest& request) override;
  void kx_tools_part_pos_ksyst(Object target, Object assembly) override;
  std::vector<Object> kx_csysid_to_objects(const std::string& contents, Object assembly) override;
  void kx_am_kwl_update_alle_attribute_unter_baugruppe(Object scope,
                                                       const std::string& old_contents,
                                                       const std::string& new_contents) override;

 private:
  // Unless the request's single is 1, this adds the other instances that share contents with a
  // target, without descending into the new part's contents.
  std::vector<Object> all_targets(const ReplacementRequest& request);
  void replace(const ReplacementRequest& request, const std::vector<Object>& targets);
  struct Proposal {
    Frame assembly;          // global
    std::int64_t index = 0;  // the situation that seats the new part there; 0 for none
  };
  Proposal proposal(Object target, Object new_part) const;

  Host& host_;
  Model& model_;
};

}  // namespace standin
