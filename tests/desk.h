#pragma once

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "standin/console/console.h"

namespace standin {

using testing::ElementsAre;
using testing::HasSubstr;
using testing::IsEmpty;
using testing::Not;
using Texts = std::vector<std::string>;

inline void PrintTo(const Holdings& holdings, std::ostream* out) {
  *out << holdings.nodes << " nodes, " << holdings.contents << " contents, " << holdings.handles
       << " handles, " << holdings.changes << " changes, " << holdings.places << " places";
}

// Where scratch directories lie: in memory where the machine has that, since the program flushes
// every file it writes, which proves nothing in a test and takes most of its time on a disk.
Path scratch_parent();

// A directory that goes with its owner.
class Scratch {
 public:
  explicit Scratch(const Path& parent = scratch_parent());
  Scratch(const Scratch&) = delete;
  Scratch& operator=(const Scratch&) = delete;
  ~Scratch();

  Path operator/(const std::string& name) const { return path_ / name; }
  Path write(const std::string& name, const std::string& text) const;

 private:
  Path path_;
};

// Permissions do not hold for root, so a test of them runs the program as nobody. The build may lie
// where nobody may enter, as under /root or in a folder of mode 700 that holds a fresh clone, so
// such a test runs a copy of the program and its module that it puts in its scratch directory.
class AsAUser {
 public:
  static constexpr uid_t nobody = 65534;
  // The status of a child that could not become nobody, or in which nobody cannot reach the copy.
  static constexpr int unprepared = 99;
  static constexpr int out_of_reach = 98;

  // Copies the program into the scratch directory when the tests run as root.
  explicit AsAUser(const Scratch& files);
  // What to run: the copy, or the built program itself where the tests do not run as root.
  const Path& program() const { return program_; }
  // In the child, before it runs the program: becomes nobody, a member of these groups besides its
  // own, where it is root. Ends the child with one of the statuses above when that fails.
  void become(const std::vector<gid_t>& groups = {}) const;
  // Why a test is skipped whose child ended with one of them; empty for any other status.
  static std::string reason_to_skip(int status, const Scratch& files);

 private:
  Path program_;
};

// A file's lock, as another host would hold it, taken at once where it is free. Fails the test
// where it is not, unless the lock may be held.
class Held {
 public:
  explicit Held(const Path& lock, bool may_be_held = false);
  Held(const Held&) = delete;
  Held& operator=(const Held&) = delete;
  ~Held();

  bool taken() const { return taken_; }

 private:
  int descriptor_;
  bool taken_ = false;
};

// The plate lies askew in two turned assemblies, since at the origin every mistake looks right.
// Holes h1 to h3 and the countersunk c1 and c2 open in its face "top", 10 above its origin.
extern const std::string rig_model;
std::string rig_model_with(const std::string& more_forms);
// Global input for a point and a direction given in the plate's coordinates.
std::string point(double x, double y, double z);
std::string direction(double x, double y, double z);
// A pick of the plate's faces and edges.
std::string pick(const Texts& features);

// Loads "firma/pin", whose two situations differ from each other, from its reference system and
// from its own frame. "firma/stud" is another such part, and "firma/plain" has no situations.
inline const std::string load_pin = "kx-catalog-laden-dialog :neu :on (choose \"firma/pin\") ";

// A designer at the console.
class Desk {
 public:
  explicit Desk(const std::string& model = rig_model, const std::string& settings = "");

  // Starts the host anew, with the same home and settings and the model as it is now.
  void restart();
  // Types the input and gives the errors that it caused.
  std::string type(const std::string& input);
  std::string type(std::istream& input);
  // The same for input that must not cause any. Gives what was printed.
  std::string run(const std::string& input);
  // Makes the operation fail that often, after it has succeeded `spared` times.
  void fail(const std::string& operation, int times = 1, int spared = 0);

  Host& host() { return workstation_->host; }
  Addon& addon() { return workstation_->addon; }
  Workstation& workstation() { return *workstation_; }
  const Scratch& files() const { return scratch_; }
  std::string output() const { return out_.str(); }
  bool dialog_is_open() { return host().loop.has_action(); }

  std::string model();
  Object object(const std::string& path);
  // In the plate's coordinates: "x y z up", "... down" or "... tilted", and "turned N" if it is.
  std::string pose(const Frame& global);
  std::string pose(const std::string& path) { return pose(host().model.global(object(path))); }
  // The instances that came from the entry, in the order of the model.
  std::vector<Object> instances(const std::string& entry = "firma/pin");
  Texts paths(const std::string& entry = "firma/pin");
  // The poses of their situation of that index; 0 is the reference system.
  Texts seats(int index = 1, const std::string& entry = "firma/pin");

  // No dialog is open, nothing temporary is left, and the screen is as it was.
  void expect_at_rest();

 private:
  void start(const std::string& model);

  Scratch scratch_;
  std::ostringstream out_;
  std::ostringstream errors_;
  std::unique_ptr<Workstation> workstation_;
  std::unique_ptr<Console> console_;
};

// An input whose lines are made only when they are read; an empty one ends it.
class LiveInput : private std::streambuf, public std::istream {
 public:
  explicit LiveInput(std::function<std::string()> next_line)
      : std::istream(this), next_line_(std::move(next_line)) {
    exceptions(badbit);
  }

 private:
  int underflow() override;

  std::function<std::string()> next_line_;
  std::string line_;
};

}  // namespace standin

namespace catalog {
// GoogleTest shows a value as the Lisp that it is, and an object by its handle, which tells two
// apart.
void PrintTo(const Value& value, std::ostream* out);
}  // namespace catalog
