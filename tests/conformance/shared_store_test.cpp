// Where several hosts, each of another user, share one persistent store: what a host writes and
// what it leaves when another host writes the same record, holds the store's lock, or the records
// are removed (`PersistentData`). The other hosts and the user are the adapter's
// `HostUnderTest::shared_records`.
#include <atomic>
#include <chrono>
#include <functional>
#include <future>
#include <memory>
#include <optional>
#include <string>
#include <thread>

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
    const int errors = host->errors_shown();
    {
      const std::unique_ptr<SharedRecords::Lock> lock = outside->hold_lock();
      EXPECT_FALSE(data.change_persistent_data(application, key, change, unstored))
          << "change_persistent_data gives false where it could not write, as while another host "
             "holds the store's lock for longer than this host waits";
    }
    EXPECT_EQ(host->errors_shown(), errors + 1)
        << "a change that could not be written shows one error, also where it is kept for later";
    const std::optional<Value> now = data.vn_get_persistent_data(application, key);
    // As the second host reads it, which counts nothing that this host keeps.
    if (now == other().vn_get_persistent_data(application, key) && change(stored) != now) {
      [] {
        GTEST_SKIP() << "this host keeps no change that it could not write "
                        "(vn_get_persistent_data gives the record as the store holds it), so it "
                        "makes none again later";
      }();
      return false;
    }
    EXPECT_EQ(now, change(stored))
        << "while a change is kept for later, vn_get_persistent_data gives what it makes of the "
           "stored record";
    return !HasFailure();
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

  const int errors = host->errors_shown();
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
    if (!outside->damage_records()) {
      GTEST_SKIP() << "the adapter cannot make the records unreadable "
                      "(shared_records().damage_records())";
    }
    const int errors = host->errors_shown();
    EXPECT_FALSE(data.change_persistent_data(application, key, changing("standards", "ANSI")))
        << "a change where the store cannot be read is not written";
    EXPECT_GT(host->errors_shown(), errors) << "the host says that the store cannot be read";
    EXPECT_EQ(data.vn_get_persistent_data(application, key),
              Value(List{Keyword{"standards"}, "ANSI"}))
        << "while the change is kept, vn_get_persistent_data gives what it makes of the record "
           "as this host read it last";
    outside->remove_records();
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

// Where no record was stored at its call, a kept change compares what the store holds then with
// what the module reads where none is stored, its `unstored`: a record that another host made
// meanwhile with what this host's user saw in a field is no other host's change of it.
TEST_F(SharedStore, AFirstRecordThatHoldsWhatThisHostSawChangesNothingOfIt) {
  ASSERT_EQ(data.vn_get_persistent_data(application, key), std::nullopt);
  if (!kept(changing("warn", Value()), List{Keyword{"warn"}, true})) return;
  const Value theirs = List{Keyword{"warn"}, true, Keyword{"standards"}, "ANSI"};
  ASSERT_TRUE(other().vn_set_persistent_data(application, key, theirs));

  const int errors = host->errors_shown();
  ASSERT_TRUE(data.vn_set_persistent_data(application, "others", List{Keyword{"a"}, 1}))
      << "this host's next write is written once the lock is free";
  EXPECT_EQ(other().vn_get_persistent_data(application, key),
            Value(List{Keyword{"warn"}, Value(), Keyword{"standards"}, "ANSI"}))
      << "a kept change made where no record was stored writes its field where the record that "
         "another host made meanwhile holds there what `unstored` gave, which this host's user "
         "saw: "
         "that is no change of the field by another host";
  EXPECT_EQ(host->errors_shown(), errors) << "nothing was left, so nothing is said to be";
}

}  // namespace
}  // namespace catalog::conformance
