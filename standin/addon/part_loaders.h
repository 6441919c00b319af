/*
 * Declares a Loaders implementation that holds the host, the catalogue files and the browser by
 * reference, so all three must outlive it. Between calls it keeps the last parametric choice and
 * the name of the last loaded form.
 */
#pragma once

#include <span>

#include "addon/library.h"
#include "standin/addon/catalog_browser.h"

namespace standin {

class PartLoaders : public Loaders {
 public:
  PartLoaders(Host& host, const CatalogFiles& files, const CatalogBrowser& browser)
      : host_(host), files_(files), browser_(browser) {}

  void kx_catalog_laden(const std::optional<std::string>& start_group) override;
  void kx_catalog_laden_para_zuletzt() override;
  void kx_normteil_normal_load_and_create() override;
  void kx_catalog_lade_parameterteil() override;
  void kx_catalog_add_table_attributes(Object instance, const TableAttributes& values) override;
  std::optional<std::string> kx_catalog_get_user_base_instance_name_to_obj(
      Object part, Object assembly) override;

 private:
  struct Choice {
    std::string path;
    List parameters;
  };

  void begin();
  void load(const Choice& choice);
  std::optional<Choice> parametric_last_part();

  Host& host_;
  const CatalogFiles& files_;
  const CatalogBrowser& browser_;
  // Empty at construction, so a reader has to handle the case where no parametric choice has been
  // made yet.
  std::optional<Choice> last_parametric_;
  std::string last_name_;  // of the form that was loaded last
};

}  // namespace standin
