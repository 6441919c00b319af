#include <fcntl.h>
#include <grp.h>
#include <linux/filter.h>
#include <linux/seccomp.h>
#include <poll.h>
#include <spawn.h>
#include <sys/mount.h>
#include <sys/prctl.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstddef>

#include <algorithm>
#include <array>
#include <chrono>
#include <csignal>
#include <cstdlib>
#include <fstream>
#include <functional>
#include <optional>
#include <span>
#include <thread>
#include <tuple>

#include "desk.h"

namespace standin {
namespace {

namespace fs = std::filesystem;

// What a host's machine is like.
struct Machine {
  // Hosts in containers of their own have the same process ids.
  bool own_process_ids = false;
  // A network file system may not refuse an existing name in the rename itself.
  bool rename_replaces = false;
  // The host runs as another user.
  const AsAUser* user = nullptr;
};

// Lets the process's system calls through the filter, which fails some as a file system may.
void filter_calls(std::span<sock_filter> filter) {
  const sock_fprog program{static_cast<unsigned short>(filter.size()), filter.data()};
  if (prctl(PR_SET_NO_NEW_PRIVS, 1, 0, 0, 0) != 0 ||
      prctl(PR_SET_SECCOMP, SECCOMP_MODE_FILTER, &program) != 0) {
    _exit(126);
  }
}

// Lets a rename that must not replace fail as such a file system makes it fail.
void refuse_no_replace_renames() {
  sock_filter filter[] = {
      BPF_STMT(BPF_LD | BPF_W | BPF_ABS, offsetof(seccomp_data, nr)),
      BPF_JUMP(BPF_JMP | BPF_JEQ | BPF_K, __NR_renameat2, 0, 3),
      BPF_STMT(BPF_LD | BPF_W | BPF_ABS, offsetof(seccomp_data, args[4])),
      BPF_JUMP(BPF_JMP | BPF_JSET | BPF_K, RENAME_NOREPLACE, 0, 1),
      BPF_STMT(BPF_RET | BPF_K, SECCOMP_RET_ERRNO | EINVAL),
      BPF_STMT(BPF_RET | BPF_K, SECCOMP_RET_ALLOW),
  };
  filter_calls(filter);
}

// The real program in a process of its own, whose input the test gives when it likes.
class Running {
 public:
  Running(const Texts& arguments, const Path& errors, Machine machine = {}) {
    int input[2];
    int output[2];
    if (pipe2(input, O_CLOEXEC) != 0 || pipe2(output, O_CLOEXEC) != 0) throw Error("no pipe");
    Texts words;
    if (machine.own_process_ids) words = {"/usr/bin/unshare", "--pid", "--fork"};
    words.push_back(machine.user ? machine.user->program().string() : BUILD_DIR "/catalog-host");
    words.insert(words.end(), arguments.begin(), arguments.end());
    process_ = fork();
    if (process_ == 0) {
      const int error_file = open(errors.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
      dup2(input[0], 0);
      dup2(output[1], 1);
      dup2(error_file, 2);
      if (machine.rename_replaces) refuse_no_replace_renames();
      if (machine.user) machine.user->become();
      std::vector<char*> argv;
      for (std::string& word : words) argv.push_back(word.data());
      argv.push_back(nullptr);
      execv(argv.front(), argv.data());
      _exit(127);
    }
    close(input[0]);
    close(output[1]);
    input_ = input[1];
    output_ = output[0];
  }
  Running(const Running&) = delete;
  Running& operator=(const Running&) = delete;
  ~Running() {
    if (input_ >= 0) finish();
  }

  void give(const std::string& text) const {
    EXPECT_EQ(write(input_, text.data(), text.size()), static_cast<ssize_t>(text.size()));
  }

  // Waits until the output holds the text after what was awaited before, for some seconds at most.
  bool await(const std::string& text) {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    for (;;) {
      const std::size_t found = output_text_.find(text, awaited_);
      if (found != std::string::npos) {
        awaited_ = found + text.size();
        return true;
      }
      if (std::chrono::steady_clock::now() > deadline) return false;
      read_some(100);
    }
  }

  // Ends the input and gives the exit status once the program has ended.
  int finish() {
    close(input_);
    input_ = -1;
    while (read_some(10000)) {
    }
    close(output_);
    int status = 0;
    if (waitpid(process_, &status, 0) != process_ || !WIFEXITED(status)) return -1;
    return WEXITSTATUS(status);
  }

  const std::string& output() const { return output_text_; }

  // Whether the program has the file open now, as one that waits for a file's lock has its lock
  // file.
  bool has_open(const Path& file) const {
    std::error_code error;
    const Path wanted = fs::weakly_canonical(file, error);
    for (const auto& descriptor :
         fs::directory_iterator("/proc/" + std::to_string(process_) + "/fd", error)) {
      if (fs::read_symlink(descriptor.path(), error) == wanted) return true;
    }
    return false;
  }

 private:
  bool read_some(int milliseconds) {
    pollfd ready{output_, POLLIN, 0};
    if (poll(&ready, 1, milliseconds) <= 0) return false;
    char buffer[4096];
    const ssize_t count = read(output_, buffer, sizeof buffer);
    if (count <= 0) return false;
    output_text_.append(buffer, static_cast<std::size_t>(count));
    return true;
  }

  pid_t process_ = -1;
  int input_ = -1;
  int output_ = -1;
  std::string output_text_;
  std::size_t awaited_ = 0;
};

struct Script {
  std::string model;
  // All but the last line; the output shows `ready` once the host waits for that.
  std::string start;
  std::string ready;
  std::string last;
};

struct Outcome {
  int status;
  std::string output;
  std::string errors;
};

// Several hosts on one home, each with its script, whose last lines are given to all at once.
std::vector<Outcome> race(const Scratch& files, const std::vector<Script>& scripts,
                          Machine machine = {}) {
  std::vector<std::unique_ptr<Running>> hosts;
  for (std::size_t index = 0; index < scripts.size(); ++index) {
    const std::string name = "host" + std::to_string(index);
    const Path model = files.write(name + ".lisp", scripts[index].model);
    hosts.push_back(std::make_unique<Running>(
        Texts{"--home", (files / "home").string(), "--model", model.string()},
        files / (name + ".errors"), machine));
    hosts.back()->give(scripts[index].start);
  }
  for (std::size_t index = 0; index < scripts.size(); ++index)
    EXPECT_TRUE(hosts[index]->await(scripts[index].ready)) << hosts[index]->output();
  for (std::size_t index = 0; index < scripts.size(); ++index)
    hosts[index]->give(scripts[index].last);

  std::vector<Outcome> outcomes;
  for (std::size_t index = 0; index < scripts.size(); ++index) {
    const int status = hosts[index]->finish();
    outcomes.push_back({status, hosts[index]->output(),
                        read_file(files / ("host" + std::to_string(index) + ".errors"))});
  }
  return outcomes;
}

// The plate and the workplane differ from host to host, so that an entry tells who stored it.
std::string model_of(int host) {
  const std::string mark = std::to_string(host + 1);
  return "(model (part \"plate\" (face \"top\" :origin (0 0 10)) (hole \"h" + mark +
         "\" :origin (20 20 10) :diameter 6.6 :depth 10)) (workplane \"sketch\" (profile (0 0) (" +
         mark + " 0) (0 5))))";
}

// The program made a home at the start.
void make_home(const Scratch& files) {
  Running first({"--home", (files / "home").string()}, files / "errors");
  EXPECT_EQ(first.finish(), 0) << read_file(files / "errors");
}

// Enough rounds to have caught each of the faults many times over, since each went wrong in most
// rounds; a round takes some tens of milliseconds. CATALOG_RACE_ROUNDS=1000 tries harder.
const int rounds = [] {
  const char* wanted = std::getenv("CATALOG_RACE_ROUNDS");
  return wanted ? std::stoi(wanted) : 40;
}();
const std::string panel_shown = "+- [ok]  cancel  help\n";

// Runs the rounds, each of which gives what went wrong in it, and reports how many went wrong.
void expect_every_round_right(const std::function<std::string(int round)>& play) {
  int wrong = 0;
  std::string first;
  for (int round = 0; round < rounds; ++round) {
    const std::string problem = play(round);
    if (!problem.empty() && wrong++ == 0) first = "round " + std::to_string(round) + ": " + problem;
  }
  EXPECT_EQ(wrong, 0) << "of " << rounds << " rounds; the first: " << first;
}

TEST(SharedHome, OneOfTheHostsThatStoreOneNameAtOnceStoresIt) {
  const Scratch files;
  make_home(files);
  const std::pair<const char*, const char*> kinds[] = {
      {"StoreStandardPart (pick \"/plate\") :gr \"firma\"\n", "firma/plate"},
      {"StoreWpExtrusion :wp (pick \"/sketch\") :name \"edge\" :gr \"firma\"\n", "firma/edge"},
  };
  expect_every_round_right([&](int round) -> std::string {
    const auto& [command, entry] = kinds[round % 2];
    const Path file = files / ("home/catalog/" + std::string(entry) + ".entry");
    fs::remove(file);
    std::vector<Script> scripts;
    for (int host = 0; host < 3; ++host)
      scripts.push_back({model_of(host), command + std::string("(panel)\n"), panel_shown, "ok\n"});

    const std::vector<Outcome> outcomes = race(files, scripts, {.rename_replaces = round % 4 >= 2});
    std::string stored;
    for (std::size_t host = 0; host < outcomes.size(); ++host) {
      const Outcome& outcome = outcomes[host];
      const std::string mark = std::to_string(host + 1);
      if (outcome.output.find("Stored " + std::string(entry) + ".") != std::string::npos) {
        stored += mark;
        const std::string text = read_file(file);
        if (outcome.status != 0 || (text.find("\"h" + mark + "\"") == std::string::npos &&
                                    text.find("(" + mark + " 0)") == std::string::npos))
          return entry + std::string(" is not what host ") + mark + " stored: " + text;
      } else if (outcome.status != 1 || outcome.errors.find("already has \"" + std::string(entry) +
                                                            "\"") == std::string::npos) {
        return "host " + mark + " says " + outcome.errors;
      }
    }
    return stored.size() == 1 ? "" : entry + std::string(" stored by hosts ") + stored;
  });
}

TEST(SharedHome, NoFavouriteOfHostsThatAddOneAtOnceIsLost) {
  const Scratch files;
  make_home(files);
  const Texts entries{"firma/bolt", "normteile/nuts/din934-m6", "normteile/washers/din125-6.4",
                      "normteile/screws/din912-m6x20"};
  expect_every_round_right([&](int /*round*/) -> std::string {
    files.write("home/favorites.lisp", "(favorites \"jis_parts/screws/b1176-m5x16\")");
    // Each reads the favourites before it asks, and writes them once the others may have.
    std::vector<Script> scripts;
    for (const std::string& entry : entries) {
      scripts.push_back({model_of(0),
                         "LoadStandardPart (choose " + print(entry) +
                             ") (pick \"/plate:h1.top\")\nok\nAddFavoriteStandardPart\n(panel)\n",
                         "No panel is open.\n", "yes\n"});
    }
    for (const Outcome& outcome : race(files, scripts)) {
      if (outcome.status != 0) return outcome.errors;
    }
    const std::string favourites = read_file(files / "home/favorites.lisp");
    for (const std::string& entry : entries) {
      if (favourites.find(print(entry)) == std::string::npos) return entry + " is lost";
    }
    if (favourites.find("b1176") == std::string::npos) return "the earlier favourite is lost";
    return "";
  });
}

TEST(SharedHome, DefaultsAndTheLastPartSetAtOnceAreBothKept) {
  const Scratch files;
  make_home(files);
  const std::string store = read_file(files / "home/store.lisp");
  expect_every_round_right([&](int /*round*/) -> std::string {
    files.write("home/store.lisp", store);
    const std::vector<Outcome> outcomes =
        race(files, {{model_of(0), "DefaultsStandardPart :use-ansi :v_ver :meld :off\n(panel)\n",
                      panel_shown, "ok\n"},
                     {model_of(1),
                      "LoadStandardPart (choose \"firma/bolt\") (pick \"/plate:h2.top\")\n"
                      "(panel)\n",
                      panel_shown, "ok\n"}});
    for (const Outcome& outcome : outcomes) {
      if (outcome.status != 0) return outcome.errors;
    }
    const std::string records = read_file(files / "home/store.lisp");
    if (records.find(":standards \"ANSI\"") == std::string::npos) return "no defaults: " + records;
    if (records.find("\"firma/bolt\"") == std::string::npos) return "no last part: " + records;
    return "";
  });
}

// Each host in a process namespace of its own where that can be had, as in containers that share
// the home; there they all have the same process id.
TEST(SharedHome, HostsThatStartAtOnceOnAnEmptyHomeAllHaveTheWholeCatalogue) {
  const Scratch files;
  const bool apart = std::system("/usr/bin/unshare --pid --fork true 2>/dev/null") == 0;
  // Of hosts that start on an empty home, the one that makes it says so.
  const auto listing = [](std::string output) {
    if (output.starts_with("A new home is made: ")) output.erase(0, output.find('\n') + 1);
    return output;
  };
  const auto start = [&](int host, Machine machine) {
    auto running = std::make_unique<Running>(Texts{"--home", (files / "home").string()},
                                             files / ("host" + std::to_string(host)), machine);
    running->give("(catalog)\n");
    return running;
  };
  const std::string whole = [&] {
    const std::unique_ptr<Running> alone = start(0, {});
    EXPECT_EQ(alone->finish(), 0);
    return listing(alone->output());
  }();
  ASSERT_THAT(whole, HasSubstr("normteile/bearings/flange-204"));

  expect_every_round_right([&](int round) -> std::string {
    fs::remove_all(files / "home");
    std::vector<std::unique_ptr<Running>> hosts;
    for (int host = 0; host < 4; ++host)
      hosts.push_back(start(host, {.own_process_ids = apart, .rename_replaces = round % 2 == 1}));
    for (int host = 0; host < 4; ++host) {
      const int status = hosts[host]->finish();
      const std::string errors = read_file(files / ("host" + std::to_string(host)));
      if (status != 0 || !errors.empty()) return errors;
      if (listing(hosts[host]->output()) != whole)
        return "host " + std::to_string(host) + " listed\n" + hosts[host]->output();
    }
    for (const auto& file : fs::recursive_directory_iterator(files / "home/catalog")) {
      if (file.path().filename().string().starts_with("."))
        return file.path().string() + " is left";
    }
    return "";
  });
}

// Runs the host on the home with the input, and gives its status and errors.
Outcome run(const Scratch& files, const std::string& input, const Texts& more = {}) {
  Texts arguments{"--home", (files / "home").string(), "--model",
                  files.write("model.lisp", model_of(0)).string()};
  arguments.insert(arguments.end(), more.begin(), more.end());
  Running host(arguments, files / "errors");
  host.give(input);
  const int status = host.finish();
  return {status, host.output(), read_file(files / "errors")};
}

const std::string load_bolt =
    "LoadStandardPart (choose \"firma/bolt\") (pick \"/plate:h1.top\")\nok\n";
// The output shows it once the host has read all that came before.
const std::string show = "(panel)\n";
const std::string shown = "No panel is open.\n";

// Host A asks whether to add its favourite; meanwhile B adds one and removes another.
TEST(SharedHome, AFavouriteChangesOnlyWhatItsHostChanged) {
  const Scratch files;
  make_home(files);
  files.write("home/favorites.lisp", "(favorites \"firma/pin\" \"normteile/nuts/din934-m6\")");
  Running asking(
      {"--home", (files / "home").string(), "--model", files.write("a.lisp", model_of(0)).string()},
      files / "a.errors");
  asking.give(load_bolt + "AddFavoriteStandardPart\n" + show);
  ASSERT_TRUE(asking.await(shown)) << asking.output();

  const Outcome other = run(files,
                            "LoadStandardPart (choose \"normteile/washers/din125-6.4\") (pick "
                            "\"/plate:h1.top\")\nok\nAddFavoriteStandardPart\nyes\n"
                            "RemoveFavoriteStandardPart :favorite \"firma/pin\" ok\n");
  EXPECT_EQ(other.status, 0) << other.errors;
  asking.give("yes\n");
  EXPECT_EQ(asking.finish(), 0) << read_file(files / "a.errors");
  EXPECT_EQ(read_file(files / "home/favorites.lisp"),
            "(favorites\n  \"normteile/nuts/din934-m6\"\n  \"normteile/washers/din125-6.4\"\n"
            "  \"firma/bolt\")\n");
}

// Host A runs; B stores its standard and ends; then A's user changes only the representation.
TEST(SharedHome, ADefaultChangesOnlyWhatItsHostChanged) {
  const Scratch files;
  make_home(files);
  Running changing({"--home", (files / "home").string()}, files / "a.errors");
  changing.give(show);
  ASSERT_TRUE(changing.await(shown)) << changing.output();

  const Outcome other = run(files, "DefaultsStandardPart :use-ansi ok\n");
  EXPECT_EQ(other.status, 0) << other.errors;
  changing.give("DefaultsStandardPart :v_ver ok\n");
  EXPECT_EQ(changing.finish(), 0) << read_file(files / "a.errors");
  EXPECT_THAT(read_file(files / "home/store.lisp"),
              HasSubstr(":exact_models t :standards \"ANSI\""));
}

// Hosts that have the defaults dialog open, each with its change, and say OK while the store is
// locked, as by a third host's slow write, for the time given: so each write comes after the other
// hosts' OKs. What each said, once all have ended.
struct Said {
  int told = 0;
  std::string errors;
};
Said say_ok_while_locked(const Scratch& files, const Texts& changes,
                         std::chrono::milliseconds held_for) {
  const Path lock = files / "home/.store.lisp.lock";
  std::vector<std::unique_ptr<Running>> hosts;
  for (const std::string& change : changes) {
    hosts.push_back(std::make_unique<Running>(Texts{"--home", (files / "home").string()},
                                              files / ("host" + std::to_string(hosts.size()))));
    hosts.back()->give("DefaultsStandardPart " + change + "\n(panel)\n");
    EXPECT_TRUE(hosts.back()->await(panel_shown)) << hosts.back()->output();
  }
  {
    const Held held(lock);
    const auto start = std::chrono::steady_clock::now();
    for (const auto& host : hosts) host->give("ok\n");
    const auto waiting = [&] {
      return std::ranges::all_of(hosts, [&](const auto& host) { return host->has_open(lock); });
    };
    // Within the seconds for which a host waits for a lock.
    const auto deadline = start + std::chrono::seconds(4);
    while (!waiting() && std::chrono::steady_clock::now() < deadline)
      std::this_thread::sleep_for(std::chrono::milliseconds(5));
    EXPECT_TRUE(waiting()) << "each host waits for the lock";
    std::this_thread::sleep_until(start + held_for);
  }
  Said said;
  for (std::size_t host = 0; host < hosts.size(); ++host) {
    const int status = hosts[host]->finish();
    const std::string errors = read_file(files / ("host" + std::to_string(host)));
    said.told += status;
    said.errors += errors;
    EXPECT_EQ(status, errors.empty() ? 0 : 1) << errors;
  }
  return said;
}

// Hosts A and B say OK while the store is locked. Changes of different fields are both kept. Of
// two changes of one field the later write finds the other's value stored after its OK, which
// stays, and its host says so, whichever gets the lock first: a change that waited a moment is as
// one that was kept.
TEST(SharedHome, DefaultsThatTwoHostsSetAtOnceAreBothKeptOrSaidSo) {
  const std::tuple<std::string, std::string, std::vector<std::string>> cases[] = {
      {":use-ansi",
       ":meld :off",
       {":message_unknown_material nil :exact_models nil :standards \"ANSI\""}},
      {":use-ansi", ":use-jis", {":standards \"ANSI\")", ":standards \"JIS\")"}},
  };
  for (const auto& [first, second, results] : cases) {
    SCOPED_TRACE(first + " and " + second);
    const Scratch files;
    make_home(files);
    files.write("home/store.lisp",
                "(store (record \"Quorvantis\" \"Quorvantis_standard_parts\" "
                "(:message_unknown_material t :exact_models nil :standards \"DIN+DIN-EN\")))");
    const Said said = say_ok_while_locked(files, {first, second}, std::chrono::milliseconds(0));
    const std::string store = read_file(files / "home/store.lisp");
    if (results.size() == 1) {
      EXPECT_EQ(said.errors, "");
      EXPECT_THAT(store, HasSubstr(results.front()));
    } else {
      EXPECT_EQ(said.told, 1) << said.errors;
      const bool jis = store.find(results.back()) != std::string::npos;
      EXPECT_THAT(store, HasSubstr(results[jis ? 1 : 0]));
      EXPECT_THAT(
          said.errors,
          testing::MatchesRegex(
              std::string("error: stdin:3: [^\n]*store.lisp: this session's change "
                          "of :standards in \"Quorvantis_standard_parts\" \\(the defaults\\) to ") +
              (jis ? "\"ANSI\"" : "\"JIS\"") + " is dropped: another host stored " +
              (jis ? "\"JIS\"" : "\"ANSI\"") +
              " there after the change was made, and that stays\n"));
    }
  }
}

// On a home where no defaults are stored yet, A sets a standard and B turns the warning of an
// unknown material off, while the store is locked for a second, so that one waits for the other's
// write, or for longer than a host waits, so that both keep their change for their end. Whichever
// makes the record makes it with the switch that it did not change as both users saw it, which
// is no change of it: both changes are kept, and nobody is told of a store that nobody made.
TEST(SharedHome, TheFirstDefaultsThatTwoHostsSetAtOnceAreBothKept) {
  for (const auto held_for : {std::chrono::milliseconds(1000), std::chrono::milliseconds(5500)}) {
    SCOPED_TRACE(held_for.count());
    const Scratch files;
    make_home(files);
    const Said said = say_ok_while_locked(files, {":use-ansi", ":meld :off"}, held_for);
    EXPECT_EQ(said.errors.find("dropped"), std::string::npos) << said.errors;
    const std::string store = read_file(files / "home/store.lisp");
    EXPECT_THAT(store, HasSubstr(":message_unknown_material nil"));
    EXPECT_THAT(store, HasSubstr(":standards \"ANSI\""));
  }
}

// Two hosts at once, since each waits some seconds for the lock.
TEST(SharedHome, AFileThatAnotherHostKeepsLockedIsAnErrorAndLosesNothing) {
  const Scratch files;
  make_home(files);
  files.write("home/favorites.lisp", "(favorites \"firma/pin\")");
  const std::string favourites = read_file(files / "home/favorites.lisp");
  Running adding(
      {"--home", (files / "home").string(), "--model", files.write("a.lisp", model_of(0)).string()},
      files / "a.errors");
  adding.give(load_bolt + show);
  ASSERT_TRUE(adding.await(shown)) << adding.output();
  const std::string store = read_file(files / "home/store.lisp");

  std::optional<Held> favourites_lock(files / "home/.favorites.lisp.lock");
  std::optional<Held> store_lock(files / "home/.store.lisp.lock");
  adding.give("AddFavoriteStandardPart\nyes\n" + show);
  Running setting(
      {"--home", (files / "home").string(), "--model", files.write("b.lisp", model_of(0)).string()},
      files / "b.errors");
  setting.give("DefaultsStandardPart :use-ansi :v_ver :meld :off\nok\n" + show);
  ASSERT_TRUE(adding.await(shown)) << adding.output();
  ASSERT_TRUE(setting.await(shown)) << setting.output();
  EXPECT_EQ(read_file(files / "home/favorites.lisp"), favourites);
  EXPECT_EQ(read_file(files / "home/store.lisp"), store);

  // The defaults go with the next record that can be written.
  favourites_lock.reset();
  store_lock.reset();
  setting.give(load_bolt);
  EXPECT_EQ(adding.finish(), 1);
  EXPECT_EQ(setting.finish(), 1);
  for (const char* errors : {"a.errors", "b.errors"}) {
    const std::string text = read_file(files / errors);
    EXPECT_THAT(text, testing::MatchesRegex("error: stdin:[0-9]+: [^\n]*\\.lisp: cannot be "
                                            "changed now: another host or process has held its "
                                            "lock [^\n]*\n"));
  }
  EXPECT_EQ(read_file(files / "home/favorites.lisp"), favourites);
  EXPECT_THAT(read_file(files / "home/store.lisp"),
              testing::AllOf(HasSubstr(":standards \"ANSI\""), HasSubstr("\"firma/bolt\"")));
}

// Hosts that take at once a lock that is not there yet: none finds it before it has the file's
// mode. Their umask lets not even their own user write a new file, so that one user stands for the
// members of a group whose umask keeps new files to themselves.
TEST(SharedHome, ALockThatAnotherUserMakesAtThatMomentCanBeOpened) {
  if (geteuid() != 0) GTEST_SKIP() << "only root may become another user";
  const Scratch files;
  fs::permissions(files / "", fs::perms::all);
  const Path shared = files.write("shared.lisp", "(favorites)");
  fs::permissions(shared, fs::perms::all);
  constexpr int rounds = 100;
  int refused = 0;
  for (int round = 0; round < rounds; ++round) {
    fs::remove(files / ".shared.lisp.lock");
    int start[2];
    ASSERT_EQ(pipe2(start, O_CLOEXEC), 0);
    std::vector<pid_t> hosts;
    for (int host = 0; host < 4; ++host) {
      const pid_t child = fork();
      if (child == 0) {
        close(start[1]);
        if (setgroups(0, nullptr) != 0 || setgid(AsAUser::nobody) != 0 ||
            setuid(AsAUser::nobody) != 0) {
          _exit(AsAUser::unprepared);
        }
        umask(0277);
        char go = 0;
        if (read(start[0], &go, 1) != 0) _exit(AsAUser::unprepared);
        try {
          const FileLock lock(shared);
        } catch (const Error&) {
          _exit(1);
        }
        _exit(0);
      }
      hosts.push_back(child);
    }
    close(start[0]);
    close(start[1]);
    for (const pid_t host : hosts) {
      int status = 0;
      ASSERT_EQ(waitpid(host, &status, 0), host);
      ASSERT_TRUE(WIFEXITED(status));
      if (WEXITSTATUS(status) == AsAUser::unprepared) GTEST_SKIP() << "cannot become nobody";
      if (WEXITSTATUS(status) != 0) ++refused;
    }
  }
  EXPECT_EQ(refused, 0) << "of " << rounds * 4;
}

// A user of the machine, as the users of a lock are. Those but nobody need not be known to the
// system.
struct User {
  uid_t id;
  std::vector<gid_t> groups;
};

// What became of taking the file's lock in a child that `prepare` readies first: the child's
// status, and the error where it could not take it.
std::pair<int, std::string> lock_in_child(const std::function<void()>& prepare, const Path& file) {
  int error[2];
  if (pipe2(error, O_CLOEXEC) != 0) return {-1, "no pipe"};
  const pid_t child = fork();
  if (child == 0) {
    close(error[0]);
    prepare();
    try {
      const FileLock lock(file);
    } catch (const Error& refused) {
      const std::string_view text = refused.what();
      _exit(write(error[1], text.data(), text.size()) >= 0 ? 1 : 2);
    }
    _exit(0);
  }
  close(error[1]);
  std::string text;
  std::array<char, 4096> block{};
  for (ssize_t count = 0; (count = read(error[0], block.data(), block.size())) > 0;)
    text.append(block.data(), static_cast<std::size_t>(count));
  close(error[0]);
  int status = 0;
  return {waitpid(child, &status, 0) == child && WIFEXITED(status) ? WEXITSTATUS(status) : -1,
          text};
}

std::pair<int, std::string> lock_as(const User& user, const Path& file) {
  return lock_in_child(
      [&] {
        if (setgroups(user.groups.size(), user.groups.data()) != 0 || setgid(user.id) != 0 ||
            setuid(user.id) != 0) {
          _exit(AsAUser::unprepared);
        }
      },
      file);
}

// Fails each change of a file's mode as a file system may that keeps none, with the umask that
// most users have.
void refuse_mode_changes() {
  umask(022);
  sock_filter filter[] = {
      BPF_STMT(BPF_LD | BPF_W | BPF_ABS, offsetof(seccomp_data, nr)),
      BPF_JUMP(BPF_JMP | BPF_JEQ | BPF_K, __NR_fchmod, 1, 0),
      BPF_JUMP(BPF_JMP | BPF_JEQ | BPF_K, __NR_fchmodat, 0, 1),
      BPF_STMT(BPF_RET | BPF_K, SECCOMP_RET_ERRNO | EPERM),
      BPF_STMT(BPF_RET | BPF_K, SECCOMP_RET_ALLOW),
  };
  filter_calls(filter);
}

// The names in the folder.
Texts names_in(const Path& folder) {
  Texts names;
  for (const auto& file : fs::directory_iterator(folder)) names.push_back(file.path().filename());
  std::ranges::sort(names);
  return names;
}

// A lock made by a member of the file's group, and one made by the file's owner, who is a member
// of it too: each other user who may write the file can open it, and no one else.
TEST(SharedHome, WhoeverMayWriteTheFileOpensTheLockThatAnotherMade) {
  if (geteuid() != 0) GTEST_SKIP() << "only root may become another user";
  constexpr uid_t member = 54322;
  constexpr gid_t writers = AsAUser::nobody;  // nobody's own group
  const std::tuple<User, User> cases[] = {
      {{member, {writers}}, {AsAUser::nobody, {}}},
      {{AsAUser::nobody, {}}, {member, {writers}}},
  };
  for (const auto& [maker, other] : cases) {
    SCOPED_TRACE(std::to_string(maker.id) + " makes the lock, which " + std::to_string(other.id) +
                 " opens");
    const Scratch files;
    fs::permissions(files / "", fs::perms::all);
    const Path shared = files.write("shared.lisp", "(favorites)");
    ASSERT_EQ(chown(shared.c_str(), AsAUser::nobody, writers), 0);
    fs::permissions(shared, static_cast<fs::perms>(0664));
    const auto [made, error] = lock_as(maker, shared);
    if (made == AsAUser::unprepared) GTEST_SKIP() << "cannot become another user";
    EXPECT_EQ(made, 0) << error;
    struct stat lock {};
    ASSERT_EQ(stat(lock_file(shared).c_str(), &lock), 0);
    EXPECT_EQ(lock.st_gid, writers);
    EXPECT_EQ(lock.st_mode & 07777, 0660);
    EXPECT_EQ(lock_as(other, shared).first, 0);
  }
}

// Where the file's owner is no member of its group, which may write it, no lock that a member or
// the owner makes would let the other in but not those who may only read the file: none is made,
// none is left under another name, and the error says what an administrator can do.
TEST(SharedHome, NoLockIsMadeThatOnlyEveryoneCouldOpen) {
  if (geteuid() != 0) GTEST_SKIP() << "only root may become another user";
  constexpr uid_t owner = 54321;
  constexpr uid_t member = 54322;
  constexpr gid_t writers = 54323;
  const std::tuple<User, std::string> cases[] = {
      {{member, {writers}},
       "its owner 54321 may write it, but could not open a lock that this "
       "user makes, which would belong to 54322 and the group 54323"},
      {{owner, {}},
       "the members of its group 54323 may write it, but could not open a lock that "
       "this user makes, which would belong to 54321 and the group 54321, since this "
       "user may not give it the group 54323 (Operation not permitted)"},
  };
  for (const auto& [maker, cause] : cases) {
    SCOPED_TRACE(std::to_string(maker.id) + " makes the lock");
    const Scratch files;
    fs::permissions(files / "", fs::perms::all);
    const Path shared = files.write("shared.lisp", "(favorites)");
    ASSERT_EQ(chown(shared.c_str(), owner, writers), 0);
    fs::permissions(shared, static_cast<fs::perms>(0664));
    const auto [made, error] = lock_as(maker, shared);
    if (made == AsAUser::unprepared) GTEST_SKIP() << "cannot become another user";
    EXPECT_EQ(made, 1);
    // As a shell takes it, since the scratch folder's name has a space.
    const std::string lock = shell_word(lock_file(shared).string());
    EXPECT_THAT(error, HasSubstr(shared.string() + ": cannot be locked for a change: " + cause +
                                 ", unless those who may only read the file could open it too: "
                                 "nothing is changed; ask an administrator to make its lock "
                                 "(touch " +
                                 lock + "; chown 54321:54323 " + lock + "; chmod 660 " + lock +
                                 "), or to make 54321 a member of the "
                                 "group 54323"));
    EXPECT_THAT(names_in(files / ""), ElementsAre("shared.lisp"));
  }
}

// A lock whose mode cannot be given, as on a file system that refuses it: where its maker's own
// read and write is all that it needs, it has that from the start and is made; otherwise none is
// made, rather than one that its file's other writers could not open, and the error says why.
TEST(SharedHome, ALockWhoseModeCannotBeGivenIsNeverWiderThanItsFile) {
  const struct {
    mode_t file;
    bool made;
  } cases[] = {{0600, true}, {0660, false}};
  for (const auto& [mode, made] : cases) {
    SCOPED_TRACE(mode);
    const Scratch files;
    const Path shared = files.write("shared.lisp", "(favorites)");
    fs::permissions(shared, static_cast<fs::perms>(mode));
    const auto [status, error] = lock_in_child(refuse_mode_changes, shared);
    if (!made) {
      EXPECT_EQ(status, 1);
      EXPECT_THAT(error, HasSubstr(shared.string() + ": cannot be locked for a change: its lock " +
                                   lock_file(shared).string() +
                                   " could not be given the mode 660, which lets whoever may "
                                   "write the file open it and nobody else (Operation not "
                                   "permitted): nothing is changed; ask an administrator"));
      EXPECT_THAT(names_in(files / ""), ElementsAre("shared.lisp"));
      continue;
    }
    EXPECT_EQ(status, 0) << error;
    struct stat lock {};
    ASSERT_EQ(stat(lock_file(shared).c_str(), &lock), 0);
    EXPECT_EQ(lock.st_mode & 07777, 0600);
  }
}

// A record that waited for the lock is written at the end of the session, when nothing came after
// it. Only its own user's change is made then: what another host stored meanwhile stays. The home
// has stored defaults, since where there were none each field that another host stores later
// stays.
TEST(SharedHome, ARecordThatWaitedForTheLockIsWrittenAtTheEnd) {
  const Scratch files;
  make_home(files);
  EXPECT_EQ(run(files, "DefaultsStandardPart ok\n").status, 0);
  std::optional<Held> store_lock(files / "home/.store.lisp.lock");
  Running setting({"--home", (files / "home").string()}, files / "errors");
  setting.give("DefaultsStandardPart :use-ansi :v_ver\nok\n" + show);
  ASSERT_TRUE(setting.await(shown)) << setting.output();
  EXPECT_THAT(read_file(files / "home/store.lisp"), Not(HasSubstr(":standards \"ANSI\"")));
  // Kept, so the user is not told to do it again.
  const std::string errors = read_file(files / "errors");
  EXPECT_THAT(errors, HasSubstr("seconds; this session keeps the change, and writes it"));
  EXPECT_THAT(errors, Not(HasSubstr("try again")));
  store_lock.reset();
  const Outcome other = run(files, "DefaultsStandardPart :meld :off ok\n");
  EXPECT_EQ(other.status, 0) << other.errors;
  EXPECT_EQ(setting.finish(), 1);
  EXPECT_THAT(read_file(files / "home/store.lisp"),
              HasSubstr(":message_unknown_material nil :exact_models t :standards \"ANSI\""));
}

// Host A's OK waits for the lock and is kept; then B stores another standard. At A's end, B's
// standard stays, since A's user saw the one before it, and A says so; what only A changed is
// written. So also where there was no record at A's OK.
TEST(SharedHome, AKeptChangeLeavesWhatAnotherHostStoredAfterIt) {
  for (const std::string before : {"DefaultsStandardPart :meld :off ok\n", ""}) {
    SCOPED_TRACE(before);
    const Scratch files;
    make_home(files);
    if (!before.empty()) {
      EXPECT_EQ(run(files, before).status, 0);
    }
    std::optional<Held> store_lock(files / "home/.store.lisp.lock");
    Running setting({"--home", (files / "home").string()}, files / "a.errors");
    setting.give("DefaultsStandardPart :use-ansi :v_ver\nok\n" + show);
    ASSERT_TRUE(setting.await(shown)) << setting.output();
    store_lock.reset();
    const Outcome other = run(files, "DefaultsStandardPart :use-jis ok\n");
    EXPECT_EQ(other.status, 0) << other.errors;
    EXPECT_EQ(setting.finish(), 1);
    EXPECT_THAT(read_file(files / "home/store.lisp"),
                HasSubstr(std::string(":message_unknown_material ") +
                          (before.empty() ? "t" : "nil") + " :exact_models t :standards \"JIS\")"));
    EXPECT_THAT(
        read_file(files / "a.errors"),
        testing::MatchesRegex("error: stdin:2: [^\n]*; this session keeps the change, [^\n]*\n"
                              "error: [^\n]*store.lisp: this session's change of :standards in "
                              "\"Quorvantis_standard_parts\" \\(the defaults\\) to \"ANSI\" is "
                              "dropped: another host stored "
                              "\"JIS\" there after the change was made, and that stays\n"));
  }
}

// What another host or an administrator does to the defaults record while A's change is kept,
// and what A then says at its end: only what happens. A record that went stays gone, never one of
// nils; a field that the module does not write stays, and is named nowhere; a record that is no
// property list stays, named by its value; a material that another host's add-on stored stays, and
// is named nowhere, since A's user did not choose one; and a field that A's later OK writes after
// all is not said to be left.
TEST(SharedHome, AKeptChangeSaysOnlyWhatHappens) {
  const std::string defaults =
      "(:default_material \"steel\" :future_option t "
      ":message_unknown_material t :exact_models nil :standards \"DIN\")";
  const auto store_of = [](const std::string& record) {
    return "(store\n  (record \"ALL\" \"KX-CATALOG-MAIN-DS\" (:size (:width 730 :height 650)))" +
           (record.empty()
                ? ""
                : "\n  (record \"Quorvantis\" \"Quorvantis_standard_parts\" " + record + ")") +
           ")\n";
  };
  struct Case {
    std::string meanwhile;  // the store as another host or an administrator leaves it
    std::string then;       // what A's user does after that
    std::string stored;     // the store at A's end
    std::string said;       // what A says after the change was kept
  };
  const std::string dropped =
      "error: [^\n]*store.lisp: this session's change of "
      "\"Quorvantis_standard_parts\" \\(the defaults\\) is dropped: another host ";
  const std::string future =
      "(:default_material \"steel\" :future_option 2 "
      ":message_unknown_material t :exact_models nil :standards ";
  // Another host's add-on holds another material, which A's user never chose.
  const std::string oak =
      "(:default_material \"oak\" :future_option t "
      ":message_unknown_material t :exact_models nil :standards ";
  const Case cases[] = {
      {store_of(""), "", store_of(""),
       dropped + "removed that record after it was made, and it stays removed\n"},
      {store_of(future + "\"DIN\")"), "", store_of(future + "\"ANSI\")"), ""},
      {store_of("(1 2 3)"), "", store_of("(1 2 3)"),
       dropped + "stored \\(1 2 3\\) there after it was made, and that stays\n"},
      {store_of(future + "\"JIS\")"), "DefaultsStandardPart :use-ansi ok\n",
       store_of(future + "\"ANSI\")"), ""},
      {store_of(oak + "\"DIN\")"), "", store_of(oak + "\"ANSI\")"), ""},
  };
  for (const Case& each : cases) {
    SCOPED_TRACE(each.meanwhile + each.then);
    const Scratch files;
    make_home(files);
    files.write("home/store.lisp", store_of(defaults));
    std::optional<Held> store_lock(files / "home/.store.lisp.lock");
    Running setting({"--home", (files / "home").string()}, files / "a.errors");
    setting.give("DefaultsStandardPart :use-ansi\nok\n" + show);
    ASSERT_TRUE(setting.await(shown)) << setting.output();
    store_lock.reset();
    files.write("home/store.lisp", each.meanwhile);
    setting.give(each.then);
    EXPECT_EQ(setting.finish(), 1);
    EXPECT_EQ(read_file(files / "home/store.lisp"), each.stored);
    EXPECT_THAT(read_file(files / "a.errors"),
                testing::MatchesRegex("error: stdin:2: [^\n]*; this session keeps the change, "
                                      "[^\n]*\n" +
                                      each.said));
  }
}

// Where an earlier kept change of this session wrote a field, and a later one is left since another
// host changed the field after it and changed it back, what stays is this session's own: the error
// says so, and names what the other host stored, not the session's value as that host's.
TEST(SharedHome, AFieldLeftToThisSessionsEarlierChangeIsSaidToBeItsOwn) {
  const auto store_of = [](const std::string& standard) {
    return "(store\n  (record \"ALL\" \"KX-CATALOG-MAIN-DS\" (:size (:width 730 :height 650)))\n"
           "  (record \"Quorvantis\" \"Quorvantis_standard_parts\" (:default_material \"steel\" "
           ":message_unknown_material t :exact_models nil :standards \"" +
           standard + "\")))\n";
  };
  const Scratch files;
  make_home(files);
  files.write("home/store.lisp", store_of("DIN"));
  std::optional<Held> store_lock(files / "home/.store.lisp.lock");
  Running setting({"--home", (files / "home").string()}, files / "a.errors");
  setting.give("DefaultsStandardPart :use-ansi\nok\n" + show);
  ASSERT_TRUE(setting.await(shown)) << setting.output();
  files.write("home/store.lisp", store_of("JIS"));
  setting.give("DefaultsStandardPart :use-din\nok\n" + show);
  ASSERT_TRUE(setting.await(shown)) << setting.output();
  files.write("home/store.lisp", store_of("DIN"));
  store_lock.reset();
  EXPECT_EQ(setting.finish(), 1);
  EXPECT_EQ(read_file(files / "home/store.lisp"), store_of("ANSI"));
  const std::string errors = read_file(files / "a.errors");
  EXPECT_THAT(
      errors,
      HasSubstr("change of :standards in \"Quorvantis_standard_parts\" (the defaults) to \"DIN\" "
                "is dropped: another host stored \"DIN\" there after the change "
                "was made, and this session's earlier change of it to \"ANSI\" "
                "stays\n"));
  EXPECT_THAT(errors, Not(HasSubstr("stored \"ANSI\"")));
}

// A lock that is still held at the end loses the change, which is said once, with the cause.
TEST(SharedHome, ALockStillHeldAtTheEndIsSaidOnce) {
  const Scratch files;
  make_home(files);
  const Held store_lock(files / "home/.store.lisp.lock");
  const Outcome outcome = run(files, "DefaultsStandardPart :use-ansi ok\n");
  EXPECT_EQ(outcome.status, 1);
  const std::string store = (files / "home/store.lisp").string();
  EXPECT_THAT(outcome.errors,
              testing::MatchesRegex(
                  "error: stdin:1: [^\n]*seconds; this session keeps the change, "
                  "and writes it [^\n]*\n"
                  "error: [^\n]*store.lisp: cannot be changed now: another host "
                  "or process has held its lock [^\n]* for 5 seconds; so [^\n]*"
                  "store.lisp does not keep \"Quorvantis_standard_parts\" \\(the defaults\\) of "
                  "this session\n"));
  EXPECT_THAT(read_file(files / "home/store.lisp"), Not(HasSubstr("ANSI")));
}

// Whatever the owner made read-only is left as it is, also when the program runs as root.
TEST(SharedHome, AReadOnlyFileIsNotReplaced) {
  const Scratch files;
  make_home(files);
  files.write("home/catalog/firma/edge.entry", "(extrusion \"edge\" (profile (0 0) (9 0) (0 9)))");
  files.write("home/favorites.lisp", "(favorites)");
  files.write("saved.lisp", "(model)");
  const std::pair<const char*, std::string> cases[] = {
      {"saved.lisp", ""},
      {"home/store.lisp", "DefaultsStandardPart :use-ansi ok\n"},
      {"home/favorites.lisp", load_bolt + "AddFavoriteStandardPart\nyes\n"},
      {"home/catalog/firma/edge.entry",
       "StoreWpExtrusion :wp (pick \"/sketch\") :gr (choose \"firma/edge\") ok\n"},
  };
  for (const auto& [name, input] : cases) {
    SCOPED_TRACE(name);
    const Path file = files / name;
    const std::string before = read_file(file);
    fs::permissions(file, fs::perms::owner_read | fs::perms::group_read | fs::perms::others_read);
    const Outcome outcome = run(files, input, {"--save", (files / "saved.lisp").string()});
    // The --save file is checked before anything runs.
    EXPECT_EQ(outcome.status, name == std::string("saved.lisp") ? 2 : 1);
    EXPECT_THAT(outcome.errors,
                HasSubstr(file.string() + ": cannot be written: it is read-only; give it a write "
                                          "bit"));
    EXPECT_EQ(read_file(file), before);
    fs::permissions(file, fs::perms::owner_write, fs::perm_options::add);
  }
  for (const auto& entry : fs::recursive_directory_iterator(files / "")) {
    EXPECT_THAT(entry.path().filename().string(), Not(testing::StartsWith(".writing-")));
  }
}

// A write that changes nothing is no write: the file keeps its owner, and one that is read-only is
// no error. Each input is given once to have the file hold what it writes, and again once the file
// is read-only.
TEST(SharedHome, WhatChangesNothingWritesNothing) {
  const Scratch files;
  make_home(files);
  files.write("home/catalog/firma/edge.entry", "(extrusion \"edge\" (profile (0 0) (9 0) (0 9)))");
  files.write("home/favorites.lisp", "(favorites \"firma/pin\")");
  const std::string no_favourite =
      "error: stdin:1: \"firma/none\" is no favourite, so none is removed; :favorite shows the "
      "favourites to choose from\n";
  const std::tuple<const char*, std::string, std::string> cases[] = {
      {"home/favorites.lisp", "RemoveFavoriteStandardPart :favorite \"firma/none\" ok\n",
       no_favourite},
      {"home/store.lisp", load_bolt, ""},
      {"home/store.lisp", "DefaultsStandardPart :use-ansi ok\nDefaultsStandardPart ok\n", ""},
      {"home/catalog/firma/edge.entry",
       "StoreWpExtrusion :wp (pick \"/sketch\") :gr (choose \"firma/edge\") ok\n", ""},
  };
  for (const auto& [name, input, errors] : cases) {
    SCOPED_TRACE(input);
    const Path file = files / name;
    const Outcome first = run(files, input);
    EXPECT_EQ(first.errors, errors);
    const std::string before = read_file(file);
    fs::permissions(file, fs::perms::owner_read | fs::perms::group_read | fs::perms::others_read);
    const Outcome again = run(files, input);
    EXPECT_EQ(again.status, errors.empty() ? 0 : 1);
    EXPECT_EQ(again.errors, errors);
    EXPECT_EQ(read_file(file), before);
    fs::permissions(file, fs::perms::owner_write, fs::perm_options::add);
  }
}

// A defaults OK writes only the fields that its user changed, in their place: a field that this
// module does not write, as another version of it may leave, stays, and so do the order, a switch
// stored as `1`, and a standard that is missing or NIL, with which each session keeps that of its
// own settings. So an OK that changes nothing writes nothing, also to a read-only file, and the
// add-on's material is not written over a stored record, nor added to one.
TEST(SharedHome, ADefaultsOkWritesOnlyWhatItsUserChanged) {
  struct Case {
    std::string record;
    std::string standard;  // of the settings, where one is given
    std::string with_jis;  // the record once the user chose JIS
  };
  const Case cases[] = {
      {"(:default_material \"steel\" :message_unknown_material t :exact_models nil :standards "
       "\"DIN+DIN-EN\" :future_option t)",
       "",
       "(:default_material \"steel\" :message_unknown_material t :exact_models nil :standards "
       "\"JIS\" :future_option t)"},
      {"(:standards \"DIN+DIN-EN\" :exact_models nil :default_material \"steel\" "
       ":message_unknown_material t)",
       "",
       "(:standards \"JIS\" :exact_models nil :default_material \"steel\" "
       ":message_unknown_material t)"},
      {"(:message_unknown_material t :exact_models nil)", "",
       "(:message_unknown_material t :exact_models nil :standards \"JIS\")"},
      {"(:message_unknown_material t :standards nil)", "ANSI",
       "(:message_unknown_material t :standards \"JIS\")"},
      {"(:default_material \"oak\" :message_unknown_material 1 :exact_models nil)", "",
       "(:default_material \"oak\" :message_unknown_material 1 :exact_models nil :standards "
       "\"JIS\")"},
  };
  for (const Case& each : cases) {
    SCOPED_TRACE(each.record + " " + each.standard);
    const Scratch files;
    make_home(files);
    const auto store_of = [](const std::string& record) {
      return "(store\n  (record \"ALL\" \"KX-CATALOG-MAIN-DS\" (:size (:width 730 :height 650)))\n"
             "  (record \"Quorvantis\" \"Quorvantis_standard_parts\" " +
             record + "))\n";
    };
    const Path file = files.write("home/store.lisp", store_of(each.record));
    Texts settings;
    if (!each.standard.empty()) {
      settings = {"--settings",
                  files.write("settings.lisp", "(:standard \"" + each.standard + "\")").string()};
    }
    for (const bool read_only : {false, true}) {
      if (read_only) fs::permissions(file, fs::perms::owner_read | fs::perms::group_read);
      const Outcome unchanged = run(files, "DefaultsStandardPart ok\n", settings);
      EXPECT_EQ(unchanged.status, 0) << unchanged.errors;
      EXPECT_EQ(unchanged.errors, "");
      EXPECT_EQ(read_file(file), store_of(each.record));
    }
    fs::permissions(file, fs::perms::owner_write, fs::perm_options::add);
    const Outcome changed = run(files, "DefaultsStandardPart :use-jis ok\n", settings);
    EXPECT_EQ(changed.status, 0) << changed.errors;
    EXPECT_EQ(read_file(file), store_of(each.with_jis));
  }
}

// Another application's record is written back as it stood, and where it stood, when this module
// changes its own, with a comment inside it and each number that this module could not hold as it
// is; one that no real holds damages nothing, and the comments between the records stay.
TEST(SharedHome, AnotherApplicationsRecordIsWrittenBackAsItStood) {
  const std::string own =
      "(:default_material \"steel\" :message_unknown_material t :exact_models nil :standards "
      "\"DIN+DIN-EN\" :future_option t)";
  const std::string others[] = {
      "(:max 18446744073709551615 :over 9223372036854775808 :under -9223372036854775809)",
      "(:huge 123456789012345678901234567890 :zero -0.0 :tenths 1.10 :sign +5)",
      "(:far 1e400 :near 1e-400 :name 1+)",
      "(:a 1 ; why it is one\n     :b \"two\nlines\")",
  };
  for (const std::string& other : others) {
    SCOPED_TRACE(other);
    const Scratch files;
    make_home(files);
    std::string store =
        "; the office's store\n(store\n  (record \"ALL\" \"KX-CATALOG-MAIN-DS\" (:size (:width "
        "730 :height 650)))\n";
    store.append("  (record \"Zeta\" \"numbers\" ").append(other).append(")\n");
    store.append("  ; Zeta's, above\n  (record \"Quorvantis\" \"Quorvantis_standard_parts\" ")
        .append(own)
        .append(")) ; the end\n");
    const Path file = files.write("home/store.lisp", store);
    const Outcome unchanged = run(files, "DefaultsStandardPart ok\n");
    EXPECT_EQ(unchanged.status, 0) << unchanged.errors;
    EXPECT_EQ(unchanged.errors, "");
    EXPECT_EQ(read_file(file), store);

    // Twice in one session, so that the second write starts from what the first wrote.
    const Outcome changed =
        run(files, "DefaultsStandardPart :use-jis ok\nDefaultsStandardPart :use-ansi ok\n");
    EXPECT_EQ(changed.status, 0) << changed.errors;
    std::string ansi = store;
    ansi.replace(ansi.find("DIN+DIN-EN"), 10, "ANSI");
    EXPECT_EQ(read_file(file), ansi);
  }
}

// A record that is added goes after the last one, on a line of its own with the file's line ends,
// and leaves the rest as it stood: a record that stands twice, and a comment on the last record's
// line; a file whose last line had no line end gets one.
TEST(SharedHome, ARecordThatIsAddedLeavesTheRestAsItStood) {
  const std::string size =
      "(record \"ALL\" \"KX-CATALOG-MAIN-DS\" (:size (:width 730 :height 650)))";
  const std::pair<std::string, std::string> cases[] = {
      {"(store\n  (record \"O\" \"k\" (:a 1))\n  (record \"O\" \"k\" (:a 2))\n)\n",
       "(store\n  (record \"O\" \"k\" (:a 1))\n  (record \"O\" \"k\" (:a 2))\n  " + size + "\n)\n"},
      {"(store\r\n  (record \"A\" \"1\" (:x 1.10))\r\n)\r\n",
       "(store\r\n  (record \"A\" \"1\" (:x 1.10))\r\n  " + size + "\r\n)\r\n"},
      {"(store (record \"B\" \"2\" (:y 2)) ; end of B, (and no more)\n )\n",
       "(store (record \"B\" \"2\" (:y 2)) ; end of B, (and no more)\n  " + size + "\n )\n"},
      {"(store (record \"B\" \"2\" (:y 2)))",
       "(store (record \"B\" \"2\" (:y 2))\n  " + size + ")\n"},
  };
  for (const auto& [before, after] : cases) {
    SCOPED_TRACE(before);
    const Scratch files;
    make_home(files);
    const Path file = files.write("home/store.lisp", before);
    const Outcome started = run(files, "");
    EXPECT_EQ(started.status, 0) << started.errors;
    EXPECT_EQ(read_file(file), after);
  }
}

// Nobody chose the main window's first size: a start offers it to the store, which leaves it
// without a word where the file may not be written, and takes it at the next start that may.
TEST(SharedHome, AStartThatCannotStoreTheWindowsFirstSizeSaysNothing) {
  const Scratch files;
  make_home(files);
  const Path file = files.write("home/store.lisp", "(store)\n");
  fs::remove(files / "home/.store.lisp.lock");
  fs::permissions(file, fs::perms::owner_read | fs::perms::group_read | fs::perms::others_read);
  const Outcome read_only = run(files, "");
  EXPECT_EQ(read_only.status, 0) << read_only.errors;
  EXPECT_EQ(read_only.errors, "");
  EXPECT_EQ(read_file(file), "(store)\n");
  EXPECT_FALSE(is_present(files / "home/.store.lisp.lock"));

  // Nor does it wait for a lock that another host holds, which no user would wait for at a start.
  fs::permissions(file, fs::perms::owner_write, fs::perm_options::add);
  {
    const Held held(files / "home/.store.lisp.lock");
    const auto start = std::chrono::steady_clock::now();
    const Outcome locked = run(files, "");
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(2));
    EXPECT_EQ(locked.status, 0) << locked.errors;
    EXPECT_EQ(locked.errors, "");
    EXPECT_EQ(read_file(file), "(store)\n");
  }

  EXPECT_EQ(run(files, "").status, 0);
  EXPECT_THAT(read_file(file), HasSubstr("(record \"ALL\" \"KX-CATALOG-MAIN-DS\""));
}

// The defaults as this version writes them, with the standard given.
std::string store_with_standard(const std::string& standard) {
  return "(store\n  (record \"ALL\" \"KX-CATALOG-MAIN-DS\" (:size (:width 730 :height 650)))\n"
         "  (record \"Quorvantis\" \"Quorvantis_standard_parts\" (:default_material \"steel\" "
         ":message_unknown_material t :exact_models nil :standards \"" +
         standard + "\")))\n";
}

const std::string use_ansi = "DefaultsStandardPart :use-ansi ok\n";
const std::string left_for_want_of_reading =
    " is dropped: the file could not be read when the change was made, and it holds ";

// A link at the name of store.lisp's lock, to a file elsewhere or to nothing, is not followed:
// what it leads to guards nothing in the home, and nothing is made or changed there. The change is
// kept, and the error says what stands in the way and who can remove it.
TEST(SharedHome, ALockThatIsALinkIsNotFollowed) {
  for (const bool leads_somewhere : {true, false}) {
    SCOPED_TRACE(leads_somewhere);
    const Scratch files;
    make_home(files);
    const Path elsewhere = files / "elsewhere";
    if (leads_somewhere) files.write("elsewhere", "");
    fs::remove(files / "home/.store.lisp.lock");
    fs::create_symlink(elsewhere, files / "home/.store.lisp.lock");
    const Outcome outcome = run(files, use_ansi);
    EXPECT_EQ(outcome.status, 1);
    EXPECT_THAT(outcome.errors, HasSubstr("home/.store.lisp.lock is a symbolic link, which is not "
                                          "followed, since a lock must lie beside its file"));
    EXPECT_THAT(read_file(files / "home/store.lisp"), Not(HasSubstr("ANSI")));
    EXPECT_EQ(is_present(elsewhere), leads_somewhere);
    if (leads_somewhere) {
      EXPECT_EQ(read_file(elsewhere), "");
    }
  }
}

// store.lisp is a link to a shared drive, which goes while the session runs, or was gone from its
// start; meanwhile another host stores there. When the drive comes back, the change made while it
// was gone leaves what the other host stored, and the session says so: the defaults field by field,
// the last part whole.
TEST(SharedHome, AStoreThatComesBackKeepsWhatAnotherHostStoredMeanwhile) {
  const std::string washer =
      "(record \"Quorvantis\" \"Quorvantis_last_standard_part\" (:typ 1 :para1 \"washer\"))";
  const struct {
    bool gone_from_start;
    std::string input;
    std::string meanwhile;  // what the other host stored on the drive
    std::string said;
  } cases[] = {
      {false, use_ansi, store_with_standard("JIS"),
       "change of :standards in \"Quorvantis_standard_parts\" (the defaults) to \"ANSI\"" +
           left_for_want_of_reading + "\"JIS\" there now, which stays; make the change again"},
      {true, use_ansi, store_with_standard("JIS"),
       "change of :standards in \"Quorvantis_standard_parts\" (the defaults) to \"ANSI\"" +
           left_for_want_of_reading + "\"JIS\" there now, which stays; make the change again"},
      {true, load_pin + "ok\n",
       "(store\n  (record \"ALL\" \"KX-CATALOG-MAIN-DS\" (:size (:width 730 :height 650)))\n  " +
           washer + ")\n",
       "record \"Quorvantis_last_standard_part\" (the last part) is dropped: the file could not be "
       "read when it "
       "was made, and it holds (:typ 1 :para1 \"washer\") there now, which stays; make it again"},
  };
  for (const auto& [gone_from_start, input, meanwhile, said] : cases) {
    SCOPED_TRACE(input + meanwhile);
    Desk desk;
    const Scratch& files = desk.files();
    files.write("drive/store.lisp", store_with_standard("DIN+DIN-EN"));
    fs::remove(files / "home/store.lisp");
    fs::create_symlink("../drive/store.lisp", files / "home/store.lisp");
    if (gone_from_start) fs::rename(files / "drive", files / "away");
    desk.restart();
    if (!gone_from_start) fs::rename(files / "drive", files / "away");
    EXPECT_THAT(desk.type(input), HasSubstr("which leads nowhere"));
    files.write("away/store.lisp", meanwhile);
    fs::rename(files / "away", files / "drive");

    desk.host().store.write_unsaved();
    const std::string errors = desk.type("");
    EXPECT_EQ(read_file(files / "drive/store.lisp"), meanwhile);
    EXPECT_THAT(errors, HasSubstr("store.lisp: this session's " + said));
    EXPECT_THAT(errors, Not(HasSubstr("another host")));
  }
}

// A folder at the store's name, which has no text, then an empty file there: each damage is said,
// the second too, since a store whose kind was its damage is read again.
TEST(SharedHome, AStoreThatWasNoFileIsReadAgainForItsText) {
  Desk desk;
  const Path store = desk.files() / "home/store.lisp";
  fs::remove(store);
  fs::create_directory(store);
  EXPECT_THAT(desk.type(use_ansi), HasSubstr("store.lisp: cannot be read: it is a directory"));
  fs::remove(store);
  desk.files().write("home/store.lisp", "");
  EXPECT_THAT(desk.type(use_ansi), HasSubstr("store.lisp:1: the file is empty"));
}

// A damaged store is read again at each call, so that a change made once it is mended or removed
// is written, also where it was damaged only while the dialog opened; while it stays damaged the
// change is kept, and the end says that it is not stored.
TEST(SharedHome, ADamagedStoreIsReadAgain) {
  const std::string damaged = "(store (record";
  const struct {
    std::string at_start, at_open, at_ok;  // "-" for no file
    bool written;
  } cases[] = {
      {damaged, damaged, store_with_standard("DIN"), true},
      {damaged, damaged, "-", true},
      {store_with_standard("DIN"), damaged, store_with_standard("DIN"), true},
      {damaged, damaged, damaged, false},
  };
  for (const auto& [at_start, at_open, at_ok, written] : cases) {
    SCOPED_TRACE(at_start + " " + at_open + " " + at_ok);
    Desk desk;
    const Scratch& files = desk.files();
    const Path store = files / "home/store.lisp";
    const auto put = [&](const std::string& text) {
      if (text == "-") {
        fs::remove(store);
      } else {
        files.write("home/store.lisp", text);
      }
    };
    put(at_start);
    desk.restart();
    put(at_open);
    desk.type("DefaultsStandardPart :use-ansi\n");
    put(at_ok);
    const std::string errors = desk.type("ok\n");
    desk.host().store.write_unsaved();
    const std::string at_end = desk.type("");
    if (written) {
      EXPECT_EQ(errors + at_end, "");
      EXPECT_THAT(read_file(store), HasSubstr(":standards \"ANSI\""));
    } else {
      EXPECT_EQ(read_file(store), damaged);
      EXPECT_THAT(
          at_end,
          HasSubstr("does not keep \"Quorvantis_standard_parts\" (the defaults) of this session"));
    }
  }
}

// A store that this user may not read at the start and at the OK, which an administrator then makes
// readable, holds what nobody stored since: the change is not made over it, and the end says why,
// naming no other host.
TEST(SharedHome, AStoreThatCouldNotBeReadIsNoOtherHostsStore) {
  const Scratch files;
  make_home(files);
  const Path store = files.write("home/store.lisp", store_with_standard("DIN+DIN-EN"));
  for (const auto& file : fs::recursive_directory_iterator(files / ""))
    fs::permissions(file, fs::perms::all);
  fs::permissions(files / "", fs::perms::all);
  fs::permissions(store, fs::perms::owner_read | fs::perms::owner_write);
  const AsAUser user(files);
  Running host({"--home", (files / "home").string()}, files / "errors", {.user = &user});
  host.give(use_ansi + show);
  const bool shown_once = host.await(shown);
  fs::permissions(store, fs::perms::owner_read | fs::perms::group_read | fs::perms::others_read,
                  fs::perm_options::add);
  const int status = host.finish();
  if (const std::string reason = AsAUser::reason_to_skip(status, files); !reason.empty())
    GTEST_SKIP() << reason;
  ASSERT_TRUE(shown_once) << host.output();

  EXPECT_EQ(status, 1);
  const std::string errors = read_file(files / "errors");
  EXPECT_THAT(errors,
              testing::ContainsRegex("stdin:1: [^\n]*store.lisp: cannot be read: Permission "
                                     "denied; this session keeps the change"));
  EXPECT_THAT(errors, HasSubstr("store.lisp: this session's change of :standards in "
                                "\"Quorvantis_standard_parts\" (the defaults) to \"ANSI\"" +
                                left_for_want_of_reading +
                                "\"DIN+DIN-EN\" there now, which stays; make the change again to "
                                "store it\n"));
  EXPECT_THAT(errors, Not(HasSubstr("another host")));
  EXPECT_EQ(read_file(store), store_with_standard("DIN+DIN-EN"));
}

// Runs the program with its output dropped, and gives its exit status, or -1.
int run_quietly(const Texts& words) {
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
  posix_spawn_file_actions_adddup2(&actions, 1, 2);
  std::vector<std::string> copies = words;
  std::vector<char*> argv;
  for (std::string& word : copies) argv.push_back(word.data());
  argv.push_back(nullptr);
  pid_t child = -1;
  const int failed = posix_spawnp(&child, argv.front(), &actions, nullptr, argv.data(), environ);
  posix_spawn_file_actions_destroy(&actions);
  int status = 0;
  if (failed != 0 || waitpid(child, &status, 0) != child || !WIFEXITED(status)) return -1;
  return WEXITSTATUS(status);
}

// A file system that keeps whole seconds, as older systems and many network volumes do: ext4 with
// 128-byte inodes, made in an image in the scratch folder and mounted where the tests may mount
// one, as root with a loop device. There, a file written in place within a second, or one renamed
// over it that gets the inode number that the one before it freed, looks as the file did before.
// What tells one state of a file from another without reading it: which file it is, its size, and
// when its contents and its entry last changed.
using Look =
    std::tuple<dev_t, ino_t, off_t, std::int64_t, std::int64_t, std::int64_t, std::int64_t>;
std::optional<Look> look_of(const Path& file) {
  struct stat status {};
  if (stat(file.c_str(), &status) != 0) return std::nullopt;
  return Look{status.st_dev,         status.st_ino,          status.st_size,
              status.st_mtim.tv_sec, status.st_mtim.tv_nsec, status.st_ctim.tv_sec,
              status.st_ctim.tv_nsec};
}

class WholeSeconds {
 public:
  explicit WholeSeconds(const Scratch& files) : folder_(files / "drive") {
    const Path image = files / "drive.img";
    fs::create_directory(folder_);
    if (geteuid() != 0) {
      why_not_ = "only root may mount a file system that keeps whole seconds";
    } else if (run_quietly({"truncate", "-s", "16M", image.string()}) != 0 ||
               run_quietly({"mkfs.ext4", "-q", "-F", "-I", "128", image.string()}) != 0) {
      why_not_ = "mkfs.ext4 cannot make a file system with 128-byte inodes here";
    } else if (run_quietly({"mount", "-o", "loop", image.string(), folder_.string()}) != 0) {
      why_not_ = "no loop device can be mounted here";
    } else {
      mounted_ = true;
    }
  }
  WholeSeconds(const WholeSeconds&) = delete;
  WholeSeconds& operator=(const WholeSeconds&) = delete;
  ~WholeSeconds() {
    if (mounted_) umount2(folder_.c_str(), MNT_DETACH);
  }

  // Empty where it could not be made, and `why_not` says why.
  std::optional<Path> folder() const { return mounted_ ? std::optional(folder_) : std::nullopt; }
  const std::string& why_not() const { return why_not_; }

 private:
  Path folder_;
  bool mounted_ = false;
  std::string why_not_;
};

// Within the second in which this session read store.lisp, another application's record changes and
// the file keeps its size: written in place, or replaced twice by other hosts, the second new file
// taking the inode number that the first freed; or a damaged store for which the session keeps a
// change is mended in place. The file then looks as it did when the session read it, so only its
// text tells: the session's defaults OK keeps the other application's change, and the change kept
// for the damaged store is written.
TEST(SharedHome, AChangeThatTheFilesLookCannotTellIsRead) {
  const Scratch files;
  const WholeSeconds drive(files);
  if (!drive.folder()) GTEST_SKIP() << drive.why_not();
  const auto store_of = [](const std::string& other) {
    return "(store\n  (record \"ALL\" \"KX-CATALOG-MAIN-DS\" (:size (:width 730 :height 650)))\n"
           "  (record \"Other\" \"k\" " +
           other + "))\n";
  };
  const std::string before = store_of("(:v 1)");
  const std::string after = store_of("(:v 2)");
  // The same size, with a blank where a parenthesis closes.
  const std::string damaged = before.substr(0, before.size() - 2) + " \n";
  enum class Way { in_place, replaced_twice, mended };
  for (const Way way : {Way::in_place, Way::replaced_twice, Way::mended}) {
    SCOPED_TRACE(static_cast<int>(way));
    const Scratch place(*drive.folder());
    make_home(place);
    const Path store = place / "home/store.lisp";
    const auto write_in_place = [&](const std::string& text) {
      std::ofstream(store, std::ios::in | std::ios::out) << text;
    };
    const auto replace = [&](const std::string& text) {
      fs::rename(place.write("new", text), store);
    };
    std::optional<Running> host;
    bool same_look = false;
    for (int attempt = 0; attempt < 5 && !same_look; ++attempt) {
      host.reset();
      // At the start of a second, so that all that follows happens within it.
      const auto now = std::chrono::system_clock::now();
      std::this_thread::sleep_until(std::chrono::ceil<std::chrono::seconds>(now) +
                                    std::chrono::milliseconds(20));
      std::ofstream(store, std::ios::trunc) << (way == Way::mended ? damaged : before);
      host.emplace(Texts{"--home", (place / "home").string()}, place / "errors");
      host->give((way == Way::mended ? use_ansi : std::string()) + show);
      if (!host->await(shown)) break;
      const std::optional<Look> looked = look_of(store);
      if (way == Way::replaced_twice) {
        replace(after);
        replace(after);
      } else {
        write_in_place(way == Way::mended ? before : after);
      }
      same_look = looked && look_of(store) == looked;
    }
    if (!same_look)
      GTEST_SKIP() << "the file system gave no change the same look as the file before";
    if (way != Way::mended) host->give(use_ansi);
    EXPECT_EQ(host->finish(), way == Way::mended ? 1 : 0) << read_file(place / "errors");
    const std::string stored = read_file(store);
    EXPECT_THAT(stored, HasSubstr(way == Way::mended ? "(:v 1)" : "(:v 2)"));
    EXPECT_THAT(stored, HasSubstr(":standards \"ANSI\""));
  }
}

// The store is parsed again only where it changed, also where it is written in place, as by an
// editor, to the same size: what the file holds then is what the session shows. Each write comes
// some milliseconds after the one before, so that the file's times tell them apart.
TEST(SharedHome, AStoreWrittenInPlaceIsReadAgain) {
  Desk desk;
  const Path store = desk.files() / "home/store.lisp";
  for (const std::string standard : {"ANSI", "JIS", "DIN"}) {
    SCOPED_TRACE(standard);
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
    std::ofstream(store, std::ios::trunc) << store_with_standard(standard);
    std::string option = ":use-" + standard;
    std::ranges::transform(option, option.begin(), [](char c) { return std::tolower(c); });
    EXPECT_THAT(desk.run("DefaultsStandardPart (panel) cancel"),
                testing::ContainsRegex(option + " +\\(\\*\\)"));
  }
}

// A write that fails for another cause than a held lock keeps the change, says so at once, and
// writes it at the end.
TEST(SharedHome, AChangeThatCouldNotBeWrittenIsSaidToBeKept) {
  for (const std::string& input : {use_ansi, load_pin + "ok\n"}) {
    SCOPED_TRACE(input);
    Desk desk;
    const std::string before = read_file(desk.files() / "home/store.lisp");
    desk.fail("write file");
    EXPECT_THAT(desk.type(input),
                HasSubstr("write file failed; this session keeps the change, and writes it with "
                          "its next record that can be written, or at its end\n"));
    EXPECT_EQ(read_file(desk.files() / "home/store.lisp"), before);
    desk.host().store.write_unsaved();
    EXPECT_EQ(desk.type(""), "");
    EXPECT_NE(read_file(desk.files() / "home/store.lisp"), before);
  }
}

// Runs that were stopped left their temporaries. Those of a day ago are gone at the next start,
// younger ones may be another host's that writes them now, and a file of the user's stays.
TEST(SharedHome, OnlyTemporariesOfLongAgoAreRemovedAtTheStart) {
  const Scratch files;
  make_home(files);
  const Texts old{"home/.writing-4242-0", "home/catalog/firma/.writing-0123456789abcdef",
                  "home/catalog/.copying-4242/firma/left.entry",
                  "home/catalog/normteile/screws/.writing-77-3",
                  "home/catalog/.copying-fedcba9876543210/normteile/nuts/x.entry"};
  const Texts kept{"home/.writing-notes", "home/catalog/firma/.writing-fedcba9876543210",
                   "home/catalog/.copying-0123456789abcdef/firma/left.entry"};
  const auto two_days_ago = fs::file_time_type::clock::now() - std::chrono::hours(48);
  for (const std::string& name : old) {
    files.write(name, "(part \"left\")");
    const Path stage = files / name.substr(0, name.find('/', name.find(".copying-")));
    fs::last_write_time(name.find(".copying-") == std::string::npos ? files / name : stage,
                        two_days_ago);
  }
  for (const std::string& name : kept) files.write(name, "(part \"left\")");
  fs::last_write_time(files / kept.front(), two_days_ago);

  const Outcome outcome = run(files, "");
  EXPECT_EQ(outcome.status, 0) << outcome.errors;
  for (const std::string& name : old) {
    EXPECT_FALSE(is_present(files / name)) << name;
    EXPECT_FALSE(is_present(files / name.substr(0, name.find('/', name.find(".copying-")))))
        << name;
  }
  for (const std::string& name : kept) EXPECT_TRUE(is_present(files / name)) << name;
}

}  // namespace
}  // namespace standin
