#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <random>

#include "desk.h"
#include "standin/host/constant_block.h"
#include "standin/host/model_file.h"

namespace standin {
namespace {

namespace fs = std::filesystem;

const std::string example_model = read_file(EXAMPLES_DIR "/rig.lisp");
const std::string example_settings = read_file(EXAMPLES_DIR "/settings.lisp");

// Every node that can be reached from the root, by serial, since the id of a freed node is used
// again.
std::set<std::uint64_t> nodes_of(const Model& model) {
  std::set<std::uint64_t> nodes;
  for (std::vector<ContentsId> open{model.node(Model::root()).contents}; !open.empty();) {
    const Contents& contents = model.contents(open.back());
    open.pop_back();
    for (const NodeId id : contents.children) {
      if (nodes.insert(model.serial(id)).second && model.node(id).contents != no_contents)
        open.push_back(model.node(id).contents);
    }
  }
  return nodes;
}

// Once no checkpoint can bring anything back, the model holds only what its tree reaches.
void expect_holds_only_its_tree(const Model& model) {
  if (model.has_checkpoint()) return;
  std::set<ContentsId> contents{model.node(Model::root()).contents};
  std::size_t nodes = 1;
  for (std::vector<ContentsId> open(contents.begin(), contents.end()); !open.empty();) {
    const Contents& own = model.contents(open.back());
    open.pop_back();
    nodes += own.children.size();
    for (const NodeId id : own.children) {
      const ContentsId inner = model.node(id).contents;
      if (inner != no_contents && contents.insert(inner).second) open.push_back(inner);
    }
  }
  EXPECT_EQ(model.holdings().nodes, nodes);
  EXPECT_EQ(model.holdings().contents, contents.size());

  // The links that the depth check walks agree with the tree, so no freed contents linger there.
  std::map<ContentsId, std::map<ContentsId, std::uint32_t>> components;
  std::map<ContentsId, std::map<ContentsId, std::uint32_t>> holders;
  for (const ContentsId id : contents) {
    for (const NodeId child : model.contents(id).children) {
      if (const ContentsId inner = model.node(child).contents; inner != no_contents) {
        ++components[id][inner];
        ++holders[inner][id];
      }
    }
  }
  for (const ContentsId id : contents) {
    EXPECT_EQ(model.contents(id).components, components[id]) << "components of " << id;
    std::map<ContentsId, std::uint32_t> counted;
    for (const auto& [holder, held] : model.contents(id).holders) counted[holder] = held.count;
    EXPECT_EQ(counted, holders[id]) << "holders of " << id;
  }

  // The bounds that spare the range check its walk hold everything that lies in the model, and
  // that stays in range.
  Model::Reaches reaches;
  EXPECT_TRUE(Model::is_within_range(model.reach(model.node(Model::root()).contents, reaches)));
  if (model.bounds_are_stale()) return;
  for (const ContentsId id : contents) {
    const Contents& own = model.contents(id);
    EXPECT_GE(own.bound, reaches.at(id)) << "bound of " << id;
    for (const NodeId child : own.children) {
      const Node& node = model.node(child);
      if (node.contents != no_contents) {
        EXPECT_GE(model.contents(node.contents).holders.at(id).farthest, length(node.frame.origin))
            << "instance " << node.name << " in " << id;
      }
    }
  }
}

void expect_reads_back(const std::string& saved) {
  Model model;
  read_model(model, read_only_datum(saved, "saved").value(), "saved");
  EXPECT_EQ(print_model(model), saved);
}

// Gives the name of the call that failed, or ran out of memory; empty when the script has fewer
// than that.
std::string play_with_failure(const Path& script, int failing_call, bool out_of_memory) {
  Desk desk(example_model, example_settings);
  const std::set<std::uint64_t> own = nodes_of(desk.host().model);
  std::string failed;
  desk.host().faults.hook = [&](std::string_view operation) {
    if (--failing_call != 0) return;
    failed = operation;
    if (out_of_memory) throw std::bad_alloc();
    throw Error(failed);
  };

  std::ifstream lines(script);
  LiveInput input([&]() -> std::string {
    if (!failed.empty()) return desk.dialog_is_open() ? "cancel" : "";
    std::string line;
    return std::getline(lines, line) ? line + " " : "";
  });
  const std::string errors = desk.type(input);
  SCOPED_TRACE(script.filename().string() + ": " + failed + "\n" + desk.output());

  EXPECT_EQ(errors.empty(), failed.empty()) << errors;
  if (out_of_memory && !failed.empty()) {
    EXPECT_THAT(errors, HasSubstr("the memory ran out while"));
  }
  EXPECT_THAT(errors, Not(HasSubstr("no longer exists")));
  EXPECT_TRUE(std::ranges::includes(nodes_of(desk.host().model), own));
  expect_holds_only_its_tree(desk.host().model);
  expect_reads_back(desk.model());

  desk.host().faults.hook = nullptr;
  desk.run(load_pin + "(pick \"/rig/plate:h3.top\") ok");
  EXPECT_EQ(desk.host().model.global(desk.object("/pin")).point({1, 2, 4}), (Vec3{40, 20, 10}));
  return failed;
}

// Fails each call of each example in turn, and gives the calls that failed.
std::set<std::string> fail_every_call(bool out_of_memory) {
  std::set<std::string> failures;
  for (const auto& script : std::filesystem::directory_iterator(EXAMPLES_DIR "/scripts")) {
    for (int call = 1; !testing::Test::HasFailure(); ++call) {
      const std::string failed = play_with_failure(script.path(), call, out_of_memory);
      if (failed.empty()) break;
      failures.insert(failed);
    }
  }
  return failures;
}

const auto fails_everywhere =
    testing::IsSupersetOf({"integrate", "replace", "write file", "delete_3d",
                           "seat on hole pattern", "set reference system"});

TEST(Soundness, AFailingHostLosesNothing) { EXPECT_THAT(fail_every_call(false), fails_everywhere); }

TEST(Soundness, AHostOutOfMemoryLosesNothing) {
  EXPECT_THAT(fail_every_call(true), fails_everywhere);
}

// Outside a dialog as well: the input that ran out, or met a fault, is an error, and the session
// goes on.
TEST(Soundness, AFailureOutsideADialogEndsOnlyItsInput) {
  const std::pair<std::function<void()>, std::string> failures[] = {
      {[] { throw std::bad_alloc(); },
       "the memory ran out while running kx-catalog-modul::kx-catalog-laden-nach-neu 1, which is "
       "left undone; close other programs or allow the host more memory (ulimit -v)"},
      {[] { throw std::out_of_range("vector"); },
       "running kx-catalog-modul::kx-catalog-laden-nach-neu 1 stopped at a fault of the program: "
       "vector"}};
  for (const auto& [fail, error] : failures) {
    Desk desk;
    desk.host().faults.hook = [&](std::string_view operation) {
      if (operation == "load") fail();
    };
    EXPECT_EQ(desk.type("kx-catalog-modul::kx-catalog-laden-nach-neu 1"),
              "error: input:1: " + error + "\n");
    desk.host().faults.hook = nullptr;
    desk.run(load_pin + pick({"h1.top"}) + "ok");
    EXPECT_THAT(desk.paths(), ElementsAre("/pin"));
    desk.expect_at_rest();
  }
}

const std::string too_long = print("firma/" + std::string(300, 'x'));

// Types at random, mostly what the dialog at hand could take, and checks each run as it ends.
class Monkey {
 public:
  Monkey(unsigned seed, int inputs) : random_(seed), inputs_(inputs) {}

  void play() {
    LiveInput input([this] {
      if (!desk_.dialog_is_open()) check_and_begin();
      expect_unchanged_files_not_written();
      if (testing::Test::HasFailure()) return std::string();
      return inputs_-- > 0 ? note(next_input()) : desk_.dialog_is_open() ? "cancel" : "";
    });
    const std::string errors = desk_.type(input);
    // A name too long for the file system is refused as such, before the file system sees it.
    for (const char* symptom :
         {"no longer exists", "has no value", "std::", "no viewport", " ... is not a path inside",
          "File name too long", "not a positioning assembly"}) {
      const std::size_t at = errors.find(symptom);
      EXPECT_EQ(at, std::string::npos)
          << errors.substr(errors.rfind("error:", at), 200) << desk_.output();
    }
    expect_reads_back(desk_.model());
  }

 private:
  void check_and_begin() {
    const std::set<std::uint64_t> nodes = nodes_of(desk_.host().model);
    const std::string model = desk_.model();
    if (!may_delete_) {
      EXPECT_TRUE(std::ranges::includes(nodes, nodes_)) << run_;
    }
    if (!may_change_ && !model_.empty()) {
      EXPECT_EQ(model, model_) << run_;
    }
    // A load procedure called on its own shows its part until someone else closes the viewport.
    if (!shown_aside_) {
      EXPECT_TRUE(desk_.host().screen.is_at_rest() && desk_.addon().windows.is_at_rest()) << run_;
    }
    expect_holds_only_its_tree(desk_.host().model);
    expect_seated_by_situations_they_have();
    nodes_ = nodes;
    model_ = model;
    may_change_ = may_delete_ = false;
    run_.clear();
  }

  // A part records the situation that seats it, which its contents have, or none: a later
  // replacement or placing again seats it by what it records. The replacement's new part in a
  // positioning assembly that an abort left behind keeps the target's index, as the dialog gives
  // it.
  void expect_seated_by_situations_they_have() {
    Model& model = desk_.host().model;
    model.for_each_instance(Model::root(), [&](Object instance) {
      if (model.node(instance).name.starts_with("KX-")) return false;
      if (const std::optional<std::int64_t> index = model.node(instance).situation.integer()) {
        EXPECT_TRUE(*index >= 1 && *index <= std::ssize(model.contents(instance).situations))
            << model.path(instance) << " records situation " << *index << "\n"
            << run_;
      }
      return true;
    });
  }

  // A write that changes nothing writes nothing: a file of the home that holds what it held before
  // the last input is the same file, not one renamed into its place, which would take another
  // owner, and fail where the file may only be read. Looked at after each input, since the loads of
  // one dialog may change a record and change it back.
  void expect_unchanged_files_not_written() {
    std::map<Path, std::pair<ino_t, std::string>> files;
    std::error_code error;
    for (fs::recursive_directory_iterator at(desk_.files() / "home", error), end;
         !error && at != end; at.increment(error)) {
      struct stat status {};
      if (!at->is_regular_file() || stat(at->path().c_str(), &status) != 0) continue;
      // Every write renames a new file into place, so a file of the same inode is not written, and
      // only one of another inode is read.
      const auto before = files_.find(at->path());
      if (before != files_.end() && before->second.first == status.st_ino) {
        files.insert(*before);
        continue;
      }
      std::string text = read_file(at->path());
      if (before != files_.end()) {
        EXPECT_NE(text, before->second.second) << at->path() << " is written anew unchanged\n"
                                               << run_;
      }
      files[at->path()] = {status.st_ino, std::move(text)};
    }
    files_ = std::move(files);
  }

  std::string note(std::string input) {
    const std::string& dialog = desk_.host().loop.current().dialog;
    // A replacement cancels without a checkpoint, so a leftover that it renamed stays renamed.
    // An overflow ends a dialog as an abort does.
    const bool replacing = dialog.ends_with("ersetzen-ex");
    may_change_ |= input == "ok" || input == "abort" || input == ":next" ||
                   input.find("1e308") != std::string::npos ||
                   model_.find("e+30") != std::string::npos ||
                   (replacing && model_.find("KX-") != std::string::npos);
    // The module's own procedures, typed by name, may do anything that a dialog does.
    const bool procedure = input.starts_with("kx-catalog-modul::") || input.starts_with("pers::");
    may_change_ |= procedure;
    shown_aside_ |= procedure && input.find("-laden-nach-") != std::string::npos;
    may_delete_ |= replacing && input == "ok";
    run_ += input + "\n";
    return input;
  }

  std::size_t below(std::size_t count) { return random_() % count; }
  std::string any(const Texts& texts) { return texts[below(texts.size())]; }

  std::string any_keyword() {
    const std::string dialog = desk_.host().loop.panel_dialog();
    if (dialog.empty()) return ":on";
    const auto& variables = desk_.host().framework.registration(dialog).ui.variables_ui;
    return ":" + variables[below(variables.size())].keyword;
  }

  std::string any_path() {
    Model& model = desk_.host().model;
    Object at = Model::root();
    while (model.node(at).contents != no_contents && !model.contents(at).children.empty() &&
           below(at == Model::root() ? 20 : 4) != 0) {
      const std::vector<Object> children = model.children(at);
      at = children[below(children.size())];
    }
    if (below(3) == 0)
      at = model.find(any({"/rig/plate:h1", "/rig/plate:h3", "/rig/wall:b1", "/rig/wall:front"}))
               .value_or(at);
    return print(model.path(at) + (model.node(at).kind == NodeKind::hole
                                       ? any({".top", ".top", ".bottom", ".wall", ".cone"})
                                       : ""));
  }

  std::string any_answer(const std::string& prompt) {
    const auto wants = [&](const char* text) { return prompt.find(text) != std::string::npos; };
    if (wants("(pick"))
      return "(pick " + any_path() +
             any({"", "", "", " " + any_path(), " :more t", " :at (1 2 3)"}) + ")";
    if (wants("(move"))
      return any(
          {"(move :by (1 2 3) :turn 33 :about (1 1 0))", "(move)", "(move :by (1e308 0 0))"});
    if (wants("(direction")) return any({"(direction (1 2 0))", "(direction (1e300 1e300 0))"});
    if (wants("(axis"))
      return any({"(axis (0 0 0) (1 0 1))", "(axis)", "(axis (1e300 0 0) (0 0 1))"});
    if (wants(":on")) return any({":on", ":on", ":off"});
    if (wants("(x y z)"))
      return any({"(1 2 3)", "(40 0 -7)", "(1 2 3)", "(40 0 -7)", "(1e16 0 0)", "(1e300 1e300 0)"});
    if (wants("string"))
      return any({"\"firma\"", "(choose \"firma\")", "\"w1\"", "\"firma/sketch\"", "\"../x\"",
                  "(choose)", too_long});
    if (wants("number") || wants("length"))
      return any({"1", "3", "0", "-2.5", ":on", ":off", "1", "3", "1e300"});
    return any_keyword();
  }

  std::string any_procedure() {
    const Environment& lisp = desk_.host().environment;
    Texts names = lisp.procedures("kx-catalog-modul");
    const Texts framework = lisp.procedures("pers");
    names.insert(names.end(), framework.begin(), framework.end());
    return any(names) + any({"", "", " 1", " t", " nil", " 1 2 3", " \"firma/bolt\"", " :on",
                             " 1 1 1 1 1 1 1 1", " nil 4294967298", " 1e300 -9223372036854775807"});
  }

  std::string next_input() {
    static const Texts commands{"LoadStandardPart",
                                "LoadStandardPart",
                                "LoadLastStandardPart",
                                "LoadLastPara",
                                "CopyStandardPart",
                                "CopyStandardPart",
                                "LoadLinearLastGroup",
                                "CopyLinearStandardPart",
                                "LoadRadialLastStandardPart",
                                "CopyRadialStandardPart",
                                "kx-catalog-laden-dialog",
                                "ReplaceStandardPart",
                                "ReplaceSharedStandardPart",
                                "StoreStandardPart",
                                "StoreDynStandardPart",
                                "StoreWpExtrusion",
                                "SetRefsystStandardPart",
                                "WpFromRefsystStandardPart",
                                "kx-pnull-dialog",
                                "DefaultsStandardPart",
                                "AddFavoriteStandardPart",
                                "RemoveFavoriteStandardPart",
                                "kx_catalog_adm",
                                "kx-catalog-verwaltung-dialog"};
    const Action& action = desk_.host().loop.current();
    const std::size_t dice = below(100);
    if (!desk_.dialog_is_open() || dice < 1) return below(8) == 0 ? any_procedure() : any(commands);
    if (dice < 7) return any({"ok", "ok", "ok", "ok", "cancel", "cancel", "abort"});
    if (dice < 10)
      return any(
          {"yes", "(pick)", "(panel)", "help", "(choose)", "7", ":translate", "(1 2 3)", "nil"});
    if (dice < 11) return any_procedure();
    if (action.waiting == Action::Waiting::no) {
      if (action.dialog.ends_with("favorite")) return "yes";
      return "(choose " +
             any({"\"firma/pin\"", "\"firma/plain\"", "\"firma/kit\"", "\"firma/rig\"",
                  "\"firma/sketch\" 5", "\"normteile/bearings/flange-204\"",
                  "\"normteile/screws/din933\" 2", too_long}) +
             ")";
    }
    return dice < 22 ? any_keyword() : any_answer(action.prompt);
  }

  static std::string model_with_sharing() {
    return example_model.substr(0, example_model.rfind(')')) +
           R"((assembly "kit" :contents "kit" (part "own" :situation 2 (situation) (situation :v (0 0 1))) (workplane "w"))
      (assembly "twin" :contents "kit" :origin (0 9 0)) (assembly "bought" :read-only t (part "plate" :contents "plate")) (workplane-set "set")))";
  }

  Desk desk_{model_with_sharing(), example_settings};
  std::mt19937 random_;
  int inputs_;
  std::string run_;
  std::string model_;
  std::set<std::uint64_t> nodes_;
  // Each file of the home by its inode and text, as the last input left it.
  std::map<Path, std::pair<ino_t, std::string>> files_;
  bool may_change_ = false;
  bool may_delete_ = false;
  bool shown_aside_ = false;
};

// CATALOG_RANDOM_SEEDS=2000 makes it a million inputs.
TEST(Soundness, RandomInputBreaksNothing) {
  const char* wanted = std::getenv("CATALOG_RANDOM_SEEDS");
  const auto seeds = static_cast<unsigned>(wanted ? std::stoul(wanted) : 60);
  for (unsigned seed = 1; seed <= seeds && !HasFailure(); ++seed) {
    SCOPED_TRACE("seed " + std::to_string(seed));
    Monkey(seed, 500).play();
  }
}

// Truncations and single altered bytes, spread over the text.
Texts damaged_versions(const std::string& text) {
  constexpr std::string_view intruders{"()\":#-9x \0\xff", 11};
  Texts versions;
  for (std::size_t at = 0; at < text.size(); at += 1 + text.size() / 40) {
    versions.push_back(text.substr(0, at));
    versions.push_back(text);
    versions.back()[at] = intruders[versions.size() / 2 % intruders.size()];
  }
  return versions;
}

TEST(Soundness, ADamagedFileIsValidOrReportedAndNeverOverwritten) {
  Desk desk(example_model, example_settings);
  desk.run(
      "LoadStandardPart (choose \"normteile/screws/din933\" 1) AddFavoriteStandardPart yes ok "
      "DefaultsStandardPart ok");
  const Scratch& files = desk.files();
  const Options options{.module = BUILD_DIR "/CATALOG.so",
                        .home = files / "home",
                        .model = files / "model.lisp",
                        .save = files / "saved.lisp",
                        .settings = files / "settings.lisp"};
  const std::string script = "LoadLastStandardPart\nok\n" + load_pin +
                             "AddFavoriteStandardPart\nyes\nok\nDefaultsStandardPart\nok\n";

  std::map<std::string, std::string> good;
  for (const char* name :
       {"model.lisp", "settings.lisp", "home/store.lisp", "home/favorites.lisp",
        "home/catalog/firma/pin.entry", "home/catalog/normteile/screws/din933.entry"}) {
    good[name] = read_file(files / name);
  }
  for (const auto& [name, text] : good) {
    for (const std::string& damaged : damaged_versions(text)) {
      SCOPED_TRACE(name + ": " + damaged);
      for (const auto& [other, intact] : good) files.write(other, other == name ? damaged : intact);
      files.write("saved.lisp", "(model)\n");
      std::istringstream input(script);
      std::ostringstream out;
      std::ostringstream errors;
      const int status = run_program(options, input, Console::User::script, out, errors);

      EXPECT_EQ(status != 0, errors.str().starts_with("error: "));
      if (errors.str().find(name + ":") != std::string::npos) {
        EXPECT_EQ(read_file(files / name), damaged);
        // The home's files are the program's own, and what they hold is not given again at once.
        std::istringstream lines(errors.str());
        for (std::string line; std::getline(lines, line);) {
          if (name.starts_with("home/") && line.find(name + ":") != std::string::npos) {
            EXPECT_THAT(line, HasSubstr("until the file is mended or removed"));
          }
        }
      } else {
        EXPECT_NO_THROW(read_only_datum(damaged, name)) << errors.str();
      }
      EXPECT_EQ(read_file(files / "saved.lisp") == "(model)\n", status == 2);
      expect_reads_back(read_file(files / "saved.lisp"));
    }
  }
}

struct Outcome {
  bool ended = false;  // by itself, and not stopped
  int status = -1;
  std::string errors;
};

// In a child process, which is stopped after some seconds or once it takes 2 GiB more than it had:
// a program that waits for ever or reads without end cannot hold up the tests.
Outcome run_apart(const Options& options, const Path& errors_file) {
  constexpr int out_of_bounds = 125;
  std::filesystem::remove(errors_file);
  const pid_t child = fork();
  if (child == 0) {
    alarm(5);
    std::ifstream statm("/proc/self/statm");
    rlim_t pages = 0;
    if (statm >> pages) {
      const rlim_t bytes = pages * static_cast<rlim_t>(sysconf(_SC_PAGESIZE)) + (rlim_t{2} << 30);
      const rlimit limit{bytes, bytes};
      setrlimit(RLIMIT_AS, &limit);
    }
    // Nothing may return into the test, not even the memory running out.
    int status = out_of_bounds;
    try {
      std::istringstream input;
      std::ostringstream out;
      std::ofstream errors(errors_file);
      status = run_program(options, input, Console::User::script, out, errors);
    } catch (...) {
    }
    _exit(status);
  }
  int status = 0;
  if (child < 0 || waitpid(child, &status, 0) != child) return {};
  if (!WIFEXITED(status) || WEXITSTATUS(status) == out_of_bounds) return {};
  return {true, WEXITSTATUS(status), read_file(errors_file)};
}

// Where the program's files belong: a pipe, a device, a directory or a link that leads nowhere.
TEST(Soundness, AFileThatIsNoFileIsReportedAndLeftAlone) {
  Desk desk(example_model, example_settings);
  desk.run(
      "LoadStandardPart (choose \"normteile/screws/din933\" 1) AddFavoriteStandardPart yes ok "
      "DefaultsStandardPart ok");
  const Scratch& files = desk.files();
  files.write("script.lisp", "LoadLastStandardPart\nok\n" + load_pin +
                                 "AddFavoriteStandardPart\nyes\nok\nRemoveFavoriteStandardPart\n"
                                 ":favorite \"firma/pin\"\nok\nDefaultsStandardPart\nok\n");
  const Options options{.module = BUILD_DIR "/CATALOG.so",
                        .home = files / "home",
                        .model = files / "model.lisp",
                        .save = files / "saved.lisp",
                        .settings = files / "settings.lisp",
                        .script = files / "script.lisp"};
  const Texts places{"script.lisp",
                     "model.lisp",
                     "settings.lisp",
                     "saved.lisp",
                     "home/store.lisp",
                     "home/favorites.lisp",
                     "home/catalog/firma/pin.entry"};
  std::map<std::string, std::string> good;
  for (const std::string& name : places) {
    if (name != "saved.lisp") good[name] = read_file(files / name);
  }
  const auto put_back = [&] {
    for (const auto& [name, text] : good) {
      fs::remove_all(files / name);
      files.write(name, text);
    }
    fs::remove_all(files / "saved.lisp");
  };
  put_back();
  const Outcome intact = run_apart(options, files / "errors");
  EXPECT_EQ(intact.status, 0) << intact.errors;

  const std::pair<const char*, std::function<void(const Path&)>> intruders[] = {
      {"pipe", [](const Path& at) { mkfifo(at.c_str(), 0600); }},
      {"device", [](const Path& at) { fs::create_symlink("/dev/zero", at); }},
      {"directory", [](const Path& at) { fs::create_directory(at); }},
      {"dangling", [](const Path& at) { fs::create_symlink("nowhere", at); }},
  };
  const std::set<std::string> needed_to_start{"script.lisp", "model.lisp", "settings.lisp",
                                              "saved.lisp"};
  for (const std::string& name : places) {
    for (const auto& [kind, put] : intruders) {
      SCOPED_TRACE(name + " is a " + kind);
      put_back();
      const Path place = files / name;
      const Path nowhere = place.parent_path() / "nowhere";
      fs::remove_all(place);
      put(place);
      const fs::file_type type = fs::symlink_status(place).type();

      const Outcome outcome = run_apart(options, files / "errors");
      if (!outcome.ended) {
        ADD_FAILURE() << "it waits or reads without end";
        continue;
      }
      // The one file that the program makes: where the link leads.
      const bool made = name == "saved.lisp" && std::string_view(kind) == "dangling";
      const int status = made ? 0 : needed_to_start.contains(name) ? 2 : 1;
      EXPECT_EQ(outcome.status, status) << outcome.errors;
      if (!made) {
        const std::string named = name.ends_with(".entry") ? "firma/pin" : place.string();
        EXPECT_THAT(outcome.errors, HasSubstr(named)) << outcome.errors;
      }
      EXPECT_EQ(fs::symlink_status(place).type(), type);
      EXPECT_EQ(is_present(nowhere), made);
      if (outcome.status != 2 && name != "saved.lisp")
        expect_reads_back(read_file(files / "saved.lisp"));
      if (made && is_present(nowhere)) expect_reads_back(read_file(nowhere));
    }
  }

  // A sample group that is no folder is not copied through, and the session goes on.
  const Path group = files / "home/catalog/jis_parts";
  for (const auto& [kind, put] : intruders) {
    if (std::string_view(kind) == "directory") continue;
    SCOPED_TRACE("the sample group jis_parts is a " + std::string(kind));
    put_back();
    fs::remove_all(group);
    put(group);
    const fs::file_type type = fs::symlink_status(group).type();
    const Outcome outcome = run_apart(options, files / "errors");
    ASSERT_TRUE(outcome.ended) << "it waits or reads without end";
    EXPECT_NE(outcome.status, 2) << outcome.errors;
    EXPECT_EQ(fs::symlink_status(group).type(), type);
    EXPECT_FALSE(is_present(group.parent_path() / "nowhere"));
    expect_reads_back(read_file(files / "saved.lisp"));
  }
  fs::remove_all(group);
}

TEST(Soundness, ADamagedConstantBlockIsRefused) {
  Desk desk;
  const auto block = desk.workstation().module_file.constant_data();
  EXPECT_THAT(unpack_constants(block), HasSubstr("\"#.PI\""));
  for (std::size_t at = 0; at < block.size(); ++at) {
    std::vector<std::uint8_t> altered(block.begin(), block.end());
    altered[at] ^= 0x10U;
    for (const auto damaged : {block.first(at), std::span<const std::uint8_t>(altered)}) {
      EXPECT_THAT([&] { desk.host().environment.set_VV_data(damaged); },
                  testing::ThrowsMessage<Error>(HasSubstr("constant data is damaged")));
    }
  }
}

}  // namespace
}  // namespace standin
