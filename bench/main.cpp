// Times the whole program, reading and saving the model included, and prints a table.

#include <fcntl.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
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

void pattern(int count, std::ostream& /*model*/, std::ostream& script) {
  script << "LoadLinearStandardPart\n"
         << choose_screw << ":ri (direction (1 2 3)) :abstand 20 :anzahl " << count << " ok\n";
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
  make_directories(group);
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

void print_table() {
  std::printf("| work | measured | goal |\n|---|---|---|\n");
  std::printf("| start, activate, end | %.1f ms | under 20 ms |\n", run(nothing, 0).milliseconds);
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
    make_directories(directory);
    print_table();
    std::filesystem::remove_all(directory);
  } catch (const std::exception& error) {
    std::cerr << "error: " << error.what() << '\n';
    return 1;
  }
  return 0;
}
