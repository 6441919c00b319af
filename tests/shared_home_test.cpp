#include <fcntl.h>
#include <grp.h>
#include <linux/filter.h>
#include <linux/seccomp.h>
#include <poll.h>
#include <sys/prctl.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstddef>

#include <chrono>
#include <csignal>
#include <cstdlib>
#include <fstream>
#include <optional>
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
  const sock_fprog program{static_cast<unsigned short>(std::size(filter)), filter};
  if (prctl(PR_SET_NO_NEW_PRIVS, 1, 0, 0, 0) != 0 ||
      prctl(PR_SET_SECCOMP, SECCOMP_MODE_FILTER, &program) != 0) {
    _exit(126);
  }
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

// Hosts A and B have the defaults dialog open, and say OK while the store is locked, as by a third
// host's slow write: each is waiting for the lock before the test lets it go, so each write comes
// after the other host's OK. Changes of different fields are both kept. Of two changes of one
// field the later write finds the other's value stored after its OK, which stays, and its host
// says so, whichever gets the lock first: a change that waited a moment is as one that was kept.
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
    const Path lock = files / "home/.store.lisp.lock";
    std::vector<std::unique_ptr<Running>> hosts;
    for (const std::string& change : {first, second}) {
      hosts.push_back(std::make_unique<Running>(Texts{"--home", (files / "home").string()},
                                                files / ("host" + std::to_string(hosts.size()))));
      hosts.back()->give("DefaultsStandardPart " + change + "\n(panel)\n");
      ASSERT_TRUE(hosts.back()->await(panel_shown)) << hosts.back()->output();
    }
    {
      const Held held(lock);
      for (const auto& host : hosts) host->give("ok\n");
      const auto waiting = [&] {
        return std::ranges::all_of(hosts, [&](const auto& host) { return host->has_open(lock); });
      };
      // Within the seconds for which a host waits for a lock.
      const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(4);
      while (!waiting() && std::chrono::steady_clock::now() < deadline)
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
      EXPECT_TRUE(waiting()) << "both hosts wait for the lock";
    }
    std::string errors;
    int told = 0;
    for (std::size_t host = 0; host < hosts.size(); ++host) {
      const int status = hosts[host]->finish();
      const std::string said = read_file(files / ("host" + std::to_string(host)));
      told += status;
      errors += said;
      EXPECT_EQ(status, said.empty() ? 0 : 1) << said;
    }
    const std::string store = read_file(files / "home/store.lisp");
    if (results.size() == 1) {
      EXPECT_EQ(errors, "");
      EXPECT_THAT(store, HasSubstr(results.front()));
    } else {
      EXPECT_EQ(told, 1) << errors;
      const bool jis = store.find(results.back()) != std::string::npos;
      EXPECT_THAT(store, HasSubstr(results[jis ? 1 : 0]));
      EXPECT_THAT(
          errors,
          testing::MatchesRegex(
              std::string("error: stdin:3: [^\n]*store.lisp: this session's change "
                          "of :standards in \"Quorvantis_standard_parts\" \\(the defaults\\) to ") +
              (jis ? "\"ANSI\"" : "\"JIS\"") + " is dropped: another host stored " +
              (jis ? "\"JIS\"" : "\"ANSI\"") +
              " there after the change was made, and that stays\n"));
    }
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

// A lock made by a user who writes the file through its group, whose owner is no member of that
// group, and one made by the file's owner, who is no member of its group: each other user who may
// write the file can open it. The users and groups need not be known to the system.
TEST(SharedHome, WhoeverMayWriteTheFileOpensTheLockThatAnotherMade) {
  if (geteuid() != 0) GTEST_SKIP() << "only root may become another user";
  constexpr uid_t owner = 54321;
  constexpr uid_t member = 54322;
  constexpr gid_t writers = 54323;
  struct User {
    uid_t id;
    std::vector<gid_t> groups;
  };
  // The status of taking the file's lock as the user.
  const auto lock_as = [](const User& user, const Path& file) {
    const pid_t child = fork();
    if (child == 0) {
      if (setgroups(user.groups.size(), user.groups.data()) != 0 || setgid(user.id) != 0 ||
          setuid(user.id) != 0) {
        _exit(AsAUser::unprepared);
      }
      try {
        const FileLock lock(file);
      } catch (const Error& error) {
        std::fprintf(stderr, "%s\n", error.what());
        _exit(1);
      }
      _exit(0);
    }
    int status = 0;
    return waitpid(child, &status, 0) == child && WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  };
  const std::tuple<uid_t, User, User> cases[] = {
      {owner, {AsAUser::nobody, {writers}}, {owner, {}}},
      {AsAUser::nobody, {AsAUser::nobody, {}}, {member, {writers}}},
  };
  for (const auto& [file_owner, maker, other] : cases) {
    SCOPED_TRACE(std::to_string(maker.id) + " makes the lock of a file of " +
                 std::to_string(file_owner) + ", which " + std::to_string(other.id) + " opens");
    const Scratch files;
    fs::permissions(files / "", fs::perms::all);
    const Path shared = files.write("shared.lisp", "(favorites)");
    ASSERT_EQ(chown(shared.c_str(), file_owner, writers), 0);
    fs::permissions(shared, static_cast<fs::perms>(0664));
    const int made = lock_as(maker, shared);
    if (made == AsAUser::unprepared) GTEST_SKIP() << "cannot become another user";
    EXPECT_EQ(made, 0);
    EXPECT_TRUE(is_present(lock_file(shared)));
    EXPECT_EQ(lock_as(other, shared), 0);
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

  fs::permissions(file, fs::perms::owner_write, fs::perm_options::add);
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
