/*
 * Stores parts and extrusions in the catalogue and answers questions about its entries, its groups
 * and the parts loaded from it. A save first settles the path, through `new_entry` or
 * `existing_entry`, and then either creates the entry or hands it to `replace_entry`.
 */
#pragma once

#include "addon/library.h"
#include "addon/windows.h"
#include "standin/addon/catalog_files.h"
#include "standin/addon/settings.h"

namespace standin {

class PartLibrary : public Library {
 public:
  PartLibrary(Host& host, const Settings& settings, const CatalogFiles& files, Windows& windows)
      : host_(host), settings_(settings), files_(files), windows_(windows) {}

  void kx_catalog_save(const SaveRequest& request) override;
  bool kx_catalog_inq_modifications_only_for_company() override { return settings_.company_only; }
  bool kx_catalog_check_installed_standard(const std::string& main_group) override;
  bool kx_cat_uict_check_object_exists(const std::string& path) override {
    return files_.is_entry(path);
  }
  std::string kx_get_parent_path_check(const std::string& path) override {
    return parent_group(path);
  }
  int kx_cat_uict_group_csl_file_to_ltab(const std::string& group,
                                         const std::string& table) override;
  // The relations lie in the contents, so instances that share these give the same answer.
  Value kx_catalog_get_dyn_rset(Object part) override {
    return host_.model.contents(part).relations;
  }
  bool kx_catalog_check_dyn_generic_part(Object part) override;
  std::vector<std::string> kx_catalog_lies_object_attributes(Object part) override;

 private:
  // Both return the path to write to, or throw before anything is written.
  std::string new_entry(const SaveRequest& request);
  std::string existing_entry(const SaveRequest& request);
  void replace_entry(const std::string& path, const std::string& text, Object object);

  // All four are held by reference and must outlive the library.
  Host& host_;
  const Settings& settings_;
  const CatalogFiles& files_;
  Windows& windows_;
};

}  // namespace standin
