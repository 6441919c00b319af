#include "standin/addon/favorites_file.h"

#include <algorithm>

#include "standin/host/form.h"
#include "standin/host/lisp.h"

namespace standin {

std::vector<std::string> FavoritesFile::keys() const {
  if (!is_present(file_)) return {};
  try {
    const std::string source = file_.string();
    const Value contents = read_form(file_);
    const Form form(contents, source);
    if (form.head() != "favorites") form.fail("stands where (favorites ...) is expected");

    std::vector<std::string> keys;
    for (const Value& key : form.children()) {
      if (!key.text()) form.fail("can hold only strings, not " + print_brief(key));
      keys.push_back(*key.text());
    }
    return keys;
  } catch (const Error& error) {
    throw Error(std::string(error.what()) +
                "; no favourite is kept or shown until the file is mended or removed");
  }
}

void FavoritesFile::kx_cat_uict_read_favorites(const std::string& table) {
  host_.faults.check("read favorites");
  std::vector<List> rows;
  for (const std::string& key : keys()) rows.push_back({key});
  host_.tables.create(table, {"object"}, std::move(rows));
}

void FavoritesFile::kx_cat_uict_write_favorites(const std::string& table) {
  keys();
  std::string text = "(favorites";
  for (const List& row : host_.tables.rows(table)) text += "\n  " + print(row.front());
  write_file(file_, text + ")\n", host_.faults);
}

bool FavoritesFile::kx_cat_uict_object_is_favorite(const std::string& table,
                                                   const std::string& key) {
  return std::ranges::any_of(host_.tables.rows(table),
                             [&](const List& row) { return row.front() == Value(key); });
}

}  // namespace standin
