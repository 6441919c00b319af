/*
 * Sets up the bench that tests work at: a scratch directory, a host with the add-on activated in
 * it, and a console that feeds it typed input. What the input prints and the errors it causes land
 * in two string streams, and the model is read back as text, paths or poses in the plate's
 * coordinates. Helpers beside it turn plate coordinates into global input, hold a file lock and
 * run the program as another user.
 */
#include "desk.h"

#include <fcntl.h>
#include <grp.h>
#include <unistd.h>

#include <cstdlib>
#include <numbers>
#include <ostream>
#include <utility>

#include "standin/addon/seats.h"
#include "standin/host/model_file.h"

namespace standin {
namespace {

// Worked out by hand from the model below.
const Frame plate{{92, 3.2, 9.6}, {-1, 0, 0}, {0, -0.8, 0.6}};

std::string rounded(double number) { return print_number(std::round(number * 1e4) / 1e4); }

}  // namespace

Held::Held(const Path& lock, bool may_be_held)
    : descriptor_(open(lock.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0666)) {
  // Zero start and length make the lock cover the file to its end, however long it grows. F_SETLK
  // gives up at once where the lock is held. The lock belongs to the process, so only another
  // process is kept out by it.
  struct flock whole {};
  whole.l_type = F_WRLCK;
  whole.l_whence = SEEK_SET;
  taken_ = fcntl(descriptor_, F_SETLK, &whole) == 0;
  EXPECT_TRUE(taken_ || may_be_held) << lock;
}

Held::~Held() { close(descriptor_); }

// The extra forms go in at the top level, beside "rig". The plate's origin (1 2 3) in "sub" is
// (3.2 8 9.6) in "rig", and the quarter turn of "rig" takes that to the global (92 3.2 9.6). The
// constant plate states this result, so the two must change together.
std::string rig_model_with(const std::string& more_forms) {
  return R"((model :current-part "/rig/sub/plate" :current-workplane "/sketch"
  (assembly "rig" :origin (100 0 0) :u (0 1 0) :v (-1 0 0)
    (assembly "sub" :origin (5 6 7) :u (0.6 0 0.8)
      (part "plate" :contents "plate" :origin (1 2 3) :u (0 1 0) :v (0 0 1)
        (face "top" :origin (0 0 10))
        (face "under" :v (0 -1 0))
        (face "side" :v (0 0 1))
        (hole "h1" :origin (20 20 10) :diameter 6.6 :depth 10 :pattern "P1")
        (hole "h2" :origin (80 20 10) :diameter 6.6 :depth 10 :pattern "P1")
        (hole "h3" :origin (50 40 10) :diameter 6.6 :depth 10)
        (hole "c1" :origin (20 70 10) :diameter 6.6 :depth 10 :countersink 12)
        (hole "c2" :origin (80 70 10) :diameter 6.6 :depth 10 :countersink 12))))
  (assembly "bought" :read-only t (part "motor"))
  (workplane "sketch" :origin (0 0 30) (profile (0 0) (10 0) (0 5)))
  )" + more_forms +
         ")";
}

const std::string rig_model = rig_model_with("");

// The trailing space lets the pieces be strung together in one input. The plate's (1 2 0) becomes
// the global (91 1.6 10.8).
std::string point(double x, double y, double z) {
  return print_vector(plate.point({x, y, z})) + " ";
}

std::string direction(double x, double y, double z) {
  return print_vector(plate.direction({x, y, z})) + " ";
}

std::string pick(const Texts& features) {
  std::string form = "(pick";
  for (const std::string& feature : features) form += " \"/rig/sub/plate:" + feature + "\"";
  return form + ") ";
}

Path scratch_parent() {
  const Path memory = "/dev/shm";
  return is_folder(memory) && access(memory.c_str(), W_OK) == 0
             ? memory
             : std::filesystem::temp_directory_path();
}

Scratch::Scratch(const Path& parent) {
  // With a space, as a clone's folder may have, so that every command line that names a path
  // in it, or the copy of the program there, shows whether it quotes the path.
  std::string name = (parent / "catalog test-XXXXXX").string();
  // Replaces the six X in place and makes the folder with mode 700, so a test run as root has to
  // open it before nobody can reach a copy inside.
  if (!mkdtemp(name.data())) throw Error("no temporary directory");
  path_ = name;
}

// Desk declares its scratch directory first, so it is destroyed last, after the host that works in
// it.
Scratch::~Scratch() { std::filesystem::remove_all(path_); }

Path Scratch::write(const std::string& name, const std::string& text) const {
  std::filesystem::create_directories((path_ / name).parent_path());
  static_cast<void>(write_file(path_ / name, text, {}));
  return path_ / name;
}

AsAUser::AsAUser(const Scratch& files) : program_(BUILD_DIR "/catalog-host") {
  if (geteuid() != 0) return;
  const Path copy = files / "program";
  std::filesystem::create_directories(copy);
  for (const char* name : {"catalog-host", "CATALOG.so"})
    std::filesystem::copy_file(Path(BUILD_DIR) / name, copy / name);
  program_ = copy / "catalog-host";
}

void AsAUser::become(const std::vector<gid_t>& groups) const {
  if (geteuid() != 0) return;
  // The user changes last, since after that the process may no longer set its groups. _exit ends a
  // forked child without running the exit handlers it shares with its parent.
  if (setgroups(groups.size(), groups.data()) != 0 || setgid(nobody) != 0 || setuid(nobody) != 0)
    _exit(unprepared);
  if (access(program_.c_str(), X_OK) != 0) _exit(out_of_reach);
}

// Takes the child's exit code, not the raw status that wait gives.
std::string AsAUser::reason_to_skip(int status, const Scratch& files) {
  if (status == unprepared) return "the program cannot run as another user";
  if (status == out_of_reach)
    return "nobody cannot reach " + (files / "").string() +
           ", where the test puts the program for nobody to run";
  return {};
}

Desk::Desk(const std::string& model, const std::string& settings) {
  scratch_.write("settings.lisp", settings);
  // The entries below are written after this, so the first activation runs without them and a
  // restart finds them.
  start(model);
  scratch_.write("home/catalog/firma/pin.entry", R"((part "pin" (reference :origin (0 0 1))
    (situation :origin (1 2 4)) (situation :origin (0 0 -20) :v (0 -1 0))))");
  scratch_.write("home/catalog/firma/stud.entry", R"((part "stud" (reference :origin (0 3 0))
    (situation :origin (0 0 7) :v (0 0 1)) (situation :origin (9 0 0) :u (0 0 1))))");
  scratch_.write("home/catalog/firma/plain.entry",
                 R"((part "plain" (reference :origin (3 0 0) :v (0 0 1))))");
}

void Desk::start(const std::string& model) {
  // The console refers to the workstation, so it has to go before the workstation is replaced.
  console_.reset();
  const Options options{.module = BUILD_DIR "/CATALOG.so",
                        .home = scratch_ / "home",
                        .model = scratch_.write("model.lisp", model),
                        .settings = scratch_ / "settings.lisp"};
  workstation_ = std::make_unique<Workstation>(options, out_, errors_);
  workstation_->activate();
  console_ = std::make_unique<Console>(*workstation_, Console::User::script);
}

// The model's text is taken from the old host before start replaces it.
void Desk::restart() { start(model()); }

std::string Desk::type(std::istream& input) {
  // Output holds the last input's text only. Errors are cleared after reading, so the first call
  // also returns what the start-up left there.
  out_.str("");
  Reader reader(input, "input");
  console_->run(reader);
  std::string errors = errors_.str();
  errors_.str("");
  return errors;
}

std::string Desk::type(const std::string& input) {
  std::istringstream text(input);
  return type(text);
}

std::string Desk::run(const std::string& input) {
  EXPECT_EQ(type(input), "") << input;
  return output();
}

void Desk::fail(const std::string& operation, int times, int spared) {
  host().faults.hook = [=](std::string_view name) mutable {
    // The second counter moves only once the first is used up: with times 1 and spared 2, calls
    // one and two pass, the third throws and the fourth passes.
    if (name == operation && spared-- <= 0 && times-- > 0) throw Error(operation + " failed");
  };
}

std::string Desk::model() { return print_model(host().model); }

Object Desk::object(const std::string& path) {
  const std::optional<Object> found = host().model.find(path);
  if (!found) throw Error("no " + path + " in\n" + model());
  return *found;
}

std::string Desk::pose(const Frame& global) {
  const Frame local = plate.inverse() * global;
  const std::string origin =
      rounded(local.origin.x) + " " + rounded(local.origin.y) + " " + rounded(local.origin.z);
  // The z of w is the cosine of the tilt: near 1 is up, near -1 is down, and anything between is
  // tilted.
  if (std::abs(local.w().z) < 1 - 1e-9) return origin + " tilted";
  // Whole degrees from 0 to 359: -90 becomes 270, and -0.3 rounds to 0 and is not printed.
  const long turn =
      (std::lround(std::atan2(local.u.y, local.u.x) * 180 / std::numbers::pi) + 360) % 360;
  return origin + (local.w().z > 0 ? " up" : " down") +
         (turn == 0 ? "" : " turned " + std::to_string(turn));
}

std::vector<Object> Desk::instances(const std::string& entry) {
  std::vector<Object> found;
  host().model.for_each_instance(Model::root(), [&](Object instance) {
    if (host().model.node(instance).attributes.at(0) == Value(entry)) found.push_back(instance);
    return true;
  });
  return found;
}

Texts Desk::paths(const std::string& entry) {
  Texts texts;
  for (const Object instance : instances(entry)) texts.push_back(host().model.path(instance));
  return texts;
}

// Follows the order of paths, so equal positions in the two lists mean the same instance.
Texts Desk::seats(int index, const std::string& entry) {
  const Model& model = host().model;
  Texts texts;
  for (const Object instance : instances(entry))
    texts.push_back(pose(global_seat(model, instance, situation_at(model, instance, index))));
  return texts;
}

void Desk::expect_at_rest() {
  EXPECT_FALSE(dialog_is_open());
  EXPECT_THAT(model(), Not(HasSubstr("KX-")));
  // Holds only while the current part and workplane are those of rig_model.
  EXPECT_THAT(model(),
              HasSubstr(R"((model :current-part "/rig/sub/plate" :current-workplane "/sketch")"));
  EXPECT_TRUE(host().screen.is_at_rest());
  EXPECT_TRUE(addon().windows.is_at_rest());
  EXPECT_FALSE(addon().browser.is_open());
}

int LiveInput::underflow() {
  line_ = next_line_();
  // An empty text ends the input, so a blank line has to be given as a space.
  if (line_.empty()) return std::char_traits<char>::eof();
  line_ += '\n';
  // Set after the newline is added, as appending may move the text. The character returned stays
  // unread in the buffer.
  setg(line_.data(), line_.data(), line_.data() + line_.size());
  return std::char_traits<char>::to_int_type(line_.front());
}

}  // namespace standin

namespace catalog {

void PrintTo(const Value& value, std::ostream* out) {
  if (const std::optional<Object> object = value.object()) {
    *out << "#<object " << object->id << '>';
  } else if (value.items().empty()) {
    *out << standin::print(value);
  } else {
    // The first item is preceded by the bracket and later ones by a space, as in (1 2).
    char before = '(';
    for (const Value& item : value.items()) {
      *out << std::exchange(before, ' ');
      PrintTo(item, out);
    }
    *out << ')';
  }
}

void PrintTo(const Vec3& vector, std::ostream* out) { *out << standin::print_vector(vector); }

}  // namespace catalog
