#pragma once

#include <map>

#include "addon/library.h"
#include "standin/host/host.h"

namespace standin {

// The favourites in one file, which several hosts may share: a write changes what this host
// changed in the table since it read it, and leaves the rest to the others.
class FavoritesFile : public Favorites {
 public:
  explicit FavoritesFile(Host& host) : host_(host), file_(host.home / in_home::favorites) {}

  void kx_cat_uict_read_favorites(const std::string& table) override;
  void kx_cat_uict_write_favorites(const std::string& table) override;
  bool kx_cat_uict_object_is_favorite(const std::string& table, const std::string& key) override;

  // As the file has them; fails when it is damaged.
  // Read through `landing`, where one is given, as under the lock.
  std::vector<std::string> keys(const Landing* landing = nullptr) const;
  // Makes the table anew from the favourites as stored, which count as read from then on.
  void take(const std::string& table, std::vector<std::string> stored);

 private:
  Host& host_;
  Path file_;
  // The keys of each table as they were read.
  std::map<std::string, std::vector<std::string>> read_;
};

}  // namespace standin
