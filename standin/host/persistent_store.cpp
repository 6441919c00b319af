#include "standin/host/persistent_store.h"

#include <algorithm>
#include <utility>

#include "standin/host/form.h"
#include "standin/host/lisp.h"

namespace standin {

namespace {

constexpr const char* not_used =
    "; the stored settings are not used until the file is mended or removed";

// A record by the key that the file stores it by, and, for the module's own, by what its user
// knows it as.
std::string shown_name(const std::string& key) {
  std::string stored = print_brief(key);
  if (key == "Quorvantis_standard_parts") return stored + " (the defaults)";
  if (key == "Quorvantis_last_standard_part") return stored + " (the last part)";
  return stored;
}

}  // namespace

PersistentStore::PersistentStore(Path file, Terminal& displays, const Faults& faults)
    : file_(std::move(file)), displays_(displays), faults_(faults) {
  try {
    refresh();
  } catch (const ReadFailure&) {
    // Each record that is set later reads the file again.
    if (!leads_nowhere()) {
      *failure_ += "; the stored settings are not used until it can be read";
      if (const std::string remedy = let_read(file_); !remedy.empty()) *failure_ += ": " + remedy;
      displays_.vn_display_error(*failure_);
    }
  }
}

// Most likely a drive that is not mounted, where a new file would go unseen by the hosts that
// share the store: each write would fail for the same cause, so it is said once, until the link
// leads somewhere.
std::optional<Path> PersistentStore::leads_nowhere() {
  std::optional<Path> target = dangling_target(file_);
  if (target && !std::exchange(dangling_reported_, true)) {
    failure_ = standin::leads_nowhere(file_, *target) +
               "; until then the stored settings are not used, and this session keeps its "
               "changes to write them there";
    displays_.vn_display_error(*failure_);
  }
  if (!target) dangling_reported_ = false;
  return target;
}

// A file that cannot be read now is no damage: that fails, and the next call tries again. A
// damaged one is read again too, since it may be mended or removed while the host runs; its damage
// is said where it is found, not again while it stays the same. What the file holds is known only
// by its text, which costs little to read beside a parse of it, and a text that was read or
// written last is not parsed again.
void PersistentStore::refresh(const Landing* landing) {
  std::string text;
  // Where the file's kind, not its text, is the damage, as for a folder at its name, there is no
  // text to tell a change by, and it is read again at the next call.
  bool parsed = false;
  try {
    // One that was removed holds nothing, and what it held is not written again.
    if (!(landing ? is_present(*landing) : is_present(file_))) {
      seen_ = Seen::absent;
      stored_.clear();
      last_read_ = Value();
      last_text_ = SourceText();
      damaged_ = false;
      failure_.reset();
      return;
    }
    if (seen_ == Seen::read) {
      const std::string_view was = damaged_ ? damaged_text_ : last_text_.whole;
      if (landing ? holds_text(*landing, was) : holds_text(file_, was)) return;
    }
    text = landing ? read_file(*landing) : read_file(file_);
    // Until the text is parsed, as where the memory runs out, what is kept is not what it holds.
    seen_ = Seen::unread;
    parsed = true;
    stored_ = parse(text);
    seen_ = Seen::read;
    damaged_ = false;
    damaged_text_.clear();
    failure_.reset();
  } catch (const ReadFailure& error) {
    seen_ = Seen::unread;
    failure_ = error.what();
    throw;
  } catch (const Error& error) {
    const bool said = damaged_ && damage_ == error.what();
    damaged_ = true;
    damage_ = error.what();
    damaged_text_ = std::move(text);
    seen_ = parsed ? Seen::read : Seen::unread;
    failure_ = damage_ + not_used + ", and this session keeps its changes to write them then";
    if (!said) displays_.vn_display_error(*failure_);
  }
}

PersistentStore::Records PersistentStore::parse(const std::string& file_text) {
  const std::string source = file_.string();
  SourceText text;
  const Value contents = form_of_text(file_, file_text, &text);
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
  last_read_ = contents;
  last_text_ = std::move(text);
  return records;
}

// A record that is to be written as the file held it when it was read last is written as its text
// there, so that what nobody changed, as another application's record, stays as it stood.
namespace {

// Where the store's closing parenthesis stands in what follows its last record, past the comments
// there; the end where there is none.
std::size_t closing(std::string_view tail) {
  for (std::size_t at = 0; at < tail.size(); ++at) {
    if (tail[at] == ';') {
      at = tail.find('\n', at);
      if (at == std::string_view::npos) break;
    } else if (tail[at] == ')') {
      return at;
    }
  }
  return tail.size();
}

}  // namespace

// The text that was read last, with each record that changed printed anew in its place and each
// new one after the last, so that what nobody changed stays as it stood: the records in the file's
// order, where another program may have put them, and what lies between them, such as its comments,
// and the file's line ends. A record that stands twice is the last of them, as it is read; the
// others are left as they stand.
PersistentStore::Printed PersistentStore::print_records(const Records& records) const {
  const List& read = last_read_.items();
  const std::string_view was = last_text_.whole;
  const auto end_of = [&](std::size_t at) {
    return last_text_.elements.at(at).first + last_text_.elements.at(at).second;
  };
  const auto name_at = [&](std::size_t at) {
    return Name{*read[at].at(1).text(), *read[at].at(2).text()};
  };
  Printed printed;
  std::string& text = printed.text.whole;
  std::vector<std::pair<std::size_t, std::size_t>>& elements = printed.text.elements;
  List form{Symbol{"store"}};
  const auto add = [&](const Value& item, std::string_view as) {
    elements.emplace_back(text.size(), as.size());
    text += as;
    form.push_back(item);
  };
  const auto add_record = [&](const Name& name, const Value& value, std::size_t at) {
    const Value item = List{Symbol{"record"}, name.first, name.second, value};
    if (at < read.size() && read[at].at(3) == value) {
      add(item, last_text_.element(at));
    } else {
      add(item, print(item));
    }
  };
  std::map<Name, std::size_t> last;
  for (std::size_t at = 1; at < read.size(); ++at) last[name_at(at)] = at;

  const std::string_view line_end = was.find("\r\n") == std::string_view::npos ? "\n" : "\r\n";
  std::string_view tail = ")\n";
  if (read.empty()) {
    text = "(store";
    elements.emplace_back(1, 5);
  } else {
    text = was.substr(0, end_of(0));
    elements.push_back(last_text_.elements.at(0));
    tail = was.substr(end_of(read.size() - 1));
  }
  for (std::size_t at = 1; at < read.size(); ++at) {
    text += was.substr(end_of(at - 1), last_text_.elements[at].first - end_of(at - 1));
    const Name name = name_at(at);
    const auto found = records.find(name);
    if (found == records.end()) continue;
    if (last[name] != at) {
      add(read[at], last_text_.element(at));
    } else {
      add_record(name, found->second, at);
    }
  }
  // After the line of the last record, with what stands on it, where the store goes on to another
  // line; else on a line of their own before its end.
  const std::size_t line = tail.substr(0, closing(tail)).find('\n');
  const bool own_line = line != std::string_view::npos;
  if (own_line) {
    text += tail.substr(0, line + 1);
    tail.remove_prefix(line + 1);
  }
  for (const auto& [name, value] : records) {
    if (last.contains(name)) continue;
    if (!own_line) text += line_end;
    text += "  ";
    add_record(name, value, read.size());
    if (own_line) text += line_end;
  }
  text += tail;
  printed.form = std::move(form);
  return printed;
}

namespace {

// The keywords of a property list, in their order; none for NIL, and nothing for what is no such
// list.
std::optional<std::vector<std::string>> fields_of(const Value& record) {
  std::vector<std::string> fields;
  if (!record) return fields;
  const List& items = record.items();
  if (items.empty() || items.size() % 2 != 0) return std::nullopt;
  for (std::size_t at = 0; at < items.size(); at += 2) {
    if (!items[at].keyword()) return std::nullopt;
    fields.push_back(items[at].keyword()->name);
  }
  return fields;
}

// A field's value, and nothing where the record lacks it or there is no record: a field that
// the store lacks is not one that holds NIL, so that it is never written as NIL.
std::optional<Value> field_of(const std::optional<Value>& record, const std::string& field) {
  if (!record) return std::nullopt;
  const List& items = record->items();
  for (std::size_t at = 0; at + 1 < items.size(); at += 2) {
    if (items[at].is_keyword(field)) return items[at + 1];
  }
  return std::nullopt;
}

// The list with the field's value replaced in its place, or added at its end; without the field
// where it is to hold nothing.
Value with_field(const Value& record, const std::string& field, const std::optional<Value>& value) {
  List items = record ? record.items() : List();
  for (std::size_t at = 0; at < items.size(); at += 2) {
    if (items[at].is_keyword(field)) {
      if (value) {
        items[at + 1] = *value;
      } else {
        items.erase(items.begin() + static_cast<std::ptrdiff_t>(at),
                    items.begin() + static_cast<std::ptrdiff_t>(at) + 2);
      }
      return items;
    }
  }
  if (!value) return record;
  items.emplace_back(Keyword{field});
  items.push_back(*value);
  return items;
}

std::string brief(const std::optional<Value>& value) {
  return value ? print_brief(*value) : "nothing";
}

}  // namespace

std::optional<Value> PersistentStore::stored_record(const Name& name) const {
  const auto found = stored_.find(name);
  return found == stored_.end() ? std::nullopt : std::optional(found->second);
}

// Each step is made again to the record as it is now, and what it would change where another host
// stored anew after the step's call keeps that host's value: the user of this one saw the older
// value, so the later change stands, whether this step waited for the lock a moment or was kept
// for later. In a property list that is each field; a record that was not there then held no
// field, so each that another host stored since stays, and one that went since stays gone.
std::optional<Value> PersistentStore::made_over(const Name& name, const Steps& steps,
                                                const std::optional<Value>& stored,
                                                std::vector<std::string>* dropped) const {
  // What was left, by field ("" for the whole record), with the value that stays: said only
  // where the record that is written still holds that value, since a later step of this host may
  // write the field after all.
  struct Left {
    std::string field;
    std::optional<Value> stays;
    std::string text;
  };
  std::vector<Left> left;
  const auto leave = [&](const std::string& field, const std::optional<Value>& stays,
                         std::string text) {
    std::erase_if(left, [&](const Left& earlier) { return earlier.field == field; });
    left.push_back({field, stays, std::move(text)});
  };
  const std::string where = file_.string() + ": this session's ";
  const std::string record_name = shown_name(name.second);
  // Why what stays stays: another host's store after the call, or, where the file could not be
  // read at the call, what it holds now, which this host's user never saw. Where an earlier change
  // of this session made what stays, `own` is what it made, since what stays is then its own.
  const auto dropped_because = [&](const std::string& subject, const Step& step,
                                   const std::string& holds, const std::string& what,
                                   const char* stays = "that stays", const std::string& own = "") {
    std::string text = where;
    text += subject;
    text += " is dropped: ";
    if (step.baseline_read) {
      text += "another host ";
      text += holds;
      text += " after ";
      text += what;
      text += " was made, and ";
    } else {
      text += "the file could not be read when ";
      text += what;
      text += " was made, and it ";
      text += holds;
      text += own.empty() ? " now, which stays" : " now, and ";
    }
    if (!own.empty()) {
      text += "this session's earlier change of it to ";
      text += own;
      text += " stays";
    } else if (step.baseline_read) {
      text += stays;
    }
    if (!step.baseline_read) {
      text += "; make ";
      text += what;
      text += " again to store it";
    }
    return text;
  };
  const auto whole = [&](const Step& step) {
    return (step.set ? "record " : "change of ") + record_name;
  };

  std::optional<Value> record = stored;
  for (const Step& step : steps) {
    const std::optional<Value> before = record;
    std::optional<Value> made = step.set ? *step.set : step.change(record);
    // A record that is set replaces what stands when it is written, while its call waits for the
    // lock: two hosts' loads a moment apart are both the last part. One kept for later may be
    // written at the end of the session, long after another host's, which it must not undo.
    if (stored == step.baseline || made == before || (step.set && !step.kept)) {
      record = std::move(made);
      continue;
    }
    const auto made_fields = fields_of(*made);
    const auto before_fields = fields_of(before.value_or(Value()));
    if (step.baseline && !stored) {
      leave("", std::nullopt,
            step.baseline_read ? dropped_because(whole(step), step, "removed that record", "it",
                                                 "it stays removed")
                               : dropped_because(whole(step), step, "holds no such record", "it"));
      made = before;
    } else if (!step.set && made_fields && before_fields && fields_of(stored.value_or(Value())) &&
               fields_of(step.baseline.value_or(Value()))) {
      std::vector<std::string> fields = *made_fields;
      for (const std::string& field : *before_fields) {
        if (std::ranges::find(fields, field) == fields.end()) fields.push_back(field);
      }
      // Compared as the module reads a field, to which a missing one holds NIL, and no record that
      // was read as what it reads where none is stored: a record that another host made with what
      // this session read for a field is no change of that field.
      const std::optional<Value> seen =
          step.baseline || !step.baseline_read ? step.baseline : std::optional(step.unstored);
      for (const std::string& field : fields) {
        const std::optional<Value> stays = field_of(before, field);
        const std::optional<Value> wanted = field_of(made, field);
        if (wanted == stays) continue;
        if (field_of(stored, field).value_or(Value()) == field_of(seen, field).value_or(Value()))
          continue;
        std::string change = "change of :";
        change += field;
        change += " in ";
        change += record_name;
        change += " to ";
        change += brief(wanted);
        const std::optional<Value> theirs = field_of(stored, field);
        std::string holds = step.baseline_read ? "removed that field" : "lacks that field";
        if (theirs) {
          holds = step.baseline_read ? "stored " : "holds ";
          holds += print_brief(*theirs);
          holds += " there";
        }
        leave(field, stays,
              dropped_because(change, step, holds, "the change", "that stays",
                              stays == theirs ? "" : brief(stays)));
        made = with_field(*made, field, stays);
      }
    } else {
      std::string holds = step.baseline_read ? "stored " : "holds ";
      holds += brief(stored);
      holds += " there";
      leave("", before,
            dropped_because(whole(step), step, holds, "it", "that stays",
                            before == stored ? "" : brief(before)));
      made = before;
    }
    record = std::move(made);
  }
  if (dropped) {
    for (const Left& each : left) {
      const std::optional<Value> now = each.field.empty() ? record : field_of(record, each.field);
      if (now == each.stays) dropped->push_back(each.text);
    }
  }
  return record;
}

PersistentStore::Records PersistentStore::made(Records records,
                                               std::vector<std::string>* dropped) const {
  for (const auto& [name, steps] : unsaved_) {
    const auto found = records.find(name);
    std::optional<Value> record = made_over(
        name, steps, found == records.end() ? std::nullopt : std::optional(found->second), dropped);
    if (record) records[name] = std::move(*record);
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
  const Name name{application, key};
  std::optional<Value> record = stored_record(name);
  // This host's, and newer than what the file has.
  if (const auto waiting = unsaved_.find(name); waiting != unsaved_.end())
    record = made_over(name, waiting->second, record, nullptr);
  return record;
}

bool PersistentStore::vn_set_persistent_data(const std::string& application, const std::string& key,
                                             Value record) {
  // What this host did to the record before counts no more.
  unsaved_[{application, key}] = {Step{.set = std::move(record)}};
  return keep();
}

bool PersistentStore::change_persistent_data(const std::string& application, const std::string& key,
                                             Change change, Value unstored) {
  const Name name{application, key};
  bool pushed = false;
  try {
    unsaved_[name].push_back({.change = std::move(change), .unstored = std::move(unstored)});
    pushed = true;
    return keep();
  } catch (...) {
    // Thrown by the change itself, or for want of memory: this change is not kept.
    const auto waiting = unsaved_.find(name);
    if (pushed) waiting->second.pop_back();
    if (waiting != unsaved_.end() && waiting->second.empty()) unsaved_.erase(waiting);
    throw;
  }
}

// Quiet where it cannot write, and never kept: a default that is not stored loses nobody's work.
bool PersistentStore::offer_persistent_data(const std::string& application, const std::string& key,
                                            Value record) {
  if (vn_get_persistent_data(application, key)) return true;
  if (failure_ || damaged_ || dangling_target(file_) || !unsaved_.empty()) return false;
  try {
    check_writable(file_);
  } catch (const Error&) {
    return false;
  }
  // As a change, so that a record that another host stores before the lock is had stays.
  unsaved_[{application, key}] = {
      Step{.change = [record = std::move(record)](const std::optional<Value>& stored) {
        return stored.value_or(record);
      }}};
  // Kept for no later write, also where the memory runs out while it is written, and not waited
  // for: no user would wait for what nobody chose, as at a start while another host holds the lock.
  try {
    const bool written = !write(FileLock::Wait::not_at_all);
    unsaved_.clear();
    return written;
  } catch (...) {
    unsaved_.clear();
    throw;
  }
}

bool PersistentStore::keep() {
  const std::optional<Unwritten> failure = write();
  if (!failure) return true;
  for (auto& [name, steps] : unsaved_) {
    for (Step& step : steps) step.kept = true;
  }
  // Nothing is lost, so the user need not do it again; the end says what became of it.
  if (!failure->said) {
    displays_.vn_display_error(failure->cause +
                               "; this session keeps the change, and writes it with its next "
                               "record that can be written, or at its end");
  }
  return false;
}

// Said once, with the cause, since nothing is kept for later any more: also where the file is
// still damaged or out of reach, as said before.
void PersistentStore::write_unsaved() {
  if (unsaved_.empty()) return;
  const std::optional<Unwritten> failure = write();
  if (!failure) return;
  std::string names;
  for (const auto& [name, steps] : unsaved_)
    names += (names.empty() ? "" : ", ") + shown_name(name.second);
  displays_.vn_display_error(failure->cause + "; so " + file_.string() + " does not keep " + names +
                             " of this session");
}

std::optional<PersistentStore::Unwritten> PersistentStore::write(FileLock::Wait wait) {
  std::vector<std::string> dropped;
  const auto written = [&]() -> std::optional<Unwritten> {
    unsaved_.clear();
    for (const std::string& text : dropped) displays_.vn_display_error(text);
    return std::nullopt;
  };
  // Nothing to change is nothing to write, so no lock is taken and a file that may not be written
  // is left alone. A rename replaces the file whole, so what is read without the lock is what it
  // held at one moment, when this host's steps changed nothing.
  const std::optional<Path> nowhere = leads_nowhere();
  bool read = false;
  try {
    if (!nowhere) refresh();
    read = !nowhere && !damaged_;
  } catch (const ReadFailure&) {
  }
  // A step made now gets its baseline before anything returns, whatever stops the write: what the
  // file holds now is what its user saw, or else what this host read of it last.
  for (auto& [name, steps] : unsaved_) {
    for (Step& step : steps) {
      if (std::exchange(step.has_baseline, true)) continue;
      step.baseline = stored_record(name);
      step.baseline_read = read;
    }
  }
  if (nowhere) return Unwritten{.cause = standin::leads_nowhere(file_, *nowhere), .said = true};
  // Outside the catches, since what a change throws is not the store's failure.
  if (read && made(stored_, &dropped) == stored_) return written();

  // Other hosts that share the home change records in the meantime: the file is read afresh
  // inside the lock, and only what this host set or changed is made over it. It is read and
  // written through one handle of its folder, the one that the lock lies in.
  std::optional<FileLock> lock;
  std::optional<Landing> landing;
  try {
    lock.emplace(file_, wait);
    landing.emplace(file_);
    lock->require_guarding(*landing);
    refresh(&*landing);
  } catch (const LockHeld& error) {
    return Unwritten{.cause = error.held()};
  } catch (const Error& error) {
    return Unwritten{.cause = error.what()};
  }
  if (damaged_) return Unwritten{.cause = damage_ + not_used, .said = true};
  dropped.clear();
  Records records = made(stored_, &dropped);
  if (records != stored_) {
    try {
      Printed printed = print_records(records);
      if (const std::string note = write_file(
              *landing, [&](std::ostream& out) { out << printed.text.whole; }, faults_);
          !note.empty())
        displays_.warn(note);
      // What is now in the file, as a read of it would give it.
      last_read_ = std::move(printed.form);
      last_text_ = std::move(printed.text);
    } catch (const Error& error) {
      return Unwritten{.cause = error.what()};
    }
    stored_ = std::move(records);
    // This host's own text, which it need not parse again where it reads it back.
    seen_ = Seen::read;
  }
  return written();
}

}  // namespace standin
