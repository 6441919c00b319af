#pragma once

#include <map>
#include <optional>
#include <vector>

#include "host/system.h"
#include "standin/host/files.h"
#include "standin/host/lisp.h"
#include "standin/host/terminal.h"

namespace standin {

// The persistent records, in one file, which several hosts may share. A damaged file is reported
// once while it stays so, and left alone, and so is a link to it that leads nowhere, since each
// write would fail for the same cause; what this host sets or changes
// meanwhile is kept, and written once the file is mended, removed or reached again, at the latest
// at the end, or said then to be lost. The file is read again at each call, since a look at it (its
// size, times and inode) cannot tell every change: a file system that keeps whole seconds gives a
// file written in place within the second, or one renamed over it that takes the inode number that
// the last one freed, the same look. It is parsed again only where its text differs from what was
// read or written last.
class PersistentStore : public PersistentData {
 public:
  PersistentStore(Path file, Terminal& displays, const Faults& faults);

  std::optional<Value> vn_get_persistent_data(const std::string& application,
                                              const std::string& key) override;
  bool vn_set_persistent_data(const std::string& application, const std::string& key,
                              Value record) override;
  bool change_persistent_data(const std::string& application, const std::string& key, Change change,
                              Value unstored) override;
  bool offer_persistent_data(const std::string& application, const std::string& key,
                             Value record) override;
  std::optional<std::string> read_failure() override { return failure_; }
  // Tries once more to write the records that could not be written when they were set, as when
  // another host held the file; at the end of a session, so that none is dropped without a word.
  void write_unsaved();

 private:
  using Name = std::pair<std::string, std::string>;
  using Records = std::map<Name, Value>;

  // One thing that this host did to a record that is not written yet: the record that it set, or
  // a change. Each is made again to the record as the file holds it when it is written, so that
  // what other hosts wrote into it meanwhile stays.
  struct Step {
    std::optional<Value> set;
    Change change;
    // What the module reads where no record is stored, which counts as the baseline's fields where
    // the baseline holds no record.
    Value unstored;
    // The record as the file held it when the call was made, which is what its user saw, as it
    // was last read where it could not be read then; what another host stores after it is later
    // than this step, which must not undo it when it is made, a moment or a session later.
    std::optional<Value> baseline;
    bool has_baseline = false;
    // Whether the file could be read at the call, so that the baseline is what it held then, not
    // what this host read before: what differs from a baseline read before is not known to be
    // another host's.
    bool baseline_read = false;
    // Whether the call that made it has returned, so that it waits for a later write.
    bool kept = false;
  };
  using Steps = std::vector<Step>;
  // Why the records could not be written, and whether that was said already, as a damaged file or
  // a link that leads nowhere is said once.
  struct Unwritten {
    std::string cause;
    bool said = false;
  };

  // The steps made over the stored record, which is `stored` as well. Each field of a property
  // list that a step would change where the file no longer holds what it held at that step's call
  // stays as stored, and `dropped` gets a text that says so, where the result still holds what
  // stays; a record that is no property list is one field, and one that went stays gone.
  std::optional<Value> made_over(const Name& name, const Steps& steps,
                                 const std::optional<Value>& stored,
                                 std::vector<std::string>* dropped) const;
  // The records as the unsaved steps make them over `records`.
  Records made(Records records, std::vector<std::string>* dropped) const;
  std::optional<Value> stored_record(const Name& name) const;
  // Writes the steps that wait, the new one among them; false when that failed, which it has
  // shown, and then each is kept for a later write.
  bool keep();
  // Parses the text as the file's, and keeps its form and text, for `print_records`.
  Records parse(const std::string& text);
  // Through `landing` where one is given, as under the lock, which it guards.
  void refresh(const Landing* landing = nullptr);
  // Where the file is a link that leads nowhere, its target, which it says the first time.
  std::optional<Path> leads_nowhere();
  // Writes the records with the unsaved ones made over them, under the file's lock; where nothing
  // changes, nothing is written and no lock is taken.
  std::optional<Unwritten> write(FileLock::Wait wait = FileLock::Wait::patiently);
  // The file's text that holds the records, and the form that a read of it gives.
  struct Printed {
    SourceText text;
    Value form;
  };
  Printed print_records(const Records& records) const;

  Path file_;
  Terminal& displays_;
  const Faults& faults_;
  // As the file held them when it was last read, or as this host last wrote them into it.
  Records stored_;
  // The form and the text of the file, as it was last read or written: the text that a write
  // changes only where its records changed.
  Value last_read_;
  SourceText last_text_;
  // Set or changed but not yet written, since the file was locked or could not be written: they go
  // with the next record that is.
  std::map<Name, Steps> unsaved_;
  // What the file was when it was read last, or written by this host under the lock: read, its
  // text is `damaged_text_` where it is damaged and else `last_text_`'s. Unread where it could not
  // be read, so that the next call parses what it reads.
  enum class Seen { unread, absent, read };
  Seen seen_ = Seen::unread;
  std::string damaged_text_;
  bool damaged_ = false;
  // Why it is damaged, as read last.
  std::string damage_;
  bool dangling_reported_ = false;
  std::optional<std::string> failure_;
};

}  // namespace standin
