#pragma once

#include <functional>
#include <optional>
#include <string>

#include "host/interface.h"
#include "host/value.h"

namespace catalog {

// `other` is any other system, such as Linux; the module treats every platform but HP-UX alike.
enum class Platform { windows, hp_ux, other };

struct Event {
  std::string name;
};

// The machine, and the host's own modules with their events. Nothing here fails.
class System : public Interface {
 public:
  // The operating system that the host runs on.
  virtual Platform vn_inq_platform() = 0;
  // Empty when the variable is not set.
  virtual std::optional<std::string> vn_sys_getenv(const std::string& name) = 0;
  // Whether a file exists at the path.
  virtual bool vn_inq_file_status(const std::string& path) = 0;

  // Whether the licensed module, or the one that needs no licence, of that name is running now.
  virtual bool module_active_p_fnc(const std::string& module) = 0;
  virtual bool license_free_module_active_p(const std::string& module) = 0;

  // The events that the host raises when that module is activated or deactivated; also for a
  // module that is not installed, whose events are then never raised.
  virtual Event module_activation_event_fnc(const std::string& module) = 0;
  virtual Event module_deactivation_event_fnc(const std::string& module) = 0;
  virtual Event vn_license_free_module_activation_event(const std::string& module) = 0;
  // The handler runs each time the event is raised, until the host ends; it does not run for an
  // activation before the subscription.
  virtual void vn_subscribe_event(const Event& event, std::function<void()> handler) = 0;
};

// Property lists that outlast the host, under an application and a key. Several hosts, each of
// another user or the same, may share one store at once. It reports its own failures to the user
// and does not throw, but for what a change given to `change_persistent_data` throws. A host's
// store excludes every other store of the same records while it reads, changes and writes them,
// a second store of the same process too, as two hosts in one process or the conformance suite's
// second store are: a lock of the process, such as a POSIX record lock, does not serve, a lock of
// the open file (Linux's `F_OFD_SETLK`) does.
//
// One rule holds for every change that waits (`change_persistent_data`), and for a record set
// that is kept for later (`vn_set_persistent_data`): it is made against what the store held when
// its call was made, its baseline, and does not undo what another host stored after that, whether
// it waited a moment for the lock or was kept to be written later. The baseline is taken at every
// call, before anything that could end it, also one that cannot write at all. It is the record as
// the store held it at the call, read then without the lock; where the store could not be read
// then (a file damaged or that may not be read, a link that leads nowhere), it is the record as
// this host read or wrote it last, which is what its user saw, and no record where it did neither.
// A link that leads nowhere, as to a drive that is not mounted, is a store that cannot be read,
// never one without records: nothing is written in its place, so that no file stands where the
// link did. A link that leads to a file is read and written through: the file that it leads to is
// replaced, and the link stays (the stand-in's lock lies beside that file, as `.NAME.lock` for a
// file NAME, so that hosts that reach it through other links take one lock). A file that this user
// may not write, as one without any write bit, which counts so for root too, whom the system lets
// write anything, is never replaced, by any call, as a store that writes by rename would replace
// it: a set or change that would write it gives false, with an error at each call, an offer gives
// false without one, and what writes nothing gives true without one. A store that could not be
// read, a damaged one among them, is read again at each call and at the end, so that what is kept
// is written once it reads again, by this rule; the host's end writes what is kept, waiting for the
// lock as any write does, or says by one error which records it does not keep, and why: one error
// that gives the cause and names each record that is not kept by its key, also where that cause was
// said before. A write where the store could not be read at the call is tried under the lock, where
// the store is read again, before it is kept; one through a link that leads nowhere is kept at
// once, since no lock can lie beside what it leads to. The error that keeps it names the file and
// why it cannot be read, with the remedy, and says that this session keeps its changes to write
// them once it reads. An error for what is left where the store could not be read at the call says
// that, what the store holds now, which stays, and that the change is to be made again: that no
// other host may have stored it. When the write is made, the store as read under the lock, before
// any of this host's writes of that moment, is compared with each baseline: whatever differs counts
// as another host's, also a file mended, put back or moved away meanwhile, and this host's own
// changes, made in their order over it, never do. The baseline never counts what this host kept of
// that record before: several changes of one record each have their own.
//
// A record is a property list where it is NIL or a list of keyword and value pairs; where a
// keyword stands twice, its first place is the field. A field that a record lacks is compared as
// holding NIL, since the module reads a missing field so. The store's rule never makes one: a
// field that keeps the stored value where the store lacks it stays missing, and is not written as
// NIL; a field that a change itself gives, NIL among them, is written as it gives it. No record is
// not a NIL record: a NIL record set where none is stored is written, and read back as NIL.
//
// Where a keyword stands twice, a value that stays or that a change gives is written at its first
// place, and the later places stay as they stand. A number that no integer or real of `Value`
// holds as it is, as 1e400 or an integer beyond 64 bits, a reader of the records gives as
// `Value::spelled` (or as the nearest plain number), and the module hands it back so; the
// stand-in writes it back as it was spelled, and prints a real as the shortest text that reads
// back as that real, with `.0` where it is whole (2.0, 1e+22, 0.0 for -0.0). A record that no file
// can keep as it is, as one that holds an object or an infinite real, the module never gives; the
// stand-in refuses none, but writes it as it prints (`<object>`, `inf.0`), so that it reads back as
// a symbol.
//
// "Read or wrote it last" is the whole store as this host last read it or wrote it, by whichever
// call, not each record apart. What is left is said when the write is made, by the errors below,
// and not where that write then fails: it is said by the write that is made at last. A write kept
// for later is said to be kept at each call that keeps it, whatever the cause, a held lock too;
// only a cause that stays, as a store that stays damaged or a link that leads nowhere, is said
// once, until the store reads again (below). The host's own to choose, which the module never sees:
// where and in which form the records lie (a store with no file holds no records), where its lock
// lies, how long a write waits for it (more than 1 s; the stand-in waits 5 s), and whether a file
// is replaced or written in place; two hosts share a store only where they agree on these, so a
// store that several builds of a host share is of one form. What the store holds is known only by
// reading it: a look at a file (its size, times and inode) that shows no change proves nothing,
// since a file system that keeps whole seconds gives a file written in place within the second,
// or one renamed over it that takes the inode number that the one before it freed, the same look.
// A host may skip a parse where the text is the one that it read or wrote last.
//
// How often a kept write is said, and so how many errors the user sees, depends on its cause: a
// held lock, a file that may not be written and one that may not be read are said at each call
// that keeps a write; a damaged store, as long as its damage is the same, and a link that leads
// nowhere, once, until a call reads the store again; the end says once what it does not keep,
// whatever was said before.
class PersistentData : public Interface {
 public:
  // The record as it stands in the store now, read afresh: also one that another host wrote after
  // this one started, since the module reads a record again before it shows it in a dialog and
  // before it writes its user's changes over it. This host's own record or change that could not
  // be written yet counts as newer: it is made over the stored record as it would be written now,
  // so a field that it will leave gives the stored value; the user hears of that when it is
  // written. Empty when there is no such record. While the store cannot be read, it gives the
  // record as this host read or wrote it last, with what this host keeps of it made over that, and
  // `read_failure` says why. It reads the store again at each call (a look at the file proves
  // nothing, above), and writes nothing, also while writes of this host are kept.
  virtual std::optional<Value> vn_get_persistent_data(const std::string& application,
                                                      const std::string& key) = 0;
  // Replaces the whole record and no other: records that other hosts wrote meanwhile stay. False
  // when it could not be written now, which the store has told the user, also where it keeps the
  // record to write it later. A store that holds that record already, by `Value::operator==`, is
  // not written and needs no lock, so that a store that a group shares keeps its owner, and one
  // that this user may not write, or whose lock another host holds, gives no error.
  //
  // It may wait for a lock that another host holds, for a time of the host's choosing (the
  // stand-in waits 5 s), and then replaces the record as it stands: two hosts that set a record
  // while both wait, as two loads a moment apart set the last part, leave the one written last. A
  // record that cannot be written now (another host holds the store, or it cannot be read or
  // written) may be kept to be written later, which the host says at once by an error that says
  // that it keeps it, whatever the cause, unless an error of that cause said so before, as for a
  // store that stays damaged: it is written with the next record that this host
  // writes, also where that one is stored already and so is not written itself, and at its end. A
  // set of the record as stored, or a change of nothing, while other writes of this host are kept
  // writes them: it waits for the lock as any write does, and gives true where they are written,
  // also where what they would change is left, or false, with one error that says why and that
  // they are kept, where they still cannot be written. It replaces
  // what this host kept of that record before, its kept changes too: a set of the record as
  // stored while changes of it are kept drops them, and writes nothing. A kept record, written,
  // finds what another host stored after its call by the rule above: where the store no longer
  // holds its baseline, it is dropped whole, and the host says so by one error
  // (`Displays::vn_display_error`) that names the record and what stays, the value stored or that
  // the record was removed; changes kept of it after it are still made, over the record as stored.
  // Kept while the store could not be read, it has the record as this host read it last for its
  // baseline: where the file is then moved away, a record read before is dropped as removed, and
  // one set where this host had read none is written.
  virtual bool vn_set_persistent_data(const std::string& application, const std::string& key,
                                      Value record) = 0;

  // Makes a record anew from the record as it stands: gets that one, or empty when there is none,
  // and gives the whole record to keep in its place.
  using Change = std::function<Value(const std::optional<Value>& record)>;
  // Reads the record and writes what `change` makes of it as one step, which no other host's write
  // to the store can come between: `change` runs while this host holds the store's lock (or what
  // the store has in its place), and gets the record as `vn_get_persistent_data` would give it at
  // that moment. So the module, which changes only what its user changed of a record, keeps what
  // another host wrote into the rest meanwhile, also at the same moment; `vn_get_persistent_data`
  // followed by `vn_set_persistent_data` would lose it. Other records stay, and the result is as
  // for `vn_set_persistent_data`: false when it could not be written now, which the store has told
  // the user; it may wait for a lock that another host holds, as `vn_set_persistent_data` does.
  // The module calls it at the defaults dialog's OK where its user changed a field, and writes
  // only the fields that the user changed, each in its place, so that fields that it does not
  // write stay, a field left as it was shown keeps its stored value, as `1` or a missing standard,
  // and the same values in another order are the record as stored. The add-on's default material
  // is no user's choice: the module writes it only into a record that it makes where none is
  // stored (or what is stored is no property list), with the dialog's switches as they were shown,
  // in its own order; so the rule below never leaves the material, and no error names it.
  // The defaults' record holds the dialog's choices, `:message_unknown_material` (whether a
  // material that is not known is warned of), `:exact_models` and `:standards`, and
  // `:default_material`. The dialog's `:v_exakt` (exact models) and `:v_ver` (simplified models)
  // are one choice, of which one is on, stored as `:exact_models`: T for `:v_ver`, the simplified
  // models, against the key's name, as records stored for years have it; NIL for `:v_exakt`.
  //
  // First the change is made over the record as read without the lock, at the call. Where it makes
  // the record as stored, by `Value::operator==` (so the same fields in another order are another
  // record), and nothing else of this host waits to be written, nothing is written, no lock is
  // taken, the call gives true and no error, also while another host holds the lock. Else it is
  // made again under the lock, where it gets the record as it stands then, by the rule above: each
  // field that the change would change in the record that it is made over, and whose stored value
  // is no longer the baseline's, keeps the stored value, and the host shows one error for each such
  // field (`Displays`) that names the field, the value that stays (or that the field was removed)
  // and why, and writes the change's other fields; that holds as much for a change that only waited
  // as for one kept. Where the baseline, the stored record or what the change makes is no property
  // list, the record counts as one field: the change is dropped whole where the store no longer
  // holds the baseline, and one error names the value that stays. A record that the baseline held
  // and the store no longer holds stays removed: the change is not written, and one error says that
  // the record was removed. A field that the change does not change stays as the store has it,
  // whatever its name; an error never names a field that the change does not change. Only what is
  // left in the record that is written is said: where a later change of this host writes the field
  // after all, the earlier one's field is not said to be left, and where a later change or set of
  // this host writes a removed record after all, its removal is not said. Two kept changes of this
  // host that leave one field give one error, the later one's. The value that a left field keeps
  // is the stored one as this host's earlier changes of the same write made it: where such a
  // change wrote that field, its value stays, never a stored value that would undo it without a
  // word, since this host's own changes never count as another host's; the error then names what
  // the other host stored, and says that this host's earlier change stays. A change whose fields
  // are all left, or that is not written since its record was removed, gives true all the same:
  // nothing waits, and the errors have said what stays.
  //
  // `unstored` is what the module reads for a field where no record is stored, which is what its
  // user saw then, where that is not what it reads where a record lacks the field: where the
  // baseline holds no record, since the store held none at the call, each field of the baseline
  // counts as holding the value that `unstored` gives it (NIL where it lacks the field). So a
  // record that another host made meanwhile, with what this host's user saw in a field, is no
  // other host's change of that field, and the change of it is written. Where the store could not
  // be read at the call, `unstored` counts for nothing, since what it held then is not known. NIL,
  // the default, gives each field NIL. For the defaults the module gives the two switches as the
  // session has them: a record made anew holds each switch, since a switch that a record lacks
  // reads as off, and two hosts that make the first record at once would else each take the
  // other's unchanged switch for a change; a standard that a record lacks reads as none does.
  //
  // Where the store cannot be read at the call, no change can be seen to be nothing: it is made
  // under the lock, and, where the store still cannot be read, kept and said as any that cannot be
  // written now, and the call gives false; made later over a record that it leaves as it is, it
  // writes nothing.
  //
  // A record that cannot be written now (another host holds the store, or it cannot be read or
  // written, for whatever cause) may be kept to be written later, as by `vn_set_persistent_data`:
  // the host then keeps `change`, makes it again to the record as it stands when it is written, by
  // the same rule, and, until then, `vn_get_persistent_data` gives what it makes of the stored
  // record. So `change` may run more than once, also after this call has returned, while the host
  // runs: it depends on its argument and on what it holds by value alone, calls nothing of the
  // host, and gives the same for the same record. An exception from it leaves this call, with
  // nothing written or kept of this change.
  //
  // The module's changes throw nothing but `std::bad_alloc`, when the memory runs out. A kept
  // change that throws so when it is made again leaves the call that made it again, of this
  // interface, as that exception, and stays kept for the next write, with every other record that
  // waits: with the record of a `vn_set_persistent_data` that made it again, too, but not with
  // the change of a `change_persistent_data`, which fails as a whole, as for its own exception.
  virtual bool change_persistent_data(const std::string& application, const std::string& key,
                                      Change change, Value unstored = Value()) = 0;
  // Stores a record that no user chose, a default such as the main window's first size, which the
  // module offers at activation: only where the store holds no record of that key, by the rule of
  // `vn_get_persistent_data` (this host's own record that waits counts), and only where it can be
  // written now. Where it cannot (the store cannot be read or written, as a read-only file, a
  // damaged one or a link that leads nowhere, or another host holds the lock), nothing is written,
  // nothing is kept for later, and no error is shown, since no user's change is lost: the next
  // activation offers it again; only a damaged store that no call read before is said, once, as by
  // any call that reads it. It does not wait for a lock that another host holds, since no user
  // waits for what nobody chose, as at a start: it gives false at once. It writes no other record
  // of this host that waits. True where the store holds a record of that key afterwards, the one
  // that was there or this one.
  // While another record of this host waits, it writes the offered record alone, or writes nothing
  // and gives false, as the stand-in does. Where this host's own record of that key waits, or,
  // while the store cannot be read, the record as this host read it last holds that key, it writes
  // nothing and gives true.
  virtual bool offer_persistent_data(const std::string& application, const std::string& key,
                                     Value record) = 0;
  // Why the records could not be read when they were last read, as for a damaged file or one that
  // may not be read now: the text that the host shows the user for it, which names the file and
  // the remedy, also where it showed nothing, as for an offer. Empty when they were read, so that
  // a missing record is not there.
  virtual std::optional<std::string> read_failure() = 0;
};

// Selects the rows whose cell in the column equals the value, as `Value::operator==` compares:
// texts exactly, case included, and numbers only of one type, so that 1.0 selects no row that
// holds 1. The module matches by texts alone.
struct RowMatch {
  std::string column;
  Value value;
};

// Named tables in the host's memory; table and column names are case-sensitive. Changing a table
// that does not exist, or naming a column that it lacks, fails. The module never creates a table:
// "kx-varnix-modultabelle" (columns "modulename", "slot", "menu-title") is the host's or another
// module's, and may be missing; "KX-CATALOG-MY-FAVORITES-LTAB" ("object") is made by
// `Favorites::kx_cat_uict_read_favorites`, and the table that the module names to
// `Library::kx_cat_uict_group_csl_file_to_ltab` ("object", "group") by that call, each replacing
// a table of the same name.
class LogicalTables : public Interface {
 public:
  // Whether a table of that name exists.
  virtual bool vn_logical_table_p(const std::string& table) = 0;
  // The cell of the first matching row; NIL when there is no such table or row.
  virtual Value vn_read_logical_table_cell(const std::string& table, const std::string& column,
                                           const RowMatch& row) = 0;
  // Writes the cell of every matching row, which may be none.
  virtual void vn_write_logical_table_cell(const std::string& table, const std::string& column,
                                           const RowMatch& row, Value value) = 0;
  // Appends a row; the contents fill its columns from the first, and the rest are NIL.
  virtual void vn_insert_logical_table_row(const std::string& table, List contents) = 0;
  // Removes every matching row, which may be none.
  virtual void vn_remove_logical_table_row(const std::string& table, const RowMatch& row) = 0;
};

// Talking to the user. Showing an error ends nothing.
class Displays : public Interface {
 public:
  // Shows the text as an error, at once and without waiting. Every error that the host shows goes
  // through here, its own as well as the module's and the loop's: an input that a prompt refuses
  // (`ActionLoop::invalid_action_input`), a refused pick, an answer that is neither yes nor no, a
  // choice that the browser cannot load. The conformance suite counts them here.
  virtual void vn_display_error(const std::string& text) = 0;
  // Shows a notice, which is no error.
  virtual void display(const std::string& text) = 0;
  // Asks a question and waits for the answer in an input loop of its own; true only for yes.
  // False also when the user cancels or turns away without one. Another answer is shown as an
  // error, and the question stays.
  //
  // While such a nested loop runs, the action that called it runs, not waits; the loop, not the
  // action, takes each input. Inside it, only a command that interrupts (its symbol's
  // `frame2::action-eval` is `(frame2::interrupt 0)`, its frame type `FrameType::no_frame`, such as
  // adding a favourite) may start, through its procedure as from a menu, and only when the running
  // action is the innermost one with a panel, so that interruptions do not pile up. It interrupts
  // the running action: the interrupt transition runs, the new action takes the inputs until it
  // ends, the continue transition runs, and the nested loop takes the next input again; the
  // interrupted action is not resumed. Any other command, a plain procedure without that property
  // among them, ends the nested loop as if the user had cancelled it, and starts as the next input
  // once the module has returned. So does an interrupting command while the running action is not
  // the innermost one with a panel, as when an interrupting dialog without a panel asks a question:
  // the question answers no, that dialog goes on as after a no, and once the module's code has
  // returned the command interrupts the action that waits then. Either way the host tells the user
  // by a notice (`display`) that names the loop and the command, never an error. An abort leaves
  // the loop by the host's own exception (`ActionLoop`), through the module.
  virtual bool vn_display_question(const std::string& text) = 0;
};

}  // namespace catalog
