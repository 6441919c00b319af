// Where several hosts, each of another user, share one persistent store: what a host writes and
// what it leaves when another host writes the same record, holds the store's lock, or the records
// are removed (`PersistentData`). The other hosts and the user are the adapter's
// `HostUnderTest::shared_records`.
#include <atomic>
#include <chrono>
#include <functional>
#include <future>
#include <initializer_list>
#include <memory>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "host/system.h"
#include "suite.h"

CATALOG_CONFORMANCE_FILE(shared_store_test)

namespace catalog::conformance {
namespace {

using namespace std::chrono_literals;

const std::string application = "conformance";
const std::string key = "record";

// The record with the field's value replaced in place, or the field added at its end: a change of
// that one field, as the module makes its changes.
Value with_field(const std::optional<Value>& record, const std::string& field, Value value) {
  List items = record && *record ? record->items() : List();
  for (std::size_t at = 0; at + 1 < items.size(); at += 2) {
    if (items[at].is_keyword(field)) {
      items[at + 1] = std::move(value);
      return items;
    }
  }
  items.emplace_back(Keyword{field});
  items.push_back(std::move(value));
  return items;
}

PersistentData::Change changing(const std::string& field, const Value& value) {
  return [field, value](const std::optional<Value>& record) {
    return with_field(record, field, value);
  };
}

class SharedStore : public HostCase {
 protected:
  void SetUp() override {
    const OfferedRecords offered = host->shared_records();
    if (!offered.hooks) GTEST_SKIP() << offered.reason;
    outside = offered.hooks;
  }

  PersistentData& other() { return outside->other_host(); }
  int all_errors() { return host->errors_shown() + outside->other_errors_shown(); }

  // Makes the change of the record while another host holds the store's lock until the call
  // returns: this host waits as long as it chooses, gives false, shows an error, and keeps the
  // change to make it again at its next write. False where the check cannot go on: it failed, or
  // it is skipped, since the host keeps no change that it could not write.
  bool kept(const PersistentData::Change& change, const Value& unstored = Value()) {
    const std::optional<Value> stored = data.vn_get_persistent_data(application, key);
    return kept_write(
        "change_persistent_data", key,
        [&] { return data.change_persistent_data(application, key, change, unstored); },
        change(stored));
  }
  // The same for a record set.
  bool kept_set(const std::string& of, const Value& record) {
    return kept_write(
        "vn_set_persistent_data", of,
        [&] { return data.vn_set_persistent_data(application, of, record); }, record);
  }
  // What both make: the write, by `call`, of the record `of`, which is to make it `made`.
  bool kept_write(const char* call, const std::string& of, const std::function<bool()>& write,
                  const std::optional<Value>& made) {
    const int errors = host->errors_shown();
    {
      const std::unique_ptr<SharedRecords::Lock> lock = outside->hold_lock();
      EXPECT_FALSE(write()) << call
                            << " gives false where it could not write, as while another host "
                               "holds the store's lock for longer than this host waits";
    }
    EXPECT_EQ(host->errors_shown(), errors + 1)
        << "a write that could not be made shows one error, also where it is kept for later";
    const int writes = outside->writes();
    const std::optional<Value> now = data.vn_get_persistent_data(application, of);
    EXPECT_EQ(outside->writes(), writes)
        << "vn_get_persistent_data writes nothing, also while writes of this host are kept";
    // As the second host reads it, which counts nothing that this host keeps.
    if (now == other().vn_get_persistent_data(application, of) && made != now) {
      [] {
        GTEST_SKIP() << "this host keeps no write that it could not make "
                        "(vn_get_persistent_data gives the record as the store holds it), so it "
                        "makes none later";
      }();
      return false;
    }
    EXPECT_EQ(now, made) << "while a write is kept for later, vn_get_persistent_data gives what it "
                            "makes of the stored record";
    return !HasFailure();
  }

  // Stores `initial`, then for each step keeps this host's change, as `kept` does, and has the
  // second host store its record, where the step gives one, after that call. False where the check
  // cannot go on.
  bool kept_among(
      const Value& initial,
      const std::vector<std::pair<PersistentData::Change, std::optional<Value>>>& steps) {
    EXPECT_TRUE(data.vn_set_persistent_data(application, key, initial));
    for (const auto& [change, theirs] : steps) {
      if (!kept(change)) return false;
      if (theirs) {
        EXPECT_TRUE(other().vn_set_persistent_data(application, key, *theirs));
      }
    }
    return !HasFailure();
  }

  // Makes this host's next write, of another record, which writes what it keeps, and sees that the
  // record then holds `made` for both hosts, with `left` errors for what the kept writes left.
  void next_write_makes(const Value& made, int left, const char* why) {
    const int errors = host->errors_shown();
    ASSERT_TRUE(data.vn_set_persistent_data(application, "others", List{Keyword{"a"}, 1}))
        << "this host's next write is written once the lock is free";
    EXPECT_EQ(other().vn_get_persistent_data(application, key), made) << why;
    EXPECT_EQ(data.vn_get_persistent_data(application, key), made);
    EXPECT_EQ(host->errors_shown(), errors + left)
        << "one error for each field or record that is left in what is written: " << why;
  }

  // A way in which the adapter makes the store such that it cannot be read or written for a
  // while, the hook that does it, and what ends it.
  struct Cause {
    const char* what;
    const char* hook;
    std::function<bool()> make;
    std::function<void()> end;
  };
  Cause damaged() {
    return {"a damaged store", "damage_records()", [this] { return outside->damage_records(); },
            [this] { outside->remove_records(); }};
  }
  Cause leads_nowhere() {
    return {"a link that leads nowhere", "link_records_nowhere()",
            [this] { return outside->link_records_nowhere(); },
            [this] { outside->remove_records(); }};
  }
  Cause read_only() {
    return {"a store that may not be written", "protect_records()",
            [this] { return outside->protect_records(true); },
            [this] { outside->protect_records(false); }};
  }
  // Skips the check, once the causes that the adapter offers are checked, where it lacks a hook.
  static void skip_where_missing(const std::string& missing) {
    if (!missing.empty()) {
      GTEST_SKIP() << "the adapter cannot make the store so for every cause of this check ("
                   << missing << ")";
    }
  }

  // The checks of a baseline where the store cannot be read, for the cause.
  void baseline_is_read_last(const Cause& cause) {
    const Value read_last = List{Keyword{"standards"}, "DIN"};
    const std::pair<Value, int> cases[] = {
        {List{Keyword{"standards"}, "JIS"}, 1},
        {read_last, 0},
    };
    ASSERT_TRUE(data.vn_set_persistent_data(application, key, read_last));
    // A host that keeps no change that it could not write has nothing to make later.
    if (!kept(changing("probe", 1))) return;
    for (const auto& [meanwhile, left] : cases) {
      SCOPED_TRACE(describe(meanwhile));
      outside->remove_records();
      ASSERT_TRUE(data.vn_set_persistent_data(application, key, read_last));
      ASSERT_EQ(data.vn_get_persistent_data(application, key), read_last);
      if (!cause.make()) {
        GTEST_SKIP() << "the adapter cannot make " << cause.what << " (shared_records()."
                     << cause.hook << ")";
      }
      const int errors = host->errors_shown();
      EXPECT_FALSE(data.change_persistent_data(application, key, changing("standards", "ANSI")))
          << "a change where the store cannot be read is not written, nor one through "
          << cause.what << ", which is no store without records";
      EXPECT_GT(host->errors_shown(), errors)
          << "the host says that the store cannot be read, as " << cause.what << " cannot";
      EXPECT_EQ(data.vn_get_persistent_data(application, key),
                Value(List{Keyword{"standards"}, "ANSI"}))
          << "while the change is kept, vn_get_persistent_data gives what it makes of the record "
             "as this host read it last";
      cause.end();
      ASSERT_TRUE(other().vn_set_persistent_data(application, key, meanwhile));

      const int before = host->errors_shown();
      ASSERT_TRUE(data.vn_set_persistent_data(application, "others", List{Keyword{"a"}, 1}))
          << "this host's next write is written once the store can be read again";
      EXPECT_EQ(other().vn_get_persistent_data(application, key),
                left ? meanwhile : Value(List{Keyword{"standards"}, "ANSI"}))
          << "the kept change is made against the record as this host read it last, which is what "
             "its user saw: where the store now holds another value, that stays; where it holds "
             "that record, as a file mended, the change is written";
      EXPECT_EQ(host->errors_shown(), before + left)
          << "one error for the field that is left, and none where the change is written";
    }
  }

  // Makes the two calls, of this host and of the second, while another host holds the store's lock,
  // which is let go after about 1 s while both wait for it; both are then written.
  void while_both_wait(const std::function<bool()>& mine, const std::function<bool()>& theirs) {
    std::atomic<int> calling = 0;
    std::future<bool> mine_returned;
    std::future<bool> theirs_returned;
    {
      const std::unique_ptr<SharedRecords::Lock> lock = outside->hold_lock();
      const auto call = [&](const std::function<bool()>& made) {
        return std::async(std::launch::async, [&calling, made] {
          ++calling;
          return made();
        });
      };
      mine_returned = call(mine);
      theirs_returned = call(theirs);
      while (calling < 2) std::this_thread::sleep_for(1ms);
      std::this_thread::sleep_for(1s);
    }
    const char* const patience =
        " (the lock was held for about 1 s, so a host that waits for a shorter time fails here)";
    EXPECT_TRUE(mine_returned.get())
        << "a write whose lock is released while it waits is written" << patience;
    EXPECT_TRUE(theirs_returned.get())
        << "the second host's write, too, is written once it has the lock" << patience;
  }

  // Where two hosts' writes that waited both went ahead at once.
  static constexpr const char* apart =
      "; where both wrote and neither shows an error, the two stores did not exclude each other: "
      "a host's store must exclude a second store of the same process, which a lock of the "
      "process, such as a POSIX record lock, does not";

  PersistentData& data = module.persistent_data;
  SharedRecords* outside = nullptr;
};

TEST_F(SharedStore, AChangeOfNothingWritesNothingAndTakesNoLock) {
  const Value record = List{Keyword{"standards"}, "DIN", Keyword{"future_option"}, true};
  const Value others = List{Keyword{"material"}, "steel"};
  const int before = outside->writes();
  ASSERT_TRUE(data.vn_set_persistent_data(application, key, record));
  ASSERT_GT(outside->writes(), before)
      << "shared_records().writes() counts each write that reaches the records";
  ASSERT_TRUE(other().vn_set_persistent_data(application, "others", others));

  // Each gives a record equal by Value::operator== to the one that the store holds.
  const std::pair<const char*, std::function<bool()>> calls[] = {
      {"vn_set_persistent_data of the record as stored",
       [&] {
         return data.vn_set_persistent_data(
             application, key, List{Keyword{"standards"}, "DIN", Keyword{"future_option"}, true});
       }},
      {"vn_set_persistent_data of the record as the second host stored it",
       [&] {
         return data.vn_set_persistent_data(application, "others",
                                            List{Keyword{"material"}, "steel"});
       }},
      {"change_persistent_data whose change gives the record as stored",
       [&] { return data.change_persistent_data(application, key, changing("standards", "DIN")); }},
      {"the second host's vn_set_persistent_data of the record as this host stored it",
       [&] { return other().vn_set_persistent_data(application, key, record); }},
      {"the second host's change_persistent_data whose change gives the record as stored",
       [&] {
         return other().change_persistent_data(application, "others",
                                               changing("material", "steel"));
       }},
  };
  for (const bool locked : {false, true}) {
    const char* const held = locked ? ", also while another host holds the store's lock, since "
                                      "writing nothing needs no lock"
                                    : "";
    for (const auto& [call, made] : calls) {
      const int writes = outside->writes();
      const int errors = all_errors();
      bool result = false;
      if (locked) {
        // Held until the call has returned, or has waited well longer than a call that takes no
        // lock needs.
        std::unique_ptr<SharedRecords::Lock> lock = outside->hold_lock();
        std::future<bool> returned = std::async(std::launch::async, made);
        EXPECT_EQ(returned.wait_for(1s), std::future_status::ready)
            << call
            << " returns at once while another host holds the store's lock, not once the "
               "lock is let go: it waits for no lock, since it writes nothing";
        lock.reset();
        result = returned.get();
      } else {
        result = made();
      }
      EXPECT_TRUE(result) << call << " gives true: nothing needs to be written" << held;
      EXPECT_EQ(outside->writes(), writes)
          << call << " writes nothing: the store holds that record already" << held;
      EXPECT_EQ(all_errors(), errors) << call << " shows no error" << held;
    }
  }
  EXPECT_EQ(other().vn_get_persistent_data(application, key), record);
  EXPECT_EQ(data.vn_get_persistent_data(application, "others"), others);
}

TEST_F(SharedStore, AKeptChangeLeavesAFieldThatAnotherHostStoredAfterItsCall) {
  ASSERT_TRUE(data.vn_set_persistent_data(
      application, key, List{Keyword{"standards"}, "DIN", Keyword{"material"}, "steel"}));
  const auto change = [](const std::optional<Value>& record) {
    return with_field(with_field(record, "standards", "ANSI"), "material", "brass");
  };
  if (!kept(change)) return;
  ASSERT_TRUE(other().change_persistent_data(application, key, changing("standards", "JIS")));

  const int errors = host->errors_shown();
  ASSERT_TRUE(data.vn_set_persistent_data(application, "others", List{Keyword{"a"}, 1}))
      << "this host's next write is written once the lock is free";
  const Value made = List{Keyword{"standards"}, "JIS", Keyword{"material"}, "brass"};
  EXPECT_EQ(other().vn_get_persistent_data(application, key), made)
      << "a kept change, made again at this host's next write, leaves the field that another "
         "host stored anew after the change's call (:standards stays \"JIS\"), and writes its "
         "other fields (:material \"brass\")";
  EXPECT_EQ(data.vn_get_persistent_data(application, key), made);
  EXPECT_EQ(host->errors_shown(), errors + 1)
      << "the host shows an error for the field of its kept change that it left";
  EXPECT_EQ(outside->other_errors_shown(), 0) << "the second host wrote and showed no error";
}

TEST_F(SharedStore, OfTwoChangesThatWaitedTheSecondLeavesTheFieldThatTheFirstStored) {
  ASSERT_TRUE(data.vn_set_persistent_data(application, key, List{Keyword{"standards"}, "DIN"}));
  const int errors = all_errors();
  // Both calls are made while the record holds "DIN".
  while_both_wait(
      [&] { return data.change_persistent_data(application, key, changing("standards", "ANSI")); },
      [&] {
        return other().change_persistent_data(application, key, changing("standards", "JIS"));
      });

  const std::optional<Value> stored = other().vn_get_persistent_data(application, key);
  EXPECT_TRUE(stored == Value(List{Keyword{"standards"}, "ANSI"}) ||
              stored == Value(List{Keyword{"standards"}, "JIS"}))
      << "the record holds the change of whichever host wrote first, but has "
      << (stored ? describe(*stored) : "no record");
  EXPECT_EQ(data.vn_get_persistent_data(application, key), stored);
  EXPECT_EQ(all_errors(), errors + 1)
      << "a change is made against what the store held when its call was made: whichever host "
         "writes second finds :standards stored anew after its call, leaves it, and shows one "
         "error, and the first shows none"
      << apart;
}

TEST_F(SharedStore, ASetThatWaitedReplacesTheRecordAsItStands) {
  ASSERT_TRUE(data.vn_set_persistent_data(application, key, List{Keyword{"part"}, "nut"}));
  const int errors = all_errors();
  const Value mine = List{Keyword{"part"}, "bolt"};
  const Value theirs = List{Keyword{"part"}, "washer"};
  while_both_wait([&] { return data.vn_set_persistent_data(application, key, mine); },
                  [&] { return other().vn_set_persistent_data(application, key, theirs); });

  const std::optional<Value> stored = other().vn_get_persistent_data(application, key);
  EXPECT_TRUE(stored == mine || stored == theirs)
      << "the record holds the set of whichever host wrote last, but has "
      << (stored ? describe(*stored) : "no record");
  EXPECT_EQ(all_errors(), errors)
      << "a set that only waited for the lock is no change kept for later: it replaces the record "
         "as it stands once it has the lock, although another host stored it anew after its "
         "call, and shows no error, as two loads a moment apart both set the last part"
      << apart;
}

TEST_F(SharedStore, TwoKeptChangesOfOneFieldByOneHostAreBothMade) {
  ASSERT_TRUE(data.vn_set_persistent_data(application, key, List{Keyword{"standards"}, "DIN"}));
  if (!kept(changing("standards", "ANSI")) || !kept(changing("standards", "JIS"))) return;

  const int errors = host->errors_shown();
  ASSERT_TRUE(data.vn_set_persistent_data(application, "others", List{Keyword{"a"}, 1}))
      << "this host's next write is written once the lock is free";
  EXPECT_EQ(other().vn_get_persistent_data(application, key),
            Value(List{Keyword{"standards"}, "JIS"}))
      << "kept changes of one host are made in their order, each against the store as read under "
         "the lock: this host's own first change is no other host's, so the second is written";
  EXPECT_EQ(host->errors_shown(), errors)
      << "a host's own kept change of a field is not said to be left by its later one";
}

TEST_F(SharedStore, AFieldThatALaterChangeWritesIsNotSaidToBeLeft) {
  ASSERT_TRUE(data.vn_set_persistent_data(application, key, List{Keyword{"standards"}, "DIN"}));
  if (!kept(changing("standards", "ANSI"))) return;
  ASSERT_TRUE(other().change_persistent_data(application, key, changing("standards", "JIS")));

  const int errors = host->errors_shown();
  ASSERT_TRUE(data.change_persistent_data(application, key, changing("standards", "BSI")))
      << "this host's later change is written once the lock is free";
  EXPECT_EQ(other().vn_get_persistent_data(application, key),
            Value(List{Keyword{"standards"}, "BSI"}))
      << "the later change, made after the second host stored \"JIS\", writes :standards";
  EXPECT_EQ(host->errors_shown(), errors)
      << "the kept change's field is left where the store holds another host's value, but the "
         "record that is written holds the later change's: no error says that it is left";
}

TEST_F(SharedStore, AKeptChangeIsWrittenWithASetOfNothing) {
  const Value others = List{Keyword{"a"}, 1};
  ASSERT_TRUE(data.vn_set_persistent_data(application, key, List{Keyword{"standards"}, "DIN"}));
  ASSERT_TRUE(data.vn_set_persistent_data(application, "others", others));
  if (!kept(changing("standards", "ANSI"))) return;

  int errors = host->errors_shown();
  {
    const std::unique_ptr<SharedRecords::Lock> lock = outside->hold_lock();
    EXPECT_FALSE(data.vn_set_persistent_data(application, "others", others))
        << "a set of a record as stored, while a change of another is kept, gives false where the "
           "kept change still cannot be written, as while another host holds the store's lock";
  }
  EXPECT_EQ(host->errors_shown(), errors + 1)
      << "with one error, which says why and that the change is kept";
  EXPECT_EQ(other().vn_get_persistent_data(application, key),
            Value(List{Keyword{"standards"}, "DIN"}));

  errors = host->errors_shown();
  EXPECT_TRUE(data.vn_set_persistent_data(application, "others", others))
      << "a set of a record as stored, while a change of another is kept, gives true once the "
         "kept change is written";
  EXPECT_EQ(other().vn_get_persistent_data(application, key),
            Value(List{Keyword{"standards"}, "ANSI"}))
      << "a kept change is written with this host's next write, also one whose own record is "
         "stored already and so is not written itself";
  EXPECT_EQ(host->errors_shown(), errors);
}

// This host reads the record, which then cannot be read for a while: a change made meanwhile is
// made against the record as this host read it last. The store is then removed, and the second
// host stores a record that differs from it, or that does not.
TEST_F(SharedStore, WhereTheStoreCannotBeReadTheBaselineIsTheRecordAsReadLast) {
  baseline_is_read_last(damaged());
}

// The same for a store on a drive that is not mounted, which holds records all the same: taken for
// a store without records, it would be replaced by a file that no other host sees.
TEST_F(SharedStore, WhereTheStoreIsALinkThatLeadsNowhereTheBaselineIsTheRecordAsReadLast) {
  baseline_is_read_last(leads_nowhere());
}

TEST_F(SharedStore, ARecordRemovedAfterAChangeWasKeptStaysRemoved) {
  ASSERT_TRUE(data.vn_set_persistent_data(application, key, List{Keyword{"standards"}, "DIN"}));
  if (!kept(changing("standards", "ANSI"))) return;
  outside->remove_records();
  ASSERT_EQ(other().vn_get_persistent_data(application, key), std::nullopt)
      << "shared_records().remove_records() leaves the store without records";

  const int errors = host->errors_shown();
  const Value others = List{Keyword{"a"}, 1};
  ASSERT_TRUE(data.vn_set_persistent_data(application, "others", others))
      << "this host's next write is written once the lock is free";
  EXPECT_EQ(other().vn_get_persistent_data(application, "others"), others);
  EXPECT_EQ(other().vn_get_persistent_data(application, key), std::nullopt)
      << "no record is not a record of NILs: a kept change of a record that was removed after "
         "its call leaves the field as the store holds it, none, and so writes no record";
  EXPECT_EQ(data.vn_get_persistent_data(application, key), std::nullopt);
  EXPECT_EQ(host->errors_shown(), errors + 1)
      << "the host shows an error that its kept change of the removed record is left";
}

TEST_F(SharedStore, AFieldThatAKeptChangeDoesNotChangeKeepsWhatAnotherHostStored) {
  ASSERT_TRUE(data.vn_set_persistent_data(
      application, key, List{Keyword{"future_option"}, true, Keyword{"standards"}, "DIN"}));
  if (!kept(changing("standards", "ANSI"))) return;
  ASSERT_TRUE(other().change_persistent_data(application, key, changing("future_option", {})));

  const int errors = host->errors_shown();
  ASSERT_TRUE(data.vn_set_persistent_data(application, "others", List{Keyword{"a"}, 1}))
      << "this host's next write is written once the lock is free";
  const Value made = List{Keyword{"future_option"}, Value(), Keyword{"standards"}, "ANSI"};
  EXPECT_EQ(other().vn_get_persistent_data(application, key), made)
      << "a kept change, made again over the record as stored, writes the field that it changes "
         "(:standards) and leaves the one that another host stored anew and it does not change "
         "(:future_option)";
  EXPECT_EQ(host->errors_shown(), errors)
      << "a kept change that leaves no field of its own shows no further error: it names no field "
         "that it did not change";
}

// A default that no user chose, as the main window's first size, is stored where it can be, and
// else left without a word: no error, nothing kept for later.
TEST_F(SharedStore, AnOfferedRecordIsStoredWhereNoneIsAndElseLeftInSilence) {
  const Value offered = List{Keyword{"size"}, 1};
  {
    const std::unique_ptr<SharedRecords::Lock> lock = outside->hold_lock();
    const int errors = all_errors();
    const auto start = std::chrono::steady_clock::now();
    EXPECT_FALSE(data.offer_persistent_data(application, key, offered))
        << "offer_persistent_data gives false where it could not write, as while another host "
           "holds the store's lock";
    EXPECT_LT(std::chrono::steady_clock::now() - start, 1s)
        << "an offer does not wait for a lock that another host holds, since no user waits for "
           "what nobody chose";
    EXPECT_EQ(all_errors(), errors) << "an offer that could not be written shows no error";
  }
  ASSERT_TRUE(data.vn_set_persistent_data(application, "others", List{Keyword{"a"}, 1}));
  EXPECT_EQ(data.vn_get_persistent_data(application, key), std::nullopt)
      << "an offer that could not be written is not kept: not for this host's reads, nor for its "
         "next write";
  EXPECT_EQ(other().vn_get_persistent_data(application, key), std::nullopt);

  EXPECT_TRUE(data.offer_persistent_data(application, key, offered))
      << "offer_persistent_data gives true where it stored the record";
  EXPECT_EQ(other().vn_get_persistent_data(application, key), offered)
      << "offer_persistent_data stores the record where none is stored";
  const Value chosen = List{Keyword{"size"}, 2};
  ASSERT_TRUE(other().vn_set_persistent_data(application, key, chosen));
  const int writes = outside->writes();
  EXPECT_TRUE(data.offer_persistent_data(application, key, offered))
      << "offer_persistent_data gives true where a record is stored";
  EXPECT_EQ(outside->writes(), writes) << "an offer where a record is stored writes nothing";
  EXPECT_EQ(other().vn_get_persistent_data(application, key), chosen)
      << "an offer leaves the record that another host stored";
}

TEST_F(SharedStore, AKeptSetIsDroppedWholeWhereAnotherHostStoredTheRecordAfterItsCall) {
  ASSERT_TRUE(data.vn_set_persistent_data(application, key, List{Keyword{"part"}, "nut"}));
  if (!kept_set(key, List{Keyword{"part"}, "bolt", Keyword{"size"}, 8})) return;
  const Value theirs = List{Keyword{"part"}, "washer"};
  ASSERT_TRUE(other().vn_set_persistent_data(application, key, theirs));
  next_write_makes(theirs, 1,
                   "a record kept for later is dropped whole, with one error, where the store no "
                   "longer holds what it held at the set's call: no field of it is written over "
                   "the record that another host stored after it");
}

TEST_F(SharedStore, TwoKeptChangesThatLeaveOneFieldGiveOneError) {
  const Value theirs = List{Keyword{"standards"}, "JIS"};
  if (!kept_among(List{Keyword{"standards"}, "DIN"}, {{changing("standards", "ANSI"), std::nullopt},
                                                      {changing("standards", "BSI"), theirs}})) {
    return;
  }
  next_write_makes(theirs, 1,
                   "both kept changes leave the field that another host stored after their "
                   "calls, and two kept changes of this host that leave one field give one error, "
                   "the later one's: only what is left in the record that is written is said");
}

TEST_F(SharedStore, AFieldLeftWhereTheStoreLacksItStaysMissing) {
  const Value theirs = List{Keyword{"standards"}, "DIN"};
  if (!kept_among(List{Keyword{"standards"}, "DIN", Keyword{"material"}, "steel"},
                  {{changing("material", "brass"), theirs}})) {
    return;
  }
  next_write_makes(theirs, 1,
                   "the kept change of :material is left, since another host removed the field "
                   "after its call, and the field stays missing: it is not written as NIL");
}

TEST_F(SharedStore, ASetOfTheRecordAsStoredDropsItsKeptChangesAndWritesNothing) {
  const Value stored = List{Keyword{"standards"}, "DIN"};
  ASSERT_TRUE(data.vn_set_persistent_data(application, key, stored));
  if (!kept(changing("standards", "ANSI"))) return;

  const int writes = outside->writes();
  const int errors = host->errors_shown();
  EXPECT_TRUE(data.vn_set_persistent_data(application, key, List{Keyword{"standards"}, "DIN"}))
      << "a set of the record as stored gives true";
  EXPECT_EQ(outside->writes(), writes)
      << "a set of the record as stored, while changes of it are kept, replaces them and writes "
         "nothing";
  EXPECT_EQ(host->errors_shown(), errors);
  EXPECT_EQ(data.vn_get_persistent_data(application, key), stored)
      << "the kept change is dropped: the set replaces what this host kept of the record";
  ASSERT_TRUE(data.vn_set_persistent_data(application, "others", List{Keyword{"a"}, 1}));
  EXPECT_EQ(other().vn_get_persistent_data(application, key), stored)
      << "the dropped change is not written with a later write either";
}

TEST_F(SharedStore, ANilRecordSetWhereNoneIsStoredIsWrittenAsNil) {
  const int writes = outside->writes();
  EXPECT_TRUE(data.vn_set_persistent_data(application, key, Value()));
  EXPECT_GT(outside->writes(), writes)
      << "no record is not a NIL record: a NIL record set where none is stored is written";
  EXPECT_EQ(other().vn_get_persistent_data(application, key), std::optional(Value()))
      << "a NIL record is read back as NIL, not as no record";
  EXPECT_EQ(data.vn_get_persistent_data(application, key), std::optional(Value()));
}

// A default that no user chose, offered while this host's own record of that key, or of another,
// waits to be written.
TEST_F(SharedStore, AnOfferCountsThisHostsRecordThatWaitsAndWritesNoOther) {
  const Value waiting = List{Keyword{"size"}, 2};
  if (!kept_set(key, waiting)) return;
  const Value offered = List{Keyword{"size"}, 1};

  const int writes = outside->writes();
  const int errors = all_errors();
  const bool elsewhere = data.offer_persistent_data(application, "window", offered);
  EXPECT_EQ(other().vn_get_persistent_data(application, key), std::nullopt)
      << "an offer writes no other record of this host that waits";
  EXPECT_EQ(other().vn_get_persistent_data(application, "window"),
            elsewhere ? std::optional(offered) : std::nullopt)
      << "an offer gives true where the store holds its record afterwards, and false where not";
  EXPECT_TRUE(data.offer_persistent_data(application, key, offered))
      << "an offer counts this host's own record that waits, as vn_get_persistent_data does: the "
         "store holds a record of that key";
  EXPECT_EQ(outside->writes(), writes + (elsewhere ? 1 : 0))
      << "an offer where this host's own record waits writes nothing";
  EXPECT_EQ(all_errors(), errors) << "an offer shows no error";
  EXPECT_EQ(data.vn_get_persistent_data(application, key), waiting);

  ASSERT_TRUE(data.vn_set_persistent_data(application, "others", List{Keyword{"a"}, 1}));
  EXPECT_EQ(other().vn_get_persistent_data(application, key), waiting)
      << "the record that waited is written with this host's next write, not the offered one";
}

// Where the store cannot be read or written, as for each cause that the adapter can make: nothing
// is written, nothing is kept, no error is shown, and the call gives false.
TEST_F(SharedStore, AnOfferThatCannotBeWrittenIsLeftInSilenceWhateverTheCause) {
  const Value offered = List{Keyword{"size"}, 1};
  std::string missing;
  for (const Cause& cause : {damaged(), leads_nowhere(), read_only()}) {
    SCOPED_TRACE(cause.what);
    outside->remove_records();
    ASSERT_TRUE(data.vn_set_persistent_data(application, "others", List{Keyword{"a"}, 1}));
    if (!cause.make()) {
      missing += (missing.empty() ? "" : ", ") + std::string(cause.hook);
      continue;
    }
    // Read first, so that what a read of the store says of the cause is not counted as the
    // offer's.
    static_cast<void>(data.vn_get_persistent_data(application, key));
    const int errors = all_errors();
    EXPECT_FALSE(data.offer_persistent_data(application, key, offered))
        << "an offer gives false where it cannot be written";
    EXPECT_EQ(all_errors(), errors) << "an offer that cannot be written shows no error";
    EXPECT_EQ(data.vn_get_persistent_data(application, key), std::nullopt)
        << "an offer that cannot be written is not kept";
    cause.end();
    ASSERT_TRUE(data.vn_set_persistent_data(application, "others", List{Keyword{"a"}, 2}));
    EXPECT_EQ(other().vn_get_persistent_data(application, key), std::nullopt)
        << "an offer that could not be written is not written with this host's next write";
  }
  skip_where_missing(missing);
}

// A cause that stays is said once, until the store reads again; then it is said anew.
TEST_F(SharedStore, ACauseThatStaysIsSaidOnceUntilTheStoreReadsAgain) {
  std::string missing;
  for (const Cause& cause : {damaged(), leads_nowhere()}) {
    SCOPED_TRACE(cause.what);
    outside->remove_records();
    ASSERT_TRUE(data.vn_set_persistent_data(application, key, List{Keyword{"standards"}, "DIN"}));
    for (const bool again : {false, true}) {
      SCOPED_TRACE(again ? "after the store read again" : "the first time");
      if (!cause.make()) {
        missing += (missing.empty() ? "" : ", ") + std::string(cause.hook);
        break;
      }
      const int errors = host->errors_shown();
      EXPECT_FALSE(data.change_persistent_data(application, key, changing("standards", "ANSI")))
          << "a change where the store cannot be read is not written";
      EXPECT_GT(host->errors_shown(), errors) << "the host says why, and that it keeps the change";
      const int said = host->errors_shown();
      EXPECT_FALSE(data.change_persistent_data(application, key, changing("standards", "BSI")));
      EXPECT_FALSE(data.vn_set_persistent_data(application, "others", List{Keyword{"a"}, 1}));
      static_cast<void>(data.vn_get_persistent_data(application, key));
      EXPECT_EQ(host->errors_shown(), said)
          << "a cause that stays, as " << cause.what << ", is said once, until the store reads "
          << "again: the writes kept at the calls after it are not said again";
      cause.end();
      ASSERT_TRUE(data.vn_set_persistent_data(application, key, List{Keyword{"standards"}, "DIN"}))
          << "this host's next write is written once the store can be read again";
    }
  }
  skip_where_missing(missing);
}

// A store on a shared drive that the user's home links to: the hosts write the file that the link
// leads to, and the link stays.
TEST_F(SharedStore, AStoreThatIsALinkIsWrittenThroughItAndTheLinkStays) {
  ASSERT_TRUE(data.vn_set_persistent_data(application, key, List{Keyword{"part"}, "nut"}));
  if (!outside->link_records()) {
    GTEST_SKIP() << "the adapter cannot put the records behind a link (shared_records()."
                    "link_records())";
  }
  const Value mine = List{Keyword{"part"}, "bolt"};
  const int writes = outside->writes();
  const int errors = all_errors();
  EXPECT_TRUE(data.vn_set_persistent_data(application, key, mine))
      << "a store that is a link to a file is written through the link";
  EXPECT_GT(outside->writes(), writes);
  EXPECT_EQ(other().vn_get_persistent_data(application, key), mine);
  EXPECT_EQ(all_errors(), errors);

  outside->remove_records();
  static_cast<void>(other().vn_get_persistent_data(application, key));
  EXPECT_TRUE(other().read_failure())
      << "once the file that the link leads to is removed, the link leads nowhere and the store "
         "cannot be read: a write through a link writes the file that it leads to, and leaves the "
         "link in its place, never a file of its own there";
  EXPECT_FALSE(data.vn_set_persistent_data(application, key, List{Keyword{"part"}, "washer"}))
      << "a store whose link leads nowhere is not written, nor replaced by a file";
}

// A file that its owner made read-only is read, and never replaced, by any call.
TEST_F(SharedStore, AStoreThatMayNotBeWrittenIsNeverReplaced) {
  const Value stored = List{Keyword{"part"}, "nut"};
  ASSERT_TRUE(data.vn_set_persistent_data(application, key, stored));
  if (!outside->protect_records(true)) {
    GTEST_SKIP() << "the adapter cannot make the store read-only (shared_records()."
                    "protect_records())";
  }
  const int writes = outside->writes();
  int errors = all_errors();
  EXPECT_TRUE(data.vn_set_persistent_data(application, key, List{Keyword{"part"}, "nut"}))
      << "a set of the record as stored needs no write, also where the store may not be written";
  EXPECT_EQ(all_errors(), errors) << "and gives no error";
  EXPECT_EQ(data.vn_get_persistent_data(application, key), stored)
      << "a store that may not be written is read";

  for (const auto& [call, made] :
       std::initializer_list<std::pair<const char*, std::function<bool()>>>{
           {"vn_set_persistent_data",
            [&] {
              return data.vn_set_persistent_data(application, key, List{Keyword{"part"}, "bolt"});
            }},
           {"change_persistent_data",
            [&] { return data.change_persistent_data(application, key, changing("size", 8)); }},
       }) {
    errors = all_errors();
    EXPECT_FALSE(made()) << call << " gives false where the store may not be written";
    EXPECT_EQ(all_errors(), errors + 1)
        << call << " where the store may not be written shows one error, which says why and "
        << "whether the write is kept";
  }
  EXPECT_EQ(outside->writes(), writes)
      << "a store that may not be written is never replaced, as a store that writes by rename "
         "would replace it";
  EXPECT_EQ(other().vn_get_persistent_data(application, key), stored);
  outside->protect_records(false);
}

// The field that another host stored anew after the later change's call, and then put back, is the
// one that this host's earlier change wrote: what stays is that change's value, not the stored one,
// which would undo it without a word.
TEST_F(SharedStore, AFieldLeftWhereThisHostsEarlierChangeWroteItKeepsThatChange) {
  const Value stored = List{Keyword{"standards"}, "DIN"};
  if (!kept_among(stored, {{changing("standards", "ANSI"), List{Keyword{"standards"}, "JIS"}},
                           {changing("standards", "BSI"), stored}})) {
    return;
  }
  next_write_makes(List{Keyword{"standards"}, "ANSI"}, 1,
                   "the first kept change is written, since the store holds its baseline again; "
                   "the second is left, since the store no longer holds its own, and the field "
                   "keeps what this host's earlier change of the same write made it");
}

// Where a keyword stands twice, its first place is the field: another host's store of that place
// after a kept change's call is a field stored anew, which the kept change leaves.
TEST_F(SharedStore, TheFirstPlaceOfARepeatedKeywordIsTheField) {
  const Value theirs = List{Keyword{"standards"}, "JIS", Keyword{"standards"}, "old"};
  if (!kept_among(List{Keyword{"standards"}, "DIN", Keyword{"standards"}, "old"},
                  {{changing("standards", "ANSI"), theirs}})) {
    return;
  }
  next_write_makes(theirs, 1,
                   "the kept change of :standards, at its first place, leaves what the other host "
                   "stored there after its call, although the second place holds what it held");
}

// A write that fails says why, and not what it would have left: that is said by the write that is
// made at last, which may leave other fields than that one would have.
TEST_F(SharedStore, WhatIsLeftIsSaidByTheWriteThatIsMadeAtLast) {
  const Value theirs = List{Keyword{"standards"}, "JIS"};
  if (!kept_among(List{Keyword{"standards"}, "DIN"}, {{changing("standards", "ANSI"), theirs}})) {
    return;
  }
  if (!outside->protect_records(true)) {
    GTEST_SKIP() << "the adapter cannot make the store read-only (shared_records()."
                    "protect_records())";
  }
  const int errors = host->errors_shown();
  EXPECT_FALSE(data.vn_set_persistent_data(application, "others", List{Keyword{"a"}, 1}))
      << "a write where the store may not be written is not made";
  EXPECT_EQ(host->errors_shown(), errors + 1)
      << "one error says why the write is not made; what it would leave is not said, since "
         "nothing is written";
  outside->protect_records(false);
  next_write_makes(theirs, 1, "the write that is made at last says what it leaves");
}

// Where no record was stored at its call, a kept change compares what the store holds then with
// what the module reads where none is stored, its `unstored`: a record that another host made
// meanwhile with what this host's user saw in a field is no other host's change of it.
TEST_F(SharedStore, AFirstRecordThatHoldsWhatThisHostSawChangesNothingOfIt) {
  ASSERT_EQ(data.vn_get_persistent_data(application, key), std::nullopt);
  if (!kept(changing("warn", Value()), List{Keyword{"warn"}, true})) return;
  ASSERT_TRUE(other().vn_set_persistent_data(
      application, key, List{Keyword{"warn"}, true, Keyword{"standards"}, "ANSI"}));
  next_write_makes(List{Keyword{"warn"}, Value(), Keyword{"standards"}, "ANSI"}, 0,
                   "a kept change made where no record was stored writes its field where the "
                   "record that another host made meanwhile holds there what `unstored` gave, "
                   "which this host's user saw: that is no change of the field by another host");
}

}  // namespace
}  // namespace catalog::conformance
