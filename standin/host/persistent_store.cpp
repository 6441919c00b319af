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
    stored_ = is_present(file_) ? read() : Records();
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

std::optional<Value> PersistentStore::Unsaved::over(std::optional<Value> record) const {
  if (set) record = set;
  for (const Change& change : changes) record = change(record);
  return record;
}

std::optional<Value> PersistentStore::vn_get_persistent_data(const std::string& application,
                                                             const std::string& key) {
  // Another host may have written the file since; a rename replaces it whole, so it is read without
  // the lock. One that cannot be read now gives what was read last, and the next write says so.
  try {
    refresh();
  } catch (const ReadFailure&) {
  }
  const auto found = stored_.find({application, key});
  std::optional<Value> record;
  if (found != stored_.end()) record = found->second;
  // This host's, and newer than what the file has.
  if (const auto waiting = unsaved_.find({application, key}); waiting != unsaved_.end())
    record = waiting->second.over(std::move(record));
  return record;
}

bool PersistentStore::vn_set_persistent_data(const std::string& application, const std::string& key,
                                             Value record) {
  // What this host did to the record before counts no more.
  unsaved_[{application, key}] = {.set = std::move(record), .changes = {}};
  return write();
}

bool PersistentStore::change_persistent_data(const std::string& application, const std::string& key,
                                             Change change) {
  const Name name{application, key};
  bool kept = false;
  try {
    unsaved_[name].changes.push_back(std::move(change));
    kept = true;
    return write();
  } catch (...) {
    // Thrown by the change itself, or for want of memory: this change is not kept.
    const auto waiting = unsaved_.find(name);
    if (kept) waiting->second.changes.pop_back();
    if (waiting != unsaved_.end() && !waiting->second.set && waiting->second.changes.empty())
      unsaved_.erase(waiting);
    throw;
  }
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
  const auto shown = [&](const Error& error) {
    displays_.vn_display_error(error.what());
    return false;
  };
  // Other hosts that share the home change records in the meantime: the file is read afresh
  // inside the lock, and only what this host set or changed is made over it.
  std::optional<FileLock> lock;
  try {
    lock.emplace(file_);
    refresh();
  } catch (const LockHeld& error) {
    // Nothing is lost, so the user need not do it again.
    displays_.vn_display_error(error.held() +
                               "; this session keeps the change, and writes it with its next "
                               "record that can be written, or at its end");
    return false;
  } catch (const Error& error) {
    return shown(error);
  }
  if (damaged_) return false;
  // Outside the catch, since what a change throws is not the store's failure.
  Records records = stored_;
  for (const auto& [name, unsaved] : unsaved_) {
    const auto found = records.find(name);
    std::optional<Value> record =
        unsaved.over(found == records.end() ? std::nullopt : std::optional(found->second));
    if (record) records[name] = std::move(*record);
  }
  try {
    std::string text = "(store";
    for (const auto& [name, value] : records) {
      text += "\n  " + print(List{Symbol{"record"}, name.first, name.second, value});
    }
    if (const std::string note = write_file(file_, text + ")\n", faults_); !note.empty())
      displays_.warn(note);
  } catch (const Error& error) {
    return shown(error);
  }
  stored_ = std::move(records);
  unsaved_.clear();
  return true;
}

}  // namespace standin
