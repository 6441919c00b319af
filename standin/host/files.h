#pragma once

#include <sys/types.h>

#include <cstdint>
#include <filesystem>
#include <functional>
#include <iosfwd>
#include <limits>
#include <optional>
#include <string>
#include <string_view>

#include "standin/host/common.h"

namespace standin {

using Path = std::filesystem::path;
struct SourceText;

// Also true for something that cannot be looked at, which must not be taken for missing.
bool is_present(const Path& path);
bool is_folder(const Path& path);

// A file that could not be read now, as for its permissions, too many open files or a failing
// disk: a passing failure, which says nothing of what the file holds, so it is no damage.
struct ReadFailure : Error {
  using Error::Error;
};

// A write that went beyond the largest file that may be written. Where the size limit of files
// (`ulimit -f`) set it, the text says so and what to do, and `limited` is true; `stopped` says what
// failed without that, for a caller that has more to say of the limit.
class FileTooLarge : public Error {
 public:
  FileTooLarge(const std::string& stopped, const std::string& limit)
      : Error(limit.empty() ? stopped : stopped + "; " + limit),
        stopped_(stopped),
        limited_(!limit.empty()) {}
  const std::string& stopped() const { return stopped_; }
  bool limited() const { return limited_; }

 private:
  std::string stopped_;
  bool limited_;
};

// The target of a link that leads nowhere, as a link to a drive that is not mounted does; nothing
// for anything else.
std::optional<Path> dangling_target(const Path& path);
// Says so of such a link, with the remedy.
std::string leads_nowhere(const Path& link, const Path& target);

// A word of a command that a message gives the user to run, as a shell takes it whole: quoted where
// it holds anything but letters, digits and `/._+:@%,=-`, so that a path with a space or a `;`
// runs no other command.
std::string shell_word(std::string_view text);

// What to do where this user may not write in a folder of the home, for the errno of the failure:
// ask the folder's owner for `permission`, or give another home. Empty for any other cause.
std::string home_not_writable(const Path& folder, int cause, const std::string& permission);

// What lets this user read the file, where its permissions keep them from it: the read bit of the
// class of users that they are in, given by the file's owner. Empty where they may read it, or
// something else keeps them from it.
std::string let_read(const Path& file);

// Where a write to the path lands: links are followed, also one whose file is yet to be made.
Path destination(const Path& path);
// The folder that holds the path, "." for a bare name.
Path folder_of(const Path& path);
// The file beside the one that a write lands in that `FileLock` locks for it.
Path lock_file(const Path& file);
// The prefix and 16 random hexadecimal digits.
std::string random_name(std::string_view prefix);
// Whether the name is one that the program gives a file or folder while it writes it.
bool is_temporary_name(std::string_view name);

// Fails with `ReadFailure` where the system refuses to read the file.
std::string read_file(const Path& path);
// The one form of a file's text, which `read_file` read, as `read_form` reads the file.
Value form_of_text(const Path& path, const std::string& text, SourceText* source_text = nullptr);
// The one form that the file holds; lists nested deeper than `depth` are checked and left out.
// `source_text`, where given, gets the file's text, as `Reader` says.
Value read_form(const Path& path, int depth = std::numeric_limits<int>::max(),
                SourceText* source_text = nullptr);

// Writes under a temporary name and renames, so that the file is either the old or the new one.
// Both are flushed to the disk, the file before the rename and its folder after, so that a power
// cut leaves neither an empty file nor the old one after the program said it was written; where
// only the folder's flush fails, the file is written, and a warning says that it may not be on the
// disk yet. A file that the user may not write, or that has no write bit at all, is refused: it
// was made read-only. In a sticky folder, which lets only a file's owner replace it, the error says
// so. The new file keeps the owner, group and mode of the one it replaces, as far as the user may
// give them, and a user who becomes its owner may still read and change it; it is made with no
// more permission than that one has from the start, so it is never readable by more than before.
// Gives a warning to show where the group or the mode could not be kept, and nothing otherwise.
// A file whose own flush fails, before the rename, is not written at all.
[[nodiscard]] std::string write_file(const Path& path, std::string_view contents,
                                     const Faults& faults);
// The same for a text that is written as it is made, so that it is never held whole. A failure of
// `write` leaves the file as it was.
using Writer = std::function<void(std::ostream& out)>;
[[nodiscard]] std::string write_file(const Path& path, const Writer& write, const Faults& faults);

// The folder that a write to a path lands in, held open, and the file's name in it. What is looked
// at through it and what is then written through it lie in the same folder, also where another
// folder is renamed, or a link made, in its place meanwhile.
class Landing {
 public:
  // Whether a link at the file's name is followed as `destination` follows it, as a write that
  // replaces the file does, or is the name, as for a file that must not be there yet.
  enum class Name { followed, as_it_is };
  // Fails where the folder cannot be opened, as where it is missing, as a write there would.
  explicit Landing(const Path& path, Name name = Name::followed);
  Landing(const Landing&) = delete;
  Landing& operator=(const Landing&) = delete;
  ~Landing();

  // As it was given, which is what errors name.
  const Path& path() const { return path_; }
  // Where the links at its name lead.
  const Path& target() const { return target_; }
  // Open for looking at it and for the calls that take a folder, not for reading it.
  int folder() const { return folder_; }
  const std::string& name() const { return name_; }

 private:
  Path path_;
  Path target_;
  std::string name_;
  int folder_ = -1;
};

// Whether the name that `landing` writes names anything in the folder that it holds open, as
// `is_present` says of a path.
bool is_present(const Landing& landing);
// As `read_file` reads the path, from the folder that is held open.
std::string read_file(const Landing& landing);
// Whether the file's text is the one given, compared as it is read, which copies nothing; fails as
// `read_file` does.
bool holds_text(const Path& path, std::string_view text);
bool holds_text(const Landing& landing, std::string_view text);
// As `read_form` reads the path, from the folder that is held open.
Value read_form(const Landing& landing, int depth = std::numeric_limits<int>::max(),
                SourceText* source_text = nullptr);
// As `write_file` writes the path, in the folder that is held open.
[[nodiscard]] std::string write_file(const Landing& landing, const Writer& write,
                                     const Faults& faults);
// The same for a file that must not be there yet: nothing, with nothing written, when something
// has the name already, also when another process made it a moment ago; otherwise the warning, as
// `write_file` gives it. By path, a link at the name is the name, never where it leads; through a
// landing, the name in the folder that it holds. The file gets `mode` whatever the umask, from
// the start, or by default what the umask leaves of 0666.
[[nodiscard]] std::optional<std::string> create_file(const Path& path, std::string_view contents,
                                                     const Faults& faults);
[[nodiscard]] std::optional<std::string> create_file(const Landing& landing,
                                                     std::string_view contents,
                                                     const Faults& faults,
                                                     std::optional<mode_t> mode = std::nullopt);
// Flushes each folder that it makes into its parent. A folder is made once it has its name, so
// where only that flush fails it counts as made: a warning names the outermost that may not be on
// the disk yet, with those in it. Gives that warning, or nothing.
[[nodiscard]] std::string make_directories(const Path& path, const Faults& faults);
// Makes the one folder, flushed into its parent: nothing when a folder is there already, as
// another host may have made it a moment ago; otherwise, having made it, the warning, as
// `make_directories` gives it.
[[nodiscard]] std::optional<std::string> make_directory(const Path& path, const Faults& faults);
// Fails unless a write to the path can be expected to succeed: its folder exists and may be
// written, and a file there is a regular file that may be written, and that this user may replace
// where the folder is sticky.
void check_writable(const Path& path);

// A folder of a name that nothing else holds, beside `directory`'s other files: the program's
// own, which the catalogue does not show.
Path create_staging_folder(const Path& directory);
// Moves the folder to `to` unless something is there already, in which case it gives nothing and
// `from` stays as it was; otherwise the warning, as `make_directory` gives it.
[[nodiscard]] std::optional<std::string> move_into_place(const Path& from, const Path& to,
                                                         const Faults& faults);
// What the names of those folders begin with.
constexpr std::string_view staging_prefix = ".copying-";

// Removes the temporary files and folders in the folder, and below it when `below`, that a run
// left which ended long ago; younger ones may be another host's that is writing them now.
void remove_stale_temporaries(const Path& folder, bool below);

// An exclusive lock of the file for a read-modify-write, held until it goes out of scope. It lies
// on a lock file beside the file, since the file itself is renamed over, and is a record lock,
// which network file systems share between hosts and which ends with the process that held it.
// It belongs to this object, not to the process, so another object in the same process waits for
// it as another process does. Fails after some seconds when another holds it, with `LockHeld`, or
// at once where it is not to wait, as for a write that nobody chose, which no user would wait for.
// A file that this user may not write, in a folder that they may, is left unlocked, and no lock
// file is made for it: nothing can be written to it, and what would be is refused by the write.
class FileLock {
 public:
  enum class Wait { patiently, not_at_all };
  explicit FileLock(const Path& file, Wait wait = Wait::patiently);
  FileLock(const FileLock&) = delete;
  FileLock& operator=(const FileLock&) = delete;
  ~FileLock();

  // Whether the lock lies beside the file that `landing` writes, in the folder that it holds
  // open, so that what is written through it is what the lock guards: false where the folder was
  // swapped since the lock was taken. True where no lock was taken, for a file that this user may
  // not write, whose write is refused where it is made.
  bool guards(const Landing& landing) const;
  // Fails, saying that nothing is changed and to do it again, where it does not.
  void require_guarding(const Landing& landing) const;

 private:
  int descriptor_ = -1;
};

// Another process held the lock too long. The text tells the user to try again, which does not
// suit a change that its caller keeps to write later; `held` says what happened without it.
class LockHeld : public Error {
 public:
  LockHeld(const std::string& held, const std::string& remedy)
      : Error(held + "; " + remedy), held_(held) {}
  const std::string& held() const { return held_; }

 private:
  std::string held_;
};

}  // namespace standin
