#include "standin/addon/favorites_file.h"

#include <algorithm>

#include "standin/host/form.h"
#include "standin/host/lisp.h"

namespace standin {

std::vector<std::string> FavoritesFile::keys(const Landing* landing) const {
  if (landing ? !is_present(*landing) : !is_present(file_)) return {};
  try {
    const std::string source = file_.string();
    const Value contents = landing ? read_form(*landing) : read_form(file_);
    const Form form(contents, source);
    if (form.head() != "favorites") form.fail("stands where (favorites ...) is expected");

    std::vector<std::string> keys;
    for (const Value& key : form.children()) {
      if (!key.text()) form.fail("can hold only strings, not " + print_brief(key));
      keys.push_back(*key.text());
    }
    return keys;
  } catch (const ReadFailure&) {
    throw;
  } catch (const Error& error) {
    throw Error(std::string(error.what()) +
                "; no favourite is kept or shown until the file is mended or removed");
  }
}

void FavoritesFile::kx_cat_uict_read_favorites(const std::string& table) {
  host_.faults.check("read favorites");
  take(table, keys());
}

void FavoritesFile::take(const std::string& table, std::vector<std::string> stored) {
  std::vector<List> rows;
  rows.reserve(stored.size());
  for (const std::string& key : stored) rows.push_back({key});
  host_.tables.create(table, {"object"}, std::move(rows));
  read_[table] = std::move(stored);
}

// Between the reading and the writing, a dialog may have asked a question while other hosts
// changed the favourites. So the file is read afresh inside the lock, and only what this host
// added to the table or removed from it since it read it is changed there.
// Where this host changed nothing, or its change is there already, nothing is written: the file
// keeps its owner, and one that may not be written is no error.
void FavoritesFile::kx_cat_uict_write_favorites(const std::string& table) {
  std::vector<std::string> wanted;
  for (const List& row : host_.tables.rows(table)) wanted.push_back(row.front().text_or_empty());
  const auto holds = [](const std::vector<std::string>& keys, const std::string& key) {
    return std::ranges::find(keys, key) != keys.end();
  };
  const auto same = [&](const std::vector<std::string>& one,
                        const std::vector<std::string>& other) {
    return std::ranges::all_of(one, [&](const std::string& key) { return holds(other, key); }) &&
           std::ranges::all_of(other, [&](const std::string& key) { return holds(one, key); });
  };
  const auto found = read_.find(table);
  if (found != read_.end() && same(wanted, found->second)) return;

  // Read and written through one handle of its folder, under the lock that lies there.
  const FileLock lock(file_);
  const Landing landing(file_);
  lock.require_guarding(landing);
  const std::vector<std::string> stored = keys(&landing);
  // A table that was never read has lost nothing, so that it cannot remove another's favourite.
  const std::vector<std::string> never_read;
  const std::vector<std::string>& before = found == read_.end() ? never_read : found->second;

  std::vector<std::string> favourites;
  for (const std::string& key : stored) {
    if (holds(wanted, key) || !holds(before, key)) favourites.push_back(key);
  }
  for (const std::string& key : wanted) {
    if (!holds(before, key) && !holds(favourites, key)) favourites.push_back(key);
  }
  if (favourites == stored) return take(table, std::move(favourites));
  std::string text = "(favorites";
  for (const std::string& key : favourites) text += "\n  " + print(key);
  text += ")\n";
  if (const std::string note = write_file(
          landing, [&](std::ostream& out) { out << text; }, host_.faults);
      !note.empty())
    host_.terminal.warn(note);
  // What other hosts added meanwhile is in the table too, so that a later write keeps it.
  take(table, std::move(favourites));
}

bool FavoritesFile::kx_cat_uict_object_is_favorite(const std::string& table,
                                                   const std::string& key) {
  return std::ranges::any_of(host_.tables.rows(table),
                             [&](const List& row) { return row.front() == Value(key); });
}

}  // namespace standin
