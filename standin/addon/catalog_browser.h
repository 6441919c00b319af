#pragma once

#include "addon/library.h"
#include "standin/addon/catalog_files.h"
#include "standin/addon/favorites_file.h"

namespace standin {

// Whether the path lies in one of the company's own main groups.
bool is_company_path(Host& host, const std::string& path);
// Their names, for a message.
std::string company_groups(Host& host);

// The browser's main window, as text.
class CatalogBrowser : public Browser {
 public:
  CatalogBrowser(Host& host, const CatalogFiles& files, const FavoritesFile& favorites)
      : host_(host), files_(files), favorites_(favorites) {}

  Value kx_cat_uict_init() override;
  void kx_cat_uict_init_main_window() override;
  void kx_cat_uict_call_main_window(const std::string& group,
                                    const std::string& view_mode) override;
  void kx_cat_uict_call_reduced_main_window(const std::string& group,
                                            const std::string& view_mode) override;
  void kx_cat_uict_filter_curr_grp() override;
  void kx_cat_uict_hide_main_window() override { window_ = Window::closed; }

  const std::string& main_group() const { return main_group_; }
  bool is_open() const { return window_ != Window::closed; }
  // The input that a (choose ...) form gives the dialog; NIL when it closes the window.
  Value choose(const Value& form);
  // Prints the whole catalogue and the favourites.
  void print();

 private:
  enum class Window { closed, all, company, favorites };

  void open(Window window, const std::string& heading);

  Host& host_;
  const CatalogFiles& files_;
  const FavoritesFile& favorites_;
  std::string main_group_;
  Window window_ = Window::closed;
};

}  // namespace standin
