// Times the whole program, reading and saving the model included, and prints a table.

#include <fcntl.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <sstream>

#include "standin/console/console.h"

namespace {

using namespace standin;
using Clock = std::chrono::steady_clock;
// Work is written straight to its files: a large parent would count towards its child's memory.
using Work = void (*)(int count, std::ostream& model, std::ostream& script);

const Path directory = BUILD_DIR "/bench-files";
constexpr const char* choose_screw = "(choose \"normteile/screws/din912-m6x20\")\n";
constexpr const char* rig = "(assembly \"rig\" :origin (100 0 0) :u (0.6 0.8 0) :v (0 0 1)\n";

std::string grid_point(int i) {
  return "(" + std::to_string(i % 300 * 10) + " " + std::to_string(i / 300 * 10) + " 10)";
}

void nothing(int /*count*/, std::ostream& /*model*/, std::ostream& /*script*/) {}

void edges(int count, std::ostream& model, std::ostream& script) {
  model << rig << "(part \"plate\"\n";
  script << "LoadStandardPart\n" << choose_screw << "(pick\n";
  for (int i = 0; i < count; ++i) {
    model << "(hole \"h" << i << "\" :origin " << grid_point(i) << " :diameter 6.6 :depth 10)\n";
    script << "\"/rig/plate:h" << i << ".top\"\n";
  }
  model << "))";
  script << ")\nok\n";
}

void points(int count, std::ostream& /*model*/, std::ostream& script) {
  script << "LoadStandardPart\n" << choose_screw << ":abst 1.6 :pospkt\n";
  for (int i = 0; i < count; ++i) script << grid_point(i) << '\n';
  script << "ok\n";
}

void pattern_at(const char* spacing, int count, std::ostream& script) {
  script << "LoadLinearStandardPart\n"
         << choose_screw << ":ri (direction (1 2 3)) :abstand " << spacing << " :anzahl " << count
         << " ok\n";
}

void pattern(int count, std::ostream& /*model*/, std::ostream& script) {
  pattern_at("20", count, script);
}

// Far enough out that the copies come near the largest finite position, which the model checks.
void far_pattern(int count, std::ostream& /*model*/, std::ostream& script) {
  pattern_at("1e303", count, script);
}

// Named as the loader names them, so that a free name is hard to find.
void instances(int count, std::ostream& model, std::ostream& /*script*/) {
  for (int i = 0; i < count; ++i) {
    model << "(part \"din912-m6x20" << (i > 0 ? "." + std::to_string(i) : "")
          << R"(" :contents "old" :origin )" << grid_point(i) << ")\n";
  }
}

void replacements(int count, std::ostream& model, std::ostream& script) {
  instances(count, model, script);
  script << "ReplaceSharedStandardPart\n(pick \"/din912-m6x20\")\n:p-quelle " << choose_screw
         << "ok\n";
}

// A thousand parts with a hole each, so that every load also looks for hole patterns in them.
void cancelled_loads(int count, std::ostream& /*model*/, std::ostream& script) {
  const Path group = directory / "home/catalog/bench";
  std::filesystem::create_directories(group);
  std::ofstream entry(group / "thousand.entry");
  entry << "(assembly \"thousand\"\n";
  for (int i = 0; i < 1000; ++i) {
    entry << "(part \"p" << i << "\" :origin " << grid_point(i)
          << " (hole \"h\" :origin (0 0 10) :diameter 6.6 :depth 10))\n";
  }
  entry << ")\n";
  for (int i = 0; i < count; ++i)
    script << "LoadStandardPart\n(choose \"bench/thousand\")\ncancel\n";
}

void cancelled_screws(int count, std::ostream& /*model*/, std::ostream& script) {
  for (int i = 0; i < count; ++i) script << "LoadStandardPart\n" << choose_screw << "cancel\n";
}

// A home shared for years holds the records of other applications, some 80 bytes each.
void other_records(int count) {
  std::ofstream store(directory / "home/store.lisp");
  store << "(store\n";
  for (int i = 0; i < count; ++i) {
    store << "  (record \"application-" << i % 100 << "\" \"key-" << i
          << "\" (:width 730 :height 650 :name \"window " << i << "\"))\n";
  }
  store << ")\n";
}

// Defaults that change at each OK, so that each writes the store.
void defaults_oks(int count, std::ostream& /*model*/, std::ostream& script) {
  for (int i = 0; i < count; ++i)
    script << "DefaultsStandardPart " << (i % 2 == 0 ? ":use-ansi" : ":use-jis") << " ok\n";
}

void prepare(Work work, int count) {
  std::ofstream model(directory / "model.lisp");
  std::ofstream script(directory / "script.lisp");
  model << "(model\n";
  work(count, model, script);
  model << ")\n";
}

double milliseconds_since(Clock::time_point start) {
  return std::chrono::duration<double, std::milli>(Clock::now() - start).count();
}

struct Cost {
  double milliseconds = 1e9;
  double mebibytes = 0;
};

// The fastest of several runs, and the peak of the resident memory.
Cost run(Work work, int count, int repeats = 7) {
  prepare(work, count);
  Cost cost;
  for (int repeat = 0; repeat < repeats; ++repeat) {
    const Clock::time_point start = Clock::now();
    const pid_t child = fork();
    if (child == 0) {
      if (chdir(directory.c_str()) == 0 && dup2(open("/dev/null", O_WRONLY), STDOUT_FILENO) >= 0) {
        execl(BUILD_DIR "/catalog-host", "catalog-host", "--home", "home", "--model", "model.lisp",
              "--save", "saved.lisp", "script.lisp", nullptr);
      }
      _exit(127);
    }
    int status = -1;
    rusage usage{};
    if (child < 0 || wait4(child, &status, 0, &usage) != child || status != 0)
      throw Error("catalog-host failed");
    cost = {std::min(cost.milliseconds, milliseconds_since(start)),
            std::max(cost.mebibytes, static_cast<double>(usage.ru_maxrss) / 1024)};
  }
  return cost;
}

// Timed inside the process, since reading the model would drown it.
double load_and_cancel(int count) {
  prepare(instances, count);
  std::ostringstream out;
  Workstation workstation({.module = BUILD_DIR "/CATALOG.so",
                           .home = directory / "home",
                           .model = directory / "model.lisp"},
                          out, std::cerr);
  workstation.activate();
  Console console(workstation, Console::User::script);

  std::vector<double> times;
  for (int repeat = 0; repeat < 101; ++repeat) {
    std::istringstream input(std::string("LoadStandardPart\n") + choose_screw + "cancel");
    Reader reader(input, "input");
    const Clock::time_point start = Clock::now();
    console.run(reader);
    times.push_back(milliseconds_since(start));
  }
  std::ranges::sort(times);
  return times[times.size() / 2];
}

// The field of /proc/PID/status, in MiB.
double status_mebibytes(pid_t process, const std::string& field) {
  std::ifstream status("/proc/" + std::to_string(process) + "/status");
  for (std::string line; std::getline(status, line);) {
    if (line.starts_with(field + ":")) return std::stod(line.substr(field.size() + 1)) / 1024;
  }
  throw Error("no " + field + " for catalog-host");
}

struct Held {
  double before = 0;  // VmData
  double after = 0;
  double resident_before = 0;  // RssAnon
  double resident_after = 0;
  bool ran_out = false;
  long saved_parts = 0;
};

// Places a screw, then a pattern of a million under a limit of the address space, as `ulimit -v`
// gives it, and looks at the memory of the waiting process before and after the pattern.
Held memory_around_pattern(long limit_kibibytes) {
  prepare(edges, 2);
  std::filesystem::remove(directory / "saved.lisp");
  std::array<int, 2> input{};
  std::array<int, 2> errors{};
  if (pipe(input.data()) != 0 || pipe(errors.data()) != 0) throw Error("no pipe");
  const pid_t child = fork();
  if (child == 0) {
    const rlimit limit{static_cast<rlim_t>(limit_kibibytes) * 1024,
                       static_cast<rlim_t>(limit_kibibytes) * 1024};
    if (chdir(directory.c_str()) == 0 && setrlimit(RLIMIT_AS, &limit) == 0 &&
        dup2(input[0], STDIN_FILENO) >= 0 && dup2(errors[1], STDERR_FILENO) >= 0 &&
        dup2(open("/dev/null", O_WRONLY), STDOUT_FILENO) >= 0) {
      for (const int end : {input[0], input[1], errors[0], errors[1]}) close(end);
      execl(BUILD_DIR "/catalog-host", "catalog-host", "--home", "home", "--model", "model.lisp",
            "--save", "saved.lisp", nullptr);
    }
    _exit(127);
  }
  close(input[0]);
  close(errors[1]);
  std::FILE* to = fdopen(input[1], "w");
  std::FILE* from = fdopen(errors[0], "r");
  // Each input is followed by a command that does not exist, whose error says that it is done.
  const auto run_and_wait = [&](const std::string& text) {
    std::fputs((text + "marker\n").c_str(), to);
    std::fflush(to);
    bool ran_out = false;
    std::array<char, 4096> line{};
    while (std::fgets(line.data(), line.size(), from) != nullptr) {
      const std::string_view said(line.data());
      if (said.find("memory ran out") != std::string_view::npos) ran_out = true;
      if (said.find("no command marker") != std::string_view::npos) return ran_out;
    }
    throw Error("catalog-host ended early");
  };

  Held held;
  run_and_wait(std::string("LoadStandardPart\n") + choose_screw +
               "(pick \"/rig/plate:h0.top\") ok\n");
  held.before = status_mebibytes(child, "VmData");
  held.resident_before = status_mebibytes(child, "RssAnon");
  held.ran_out = run_and_wait(std::string("LoadLinearStandardPart\n") + choose_screw +
                              "(pick \"/rig/plate:h1.top\") :ri (direction (0 1 0)) :abstand 20 "
                              ":anzahl 1000000 ok\n");
  held.after = status_mebibytes(child, "VmData");
  held.resident_after = status_mebibytes(child, "RssAnon");
  std::fclose(to);
  std::fclose(from);
  int status = -1;
  if (waitpid(child, &status, 0) != child || !WIFEXITED(status) || WEXITSTATUS(status) != 1)
    throw Error("catalog-host failed");
  std::ifstream saved(directory / "saved.lisp");
  for (std::string line; std::getline(saved, line);)
    held.saved_parts += line.find("(part \"din912") != std::string::npos ? 1 : 0;
  return held;
}

void print_table() {
  std::printf("| work | measured | goal |\n|---|---|---|\n");
  std::printf("| start, activate, end | %.1f ms | under 20 ms |\n", run(nothing, 0).milliseconds);
  // The store is read at the start and at each OK, and written whole by each OK that changes it.
  std::filesystem::create_directories(directory / "home");
  other_records(10'000);
  const double started = run(nothing, 0).milliseconds;
  const double ok = (run(defaults_oks, 10, 3).milliseconds - started) / 10;
  std::filesystem::remove(directory / "home/store.lisp");
  std::printf(
      "| start, and a defaults OK, with 10,000 records of other applications in the store | %.1f "
      "and %.1f ms | under 80 and 60 ms |\n",
      started, ok);
  std::printf("| read and save 100,000 instances | %.0f ms | about 1 s |\n",
              run(instances, 100'000).milliseconds);
  std::printf("| a screw on each of 1,000 edges | %.1f ms | under 30 ms |\n",
              run(edges, 1000).milliseconds);
  const Cost many = run(edges, 100'000);
  std::printf("| the same on 100,000 edges | %.0f ms, %.0f MiB | under 2 s and 300 MiB |\n",
              many.milliseconds, many.mebibytes);

  const std::pair<const char*, Work> kinds[] = {{"edges", edges},
                                                {"points", points},
                                                {"pattern copies", pattern},
                                                {"replaced instances", replacements}};
  for (const auto& [name, work] : kinds) {
    const double few = run(work, 10'000).milliseconds;
    const double more = run(work, 100'000).milliseconds;
    std::printf("| 10,000 and 100,000 %s | %.0f and %.0f ms: %.1f times | at most 13 times |\n",
                name, few, more, more / few);
  }

  // However far out a pattern lies, each copy costs the same.
  const double near = run(pattern, 20'000).milliseconds;
  const double far = run(far_pattern, 20'000, 3).milliseconds;
  std::printf(
      "| 20,000 pattern copies at 20 mm and at 1e303 mm | %.0f and %.0f ms: %.1f times | at most "
      "3 times |\n",
      near, far, far / near);

  // What a cancel takes away is freed, so a long session holds no more than its model does.
  const Cost ten = run(cancelled_loads, 10);
  const Cost three_hundred = run(cancelled_loads, 300, 2);
  const Cost thousand = run(cancelled_loads, 1000, 1);
  std::printf(
      "| 10, 300 and 1,000 cancelled loads of a 1,000-part entry | %.1f, %.1f and %.1f MiB; "
      "%.2f, %.1f and %.1f s | within 1 MiB of 10 loads, time in step with the count |\n",
      ten.mebibytes, three_hundred.mebibytes, thousand.mebibytes, ten.milliseconds / 1000,
      three_hundred.milliseconds / 1000, thousand.milliseconds / 1000);
  const Cost few_screws = run(cancelled_screws, 10);
  const Cost many_screws = run(cancelled_screws, 3000, 2);
  std::printf(
      "| 10 and 3,000 cancelled screw loads | %.1f and %.1f MiB; %.2f and %.1f s | within 1 MiB "
      "of 10 loads |\n",
      few_screws.mebibytes, many_screws.mebibytes, few_screws.milliseconds / 1000,
      many_screws.milliseconds / 1000);

  // Under 1,400,000 KiB the memory runs out late, near the peak that the whole pattern needs.
  for (const long limit : {500'000L, 700'000L, 1'000'000L, 1'400'000L, 1'500'000L}) {
    const Held held = memory_around_pattern(limit);
    std::printf(
        "| a pattern of 1,000,000 screws under ulimit -v %ld | %s; VmData %.1f and %.1f MiB, "
        "resident %.1f and %.1f MiB, before and after; %ld saved | resident within a few MiB of "
        "before when it runs out |\n",
        limit, held.ran_out ? "runs out" : "fits", held.before, held.after, held.resident_before,
        held.resident_after, held.saved_parts);
  }

  const double empty = load_and_cancel(0);
  const double full = load_and_cancel(100'000);
  std::printf(
      "| load and cancel, empty and with 100,000 instances | %.2f and %.2f ms: %.1f times | at "
      "most twice |\n",
      empty, full, full / empty);
}

}  // namespace

int main() {
  try {
    std::filesystem::create_directories(directory);
    print_table();
    std::filesystem::remove_all(directory);
  } catch (const std::exception& error) {
    std::cerr << "error: " << error.what() << '\n';
    return 1;
  }
  return 0;
}
