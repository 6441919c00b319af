// The stand-in's adapter to the conformance suite: what a host team writes for its own host.
#include <sys/inotify.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <deque>
#include <filesystem>
#include <optional>
#include <set>
#include <sstream>

#include "host_under_test.h"
#include "standin/addon/addon.h"
#include "standin/host/files.h"
#include "standin/host/lisp.h"
#include "standin/host/model_file.h"
#include "standin/host/module_file.h"

namespace catalog::conformance {
namespace {

const std::string model_text = R"lisp((model
  (assembly "rig" :origin (100 20 5) :u (0 0.6 0.8) :v (-1 0 0)
    (part "plate" :contents "plate" :origin (5 0 0) :u (0 1 0) :v (0 0 1)
      (face "top" :origin (0 0 10) :u (1 0 0) :v (0 0.8 0.6))
      (hole "h1" :origin (20 20 10) :diameter 6.6 :depth 10 :countersink 12.6))
    (part "spare" :contents "plate" :origin (0 0 50)))
  (assembly "bought" :read-only t
    (part "nut")))
)lisp";

standin::Path temporary_home() {
  std::string name =
      (std::filesystem::temp_directory_path() / "catalog-conformance-XXXXXX").string();
  if (!mkdtemp(name.data())) throw Error("no temporary directory for the host's home");
  return name;
}

// The store's lock, held as another host holds it: by a lock object of its own, which excludes the
// hosts' locks in this process too, and which ends when it is closed on whatever thread.
class HeldLock : public SharedRecords::Lock {
 public:
  explicit HeldLock(const standin::Path& file) : lock_(file) {}

 private:
  standin::FileLock lock_;
};

// A second host of another user over the store file of the host's home, as the stand-in makes
// its own store (`standin::Host`), with a terminal of its own. The writes are counted by the
// system's notices of the file's replacement, which tell of every host's and process's alike.
class StandinRecords : public SharedRecords {
 public:
  // Fails where the system gives no notices of the home's changes.
  explicit StandinRecords(const standin::Path& home)
      : file_(home / standin::in_home::store),
        watch_(inotify_init1(IN_NONBLOCK | IN_CLOEXEC)),
        store_(file_, terminal_, faults_) {
    // A file store is written under a temporary name and renamed over the file, which the system
    // tells as a move to the file's name; one written in place is closed after writing.
    if (watch_ < 0 || inotify_add_watch(watch_, home.c_str(), IN_MOVED_TO | IN_CLOSE_WRITE) < 0) {
      const std::string cause = std::strerror(errno);
      if (watch_ >= 0) close(watch_);
      throw Error("no notice of the writes of the store file in " + home.string() + ": " + cause);
    }
  }
  ~StandinRecords() override { close(watch_); }

  PersistentData& other_host() override { return store_; }
  int other_errors_shown() override { return terminal_.errors_shown(); }
  std::unique_ptr<Lock> hold_lock() override { return std::make_unique<HeldLock>(file_); }
  int writes() override {
    alignas(inotify_event) char events[4096];
    for (;;) {
      const ssize_t size = read(watch_, events, sizeof events);
      if (size < 0 && errno == EINTR) continue;
      if (size < 0 && errno == EAGAIN) return writes_;
      if (size <= 0)
        throw Error(std::string("the notices of the writes failed: ") + std::strerror(errno));
      for (ssize_t at = 0; at < size;) {
        const auto* event = reinterpret_cast<const inotify_event*>(events + at);
        if (event->mask & IN_Q_OVERFLOW) throw Error("the notices of the writes overflowed");
        if (event->len > 0 && file_.filename() == event->name) ++writes_;
        at += static_cast<ssize_t>(sizeof(inotify_event) + event->len);
      }
    }
  }
  void remove_records() override { std::filesystem::remove(linked_ ? *linked_ : file_); }
  bool damage_records() override {
    static_cast<void>(standin::write_file(file_, "(store (record", faults_));
    return true;
  }
  bool link_records_nowhere() override {
    std::filesystem::remove(file_);
    std::filesystem::create_symlink(file_.parent_path() / "unmounted" / file_.filename(), file_);
    return true;
  }
  // The drive is a folder of the home, watched as the home is, so that the writes through the
  // link count.
  bool link_records() override {
    const standin::Path drive = file_.parent_path() / "shared-drive";
    std::filesystem::create_directory(drive);
    if (inotify_add_watch(watch_, drive.c_str(), IN_MOVED_TO | IN_CLOSE_WRITE) < 0)
      throw Error("no notice of the writes in " + drive.string() + ": " + std::strerror(errno));
    linked_ = drive / file_.filename();
    if (standin::is_present(file_)) std::filesystem::rename(file_, *linked_);
    std::filesystem::create_symlink(*linked_, file_);
    return true;
  }
  bool protect_records(bool read_only) override {
    using std::filesystem::perms;
    if (read_only) {
      permissions_ = std::filesystem::status(file_).permissions();
      std::filesystem::permissions(
          file_, permissions_ & ~(perms::owner_write | perms::group_write | perms::others_write));
    } else {
      std::filesystem::permissions(file_, permissions_);
    }
    return true;
  }

 private:
  standin::Path file_;
  // Where `link_records` put the records, which the link at `file_` leads to.
  std::optional<standin::Path> linked_;
  std::filesystem::perms permissions_ = std::filesystem::perms::none;
  int watch_;
  int writes_ = 0;
  std::ostringstream out_;
  standin::Terminal terminal_{out_, out_};
  standin::Faults faults_;
  standin::PersistentStore store_;
};

class StandinHost : public HostUnderTest {
 public:
  StandinHost() {
    host_.terminal.ask = [this](const std::string& /*prompt*/,
                                standin::Terminal::TypedAhead typed_ahead) {
      return answer(typed_ahead);
    };
    host_.terminal.noticed = [this](const std::string& text) { notices_.push_back(text); };
    // Made with the host, so that it counts every write from the start.
    try {
      records_ = std::make_unique<StandinRecords>(host_.home);
    } catch (const Error& error) {
      records_missing_ = error.what();
    }
  }
  ~StandinHost() override { std::filesystem::remove_all(home_); }

  Module& module() override { return addon_.module; }
  std::span<const std::uint8_t> constant_data() override { return module_file_.constant_data(); }

  std::string make_model() override {
    standin::read_model(host_.model, standin::read_only_datum(model_text, "model").value(),
                        "model");
    return "/rig/plate:top";
  }

  std::string loadable_entry() override {
    addon_.suite.kx_cat_uict_create_parts_win_dir();
    addon_.suite.kx_cat_uict_copy_all_groups_to_user_dir();
    return "firma/bolt";
  }

  void user(const std::vector<UserInput>& inputs) override {
    queue_.assign(inputs.begin(), inputs.end());
    while (!queue_.empty()) {
      const UserInput input = queue_.front();
      queue_.pop_front();
      deliver(input);
      while (const std::optional<std::string> line = host_.loop.take_buffered())
        start_queued(*line);
    }
  }

  int errors_shown() override { return host_.terminal.errors_shown(); }
  std::vector<Object> highlighted() override {
    const std::set<Object> shown = host_.loop.highlighted();
    return {shown.begin(), shown.end()};
  }
  std::vector<std::string> notices() override { return notices_; }
  OfferedRecords shared_records() override {
    return {.hooks = records_.get(), .reason = records_missing_};
  }

 private:
  using Kind = UserInput::Kind;

  void deliver(const UserInput& input) {
    standin::Loop& loop = host_.loop;
    if (input.kind == Kind::command) return start(input.value.text_or_empty());
    if (!loop.has_action()) throw Error("no action waits for the user's input");
    switch (input.kind) {
      case Kind::value:
      case Kind::pick: return loop.feed(input.value);  // an object is a pick
      case Kind::more: return loop.feed(List{Symbol{"pick"}, input.value, Keyword{"more"}, true});
      case Kind::ok: return loop.terminate(standin::Action::Termination::ok);
      case Kind::cancel: return loop.terminate(standin::Action::Termination::cancel);
      case Kind::abort: return loop.abort();
      default: throw Error("no question and no browser is open for " + standin::print(input.value));
    }
  }

  void start(const std::string& procedure, const List& arguments = {}) {
    host_.environment.funcall(procedure, arguments);
  }

  // As the console reads a typed line: a command's name, in pux when it is bare, and its
  // arguments. The suite queues only commands.
  void start_queued(const std::string& line) {
    std::istringstream text(line);
    standin::Reader reader(text, "queued input");
    const Value head = reader.read().value_or(Value());
    if (!head.symbol()) throw Error("the queued line \"" + line + "\" names no command");
    List arguments;
    while (std::optional<Value> argument = reader.read_argument())
      arguments.push_back(std::move(*argument));
    const std::string& name = head.symbol()->name;
    start(name.find(':') == std::string::npos ? "pux::" + name : name, arguments);
  }

  // The next input in the middle of a state; empty when the user turns away. As the console
  // does, it runs a command that interrupts the innermost dialog with a panel there, and leaves
  // any other for after the module has returned, telling the user by a notice.
  std::optional<Value> answer(standin::Terminal::TypedAhead typed_ahead) {
    if (typed_ahead == standin::Terminal::TypedAhead::taken) {
      if (std::optional<Value> ahead = host_.loop.take_typed_ahead()) return ahead;
    }
    while (!queue_.empty() && queue_.front().kind == Kind::command) {
      const std::string procedure = queue_.front().value.text_or_empty();
      if (!host_.loop.may_start_inside(
              host_.environment.property(procedure, "frame2::action-eval"))) {
        host_.terminal.display(standin::cancelled_notice("The question or the browser", procedure));
        return std::nullopt;
      }
      queue_.pop_front();
      start(procedure);
    }
    if (queue_.empty()) return std::nullopt;
    const UserInput input = queue_.front();
    queue_.pop_front();
    switch (input.kind) {
      case Kind::yes: return Symbol{"yes"};
      case Kind::no: return Symbol{"no"};
      case Kind::choose: return List{Symbol{"choose"}, input.value};
      case Kind::close: return List{Symbol{"choose"}};
      case Kind::abort: throw standin::Aborted();
      case Kind::cancel: return std::nullopt;
      default: return input.value;
    }
  }

  standin::Path home_ = temporary_home();
  std::ostringstream out_;
  // Before the host, which may show a notice as it goes.
  std::vector<std::string> notices_;
  standin::ModuleFile module_file_{standin::Path(BUILD_DIR) / "CATALOG.so"};
  standin::Host host_{home_, out_, out_};
  standin::Addon addon_{host_, standin::apply_settings(host_, {}, {})};
  std::deque<UserInput> queue_;
  std::unique_ptr<StandinRecords> records_;
  std::string records_missing_;
};

}  // namespace

std::unique_ptr<HostUnderTest> make_host_under_test() { return std::make_unique<StandinHost>(); }

}  // namespace catalog::conformance
