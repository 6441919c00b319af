#pragma once

#include <map>
#include <optional>
#include <vector>

#include "host/system.h"
#include "standin/host/files.h"
#include "standin/host/terminal.h"

namespace standin {

// The persistent records, in one file, which several hosts may share. A damaged file is reported
// once and left alone, and so is a link to it that leads nowhere; the records then last only until
// the host ends, or until the link leads somewhere.
class PersistentStore : public PersistentData {
 public:
  PersistentStore(Path file, Terminal& displays, const Faults& faults);

  std::optional<Value> vn_get_persistent_data(const std::string& application,
                                              const std::string& key) override;
  bool vn_set_persistent_data(const std::string& application, const std::string& key,
                              Value record) override;
  bool change_persistent_data(const std::string& application, const std::string& key,
                              Change change) override;
  std::optional<std::string> read_failure() override { return failure_; }
  // Tries once more to write the records that could not be written when they were set, as when
  // another host held the file; at the end of a session, so that none is dropped without a word.
  void write_unsaved();

 private:
  using Name = std::pair<std::string, std::string>;
  using Records = std::map<Name, Value>;

  // What this host did to a record that is not written yet: the record that it set, if any, and
  // the changes that it made after that, in their order. They are made again to the record as the
  // file holds it when it is written, so that what other hosts wrote into it meanwhile stays.
  struct Unsaved {
    std::optional<Value> set;
    std::vector<Change> changes;

    std::optional<Value> over(std::optional<Value> record) const;
  };

  void refresh();
  // Whether the file is a link that leads nowhere, which it says the first time.
  bool leads_nowhere();
  // Writes the records with the unsaved ones made over them, under the file's lock; false when
  // that failed, which it has shown.
  bool write();
  Records read() const;

  Path file_;
  Terminal& displays_;
  const Faults& faults_;
  // As the file held them when it was last read.
  Records stored_;
  // Set or changed but not yet written, since the file was locked or could not be written: they go
  // with the next record that is.
  std::map<Name, Unsaved> unsaved_;
  bool damaged_ = false;
  bool dangling_reported_ = false;
  std::optional<std::string> failure_;
};

}  // namespace standin
