#include "standin/host/persistent_store.h"

#include <utility>

#include "standin/host/form.h"
#include "standin/host/lisp.h"

namespace standin {

PersistentStore::PersistentStore(Path file, Terminal& displays, const Faults& faults)
    : file_(std::move(file)), displays_(displays), faults_(faults) {
  try {
    refresh();
  } catch (const ReadFailure&) {
    // Each record that is set later reads the file again.
    if (!leads_nowhere()) {
      *failure_ += "; the stored settings are not used until it can be read";
      displays_.vn_display_error(*failure_);
    }
  }
}

// Most likely a drive that is not mounted, where a new file would go unseen by the hosts that
// share the store: each write would fail for the same cause, so it is said once, until the link
// leads somewhere.
bool PersistentStore::leads_nowhere() {
  const std::optional<Path> target = dangling_target(file_);
  if (target && !std::exchange(dangling_reported_, true)) {
    failure_ = standin::leads_nowhere(file_, *target) +
               "; until then the stored settings are not used, and those of this session are "
               "not kept";
    displays_.vn_display_error(*failure_);
  }
  if (!target) dangling_reported_ = false;
  return target.has_value();
}

// A file that cannot be read now is no damage: that fails, and the next write tries again.
void PersistentStore::refresh() {
  if (damaged_) return;
  try {
    // One that was removed holds nothing, and what it held is not written again.
    records_ = is_present(file_) ? read() : Records();
    // This host's, and newer than what the file has.
    for (const auto& [name, value] : unsaved_) records_[name] = value;
    failure_.reset();
  } catch (const ReadFailure& error) {
    failure_ = error.what();
    throw;
  } catch (const Error& error) {
    damaged_ = true;
    failure_ =
        std::string(error.what()) + "; no setting is kept until the file is mended or removed";
    displays_.vn_display_error(*failure_);
  }
}

PersistentStore::Records PersistentStore::read() const {
  const std::string source = file_.string();
  const Value contents = read_form(file_);
  const Form store(contents, source);
  if (store.head() != "store") store.fail("stands where (store ...) is expected");

  Records records;
  for (const Value& item : store.children()) {
    const Form record = store.child(item);
    if (record.head() != "record" || item.items().size() != 4 || !item.at(1).text() ||
        !item.at(2).text() || !item.at(3).is_list()) {
      record.fail("stands where (record \"application\" \"key\" (...)) is expected");
    }
    records[{*item.at(1).text(), *item.at(2).text()}] = item.at(3);
  }
  return records;
}

std::optional<Value> PersistentStore::vn_get_persistent_data(const std::string& application,
                                                             const std::string& key) {
  // Another host may have written the file since; a rename replaces it whole, so it is read without
  // the lock. One that cannot be read now gives what was read last, and the next write says so.
  try {
    refresh();
  } catch (const ReadFailure&) {
  }
  const auto found = records_.find({application, key});
  if (found == records_.end()) return std::nullopt;
  return found->second;
}

bool PersistentStore::vn_set_persistent_data(const std::string& application, const std::string& key,
                                             Value record) {
  records_[{application, key}] = record;
  unsaved_[{application, key}] = std::move(record);
  return write();
}

void PersistentStore::write_unsaved() {
  if (unsaved_.empty() || damaged_) return;
  if (!write() && !dangling_reported_) {
    std::string names;
    for (const auto& [name, value] : unsaved_)
      names += (names.empty() ? "" : ", ") + print_brief(name.second);
    displays_.vn_display_error(file_.string() + " does not keep " + names +
                               " of this session, which could not be written");
  }
}

bool PersistentStore::write() {
  if (leads_nowhere()) return false;
  try {
    // Other hosts that share the home change their own records in the meantime: the file is read
    // afresh inside the lock, and this record alone changed.
    const FileLock lock(file_);
    refresh();
    if (damaged_) return false;
    std::string text = "(store";
    for (const auto& [name, value] : records_) {
      text += "\n  " + print(List{Symbol{"record"}, name.first, name.second, value});
    }
    if (const std::string note = write_file(file_, text + ")\n", faults_); !note.empty())
      displays_.warn(note);
    unsaved_.clear();
    return true;
  } catch (const Error& error) {
    displays_.vn_display_error(error.what());
    return false;
  }
}

}  // namespace standin
