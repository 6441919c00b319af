#pragma once

#include <cstdint>
#include <memory>
#include <span>
#include <string>
#include <vector>

#include "addon/module.h"
#include "host/system.h"
#include "host/value.h"

// What a host team provides to check its side of the boundary with the conformance suite. The suite
// reaches the host only through the interfaces of `src/host/` and `src/addon/`, and through the few
// hooks below for what those interfaces cannot do: what the user does, and what only the host can
// make or show. A host team writes an adapter that defines `make_host_under_test`, and links it
// with the suite.
namespace catalog::conformance {

// One thing that the user does at the host's input, which the adapter turns into the host's own.
//
// `value` goes to what waits: the action's prompt, or the question or browser that is open, which
// shows what it does not take as an error and stays open. `abort` is the host's own abort: given
// to an action that waits, at a prompt or in a subaction, where none of the module's code runs,
// the loop calls that action's machine with `Call::exception` itself; its exception state runs,
// the action ends, and nothing is shown. Inside a question or the browser it leaves that through
// the module as the host's abort exception, and the same follows (`ActionLoop`, "Exceptions").
// `choose` gives the entry's path alone, without a row or values: an entry that needs them, as a
// table's does, is refused as any choice that cannot be loaded is, shown as an error while the
// browser stays open. The suite chooses only `loadable_entry()` and a path that is not there.
struct UserInput {
  enum class Kind {
    value,   // `value`, a keyword, number, text or point, typed
    pick,    // the object `value` picked in the open selection, which that ends
    more,    // the object `value` picked in the open selection of several, which stays open
    ok,      // OK, cancel and abort (the exception path) for the action that waits
    cancel,  // also the answer to an open question that the user turns away from
    abort,
    yes,  // the answers to an open question (`Displays::vn_display_question`)
    no,
    choose,   // the catalogue entry at the path `value` chosen in the open browser
    close,    // the open browser closed without a choice
    command,  // the command whose procedure is named by the text `value`, as from a menu
  };

  Kind kind = Kind::value;
  Value value{};
};

inline UserInput typed(Value value) { return {UserInput::Kind::value, std::move(value)}; }
inline UserInput picked(Object object) { return {UserInput::Kind::pick, object}; }
inline UserInput picked_more(Object object) { return {UserInput::Kind::more, object}; }
inline UserInput chosen(std::string entry) { return {UserInput::Kind::choose, std::move(entry)}; }
inline UserInput command(std::string procedure) {
  return {UserInput::Kind::command, std::move(procedure)};
}

// The persistent store as the other hosts that share it see it and act on it (`PersistentData`:
// several hosts, each of another user, share one store), for the checks of what a host writes
// where others write the same records, which one host alone never shows. It works on the records
// that this host's `module().persistent_data` keeps, and lives as long as the host under test.
class SharedRecords {
 public:
  // The store's lock held from outside, as by a third host, from the return of `hold_lock` until
  // this object is destroyed. The suite may destroy it on another thread than the one that made
  // it, also while a call of either host waits for the lock on a third.
  class Lock {
   public:
    Lock() = default;
    Lock(const Lock&) = delete;
    Lock& operator=(const Lock&) = delete;
    virtual ~Lock() = default;
  };

  SharedRecords() = default;
  SharedRecords(const SharedRecords&) = delete;
  SharedRecords& operator=(const SharedRecords&) = delete;
  virtual ~SharedRecords() = default;

  // The persistent data of a second host, of another user, over the same records, as that host
  // has it: a store of its own, which reads and writes the records as this host's does and shows
  // its errors through displays of its own. The suite calls this host's `PersistentData` and this
  // one from two threads at once, each from one thread at a time, and calls nothing else of the
  // two hosts meanwhile.
  virtual PersistentData& other_host() = 0;
  // How many errors the second host has shown so far; `HostUnderTest::errors_shown` counts none of
  // them, and this none of this host's.
  virtual int other_errors_shown() = 0;
  // Takes the store's lock, or what the store has in its place, as a third host that changes a
  // record does, and returns once it holds it. While it is held, a write of either host waits for
  // it as for another host's lock, for as long as that host chooses, and then fails so; one whose
  // lock is released while it waits goes ahead. Since the two hosts live in the suite's process
  // and the lock may end on another thread, a lock of the process, such as a POSIX record lock,
  // does not serve: take one of the open file (Linux's `F_OFD_SETLK`), or the store's own.
  virtual std::unique_ptr<Lock> hold_lock() = 0;
  // How many writes have reached the records since the host under test was made, by any host:
  // each time the stored records were replaced, as a file store's file is written or replaced,
  // whoever did it; a store's call that writes nothing adds none.
  virtual int writes() = 0;
  // Removes the stored records at once, as a user who deletes the store's file does, without the
  // store's lock: the store then holds no record until a host writes one. The removal counts as no
  // write.
  virtual void remove_records() = 0;
  // Makes the stored records such that no host can read them, as a file store's file that is cut
  // off in the middle, until `remove_records` removes them; this counts as a write. False where
  // the adapter cannot, and the check that needs it is then skipped with that reason.
  virtual bool damage_records() { return false; }
  // Puts a link that leads nowhere in the place of the stored records, as a store on a drive that
  // is not mounted, until `remove_records` removes the link: meanwhile no host can read or write
  // the records. False where the adapter cannot, and the checks that need it are then skipped with
  // that reason.
  virtual bool link_records_nowhere() { return false; }
  // Moves the stored records into a file elsewhere and puts in their place a link that leads to it,
  // as a store that each user's home links to on a shared drive, through which every host reads
  // and writes them. From then on `remove_records` removes the file that the link leads to and
  // leaves the link, which then leads nowhere. The move counts as no write. False where the adapter
  // cannot, as above.
  virtual bool link_records() { return false; }
  // Where `read_only`, makes the stored records such that no host may write them, but every host
  // may read them, as a file that its owner made read-only; else gives back what it took. False
  // where the adapter cannot, as above.
  virtual bool protect_records(bool /*read_only*/) { return false; }
};

// The shared store's hooks, owned by the host under test, or where the adapter cannot offer them,
// no hooks and the reason.
struct OfferedRecords {
  SharedRecords* hooks = nullptr;
  std::string reason;
};

class HostUnderTest {
 public:
  HostUnderTest() = default;
  HostUnderTest(const HostUnderTest&) = delete;
  HostUnderTest& operator=(const HostUnderTest&) = delete;
  virtual ~HostUnderTest() = default;

  // Every interface, in the state in which the host calls `catalog_initialize`, with all else that
  // the host makes before `kx-catalog-activate`: its packages, `pers::*actions*`,
  // `pers::*auto-complete-focus*` and the add-on's variables are there (docs/real-host.md,
  // "Loading", steps 1 to 3), the model is empty, no action runs, and nothing of the module has
  // run. The suite neither loads the module
  // nor activates it, so none of the module's procedures and dialogs exist; its own dialog
  // (`probe.h`) drives the loop.
  virtual Module& module() = 0;
  // The module's constant data as the host's loader hands it to `catalog_initialize`: the
  // `catalog_constant_data_length` bytes at `catalog_constant_data`, which the adapter reads from
  // the module file without calling its entry (opened as the loader opens it, with `dlopen` and
  // `dlsym`), or the block that a loader of another form makes. The suite takes no path: where the
  // module file lies is the adapter's to know, as the host's loader knows it. The bytes stay valid,
  // and so the file open, while this object lives.
  virtual std::span<const std::uint8_t> constant_data() = 0;

  // Makes this model in the empty one, and returns the path of the plate's plane face:
  //   /rig          an assembly off the origin and turned, which holds
  //   /rig/plate    a part with a plane face, whose normal is not a global axis, and a hole
  //                 feature "h1" with a cone (a countersink), so /rig/plate:h1, and
  //   /rig/spare    a part that shares the plate's contents and stands elsewhere, so that its
  //                 face's global frame is not the plate's;
  //   /bought       an assembly with read-only contents, which holds
  //   /bought/nut   a part.
  // Nothing else: no other object under the root or in these assemblies (the checks make copies
  // named "copy" in them), no workplane, and no current part or workplane. The root's contents,
  // /rig's and the plate's may be changed.
  virtual std::string make_model() = 0;
  // A stored catalogue entry that `Loaders::kx_catalog_laden` loads when it is chosen by its path
  // alone, one that needs no row or values; the group that holds it is its path up to the last
  // "/".
  virtual std::string loadable_entry() = 0;

  // Hands the inputs, one after another, to what waits for each: the action that waits in the
  // action loop, or the question or browser that is open in the middle of a state. A command
  // starts as the host starts one that the user gives there (`Displays::vn_display_question`); one
  // that ends the question or browser is told by a notice (`Displays::display`), no error. After
  // each input the host reads the lines that `ActionLoop::put_buffer` queued. Returns
  // when all are used and the host waits again, or no action runs. When they run out while a
  // question or the browser is open, the user turns away from it, as by `cancel`: the question
  // answers no, the browser closes without a choice, and the module's code goes on. An input that
  // finds nothing open that takes it is a failure of the test, which the adapter reports by
  // throwing `Error`.
  virtual void user(const std::vector<UserInput>& inputs) = 0;
  // How many errors `Displays::vn_display_error` has shown so far: the module's, the loop's and the
  // host's own, such as a refused input, pick, answer or browser choice, each once.
  virtual int errors_shown() = 0;
  // The objects that the host shows highlighted now by the lasting highlights
  // (`Highlights::persistent_hilite_variable`) of every action, in any order, each once.
  virtual std::vector<Object> highlighted() = 0;
  // The texts that `Displays::display` has shown so far, in order: the host's notices, which are
  // no errors, such as the one that tells which dialog a start cancels (`ActionLoop`).
  virtual std::vector<std::string> notices() = 0;
  // Whether the add-on's other modules run in this host, as in the real add-on. False, the
  // default, for a host that implements `src/addon/` itself in their place (docs/real-host.md):
  // the suite then checks that it answers as `addon/startup.h` and `addon/couplings.h` say such a
  // host does. A host with those modules answers true, and those checks are skipped.
  virtual bool has_other_modules() { return false; }
  // The persistent store as other hosts that share it see it. An adapter that cannot offer it gives
  // the reason, and the checks `SharedStore.*` are then skipped with it, by name.
  virtual OfferedRecords shared_records() {
    return {.hooks = nullptr, .reason = "the adapter offers no second store"};
  }
};

// Defined by the adapter: a fresh host for each test, whose stores are empty as in a new user's
// first session: no persistent record (`PersistentData`) and no stored favourites (`Favorites`).
std::unique_ptr<HostUnderTest> make_host_under_test();

}  // namespace catalog::conformance
