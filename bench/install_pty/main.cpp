// The whole installation as the user feels it: the built INSTALL.EXE in a pseudo-terminal of
// 80 x 25 at QUREL_PACE=0, answered like a user who types each answer as its question shows,
// paired with what a user would type instead (lhasa's command line for the archives, cp for
// the plain files, cat to join the manual) and with one cp of the installed files (the floor).
// The kit is the sample kit and the same kit larger; every figure is a median with its
// smallest and largest value over the pairs of this run. Start-up (start to the first
// question) and keystroke latency (a key to the last byte of the screen's answer) come from
// the same runs.
//
//   install_pty_bench [--pairs N] [--factors 1,10,100] [--latency-runs N] [--kits DIR]
//                     [--members N] [--crowded N] [--steps] [--install EXE] [--list COM]
//
// --members N also installs the sample kit with N small members more in one archive, and
// --crowded N the sample kit into an output folder that already holds N files; beside the
// command line as typed, the same with each file brought to the disk as INSTALL brings it
// (sync of every file and of the folder) is measured.
//
// --kits keeps the laid-out kits in DIR for the next run (they are made again otherwise);
// --steps also shows when each question came on the screen; --install and --list measure
// other builds of INSTALL.EXE and LIST.COM than this one's (an earlier one, say).
#include <sys/utsname.h>
#include <unistd.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <stdexcept>
#include <string>
#include <vector>

#include "commands.h"
#include "figures.h"
#include "kits.h"
#include "platform/terminal/key_decoder.h"
#include "pty_run.h"
#include "testing/temp_folder.h"

namespace fs = std::filesystem;

namespace {

using namespace bench;

constexpr double STEP_TIMEOUT_MS = 120000;  // a question of a large kit may be a while coming
constexpr double MB = 1e6;
constexpr int TIMED_KEY_PAIRS = 5;  // Down and Up again, in each of the two lists
constexpr double IDLE_MS = 1000;    // the TNC menu left alone on the screen in the timed runs

// The goals the figures are held against.
constexpr double GOAL_WALL_RATIO = 1.5;  // sample kit, against lhasa + cp + cat
constexpr double GOAL_CPU_RATIO = 1.0;
constexpr double GOAL_LARGE_WALL_RATIO = 1.0;  // at 100 times the kit
constexpr int GOAL_LARGE_FACTOR = 100;
constexpr double GOAL_FIRST_QUESTION_MS = 15;
constexpr double GOAL_FRONT_FIRST_QUESTION_MS = 6;  // through qurel-kit
constexpr double GOAL_SYNCED_WALL_RATIO = 0.9;      // sample kit, against the same synced
constexpr double GOAL_MEMBERS_WALL_RATIO = 1.0;     // many members, against the same synced
constexpr double GOAL_CROWDED_WALL_RATIO = 1.1;     // a crowded output folder, against an empty one
constexpr double GOAL_KEY_ANSWER_MS = 1;
constexpr double GOAL_PEAK_MIB = 8;

// A lone Esc is taken once nothing has followed it for this long: the user's time, which no
// program can shorten (it cannot tell the key from the start of a cursor key sooner), so it is
// set explicitly and kept out of INSTALL's wall time.
constexpr uint64_t LONE_ESC_WAIT_MS = plat::term::KeyDecoder::LOCAL_ESC_WAIT_MS;
const std::string LONE_ESC = "\x1b";

const std::string KEY_DOWN = "\x1bOB";  // the cursor keys in keypad-transmit mode
const std::string KEY_UP = "\x1bOA";

struct Options {
  int pairs = 7;
  std::vector<int> factors = {1, 10, 100};
  int latency_runs = 3;
  fs::path kits;
  int members = 0;
  int crowded = 0;
  bool steps = false;  // also when each question came
  fs::path install_exe = INSTALL_EXE, list_com = LIST_COM;
};

Options parse_options(int argc, char** argv) {
  Options o;
  for (int i = 1; i < argc; ++i) {
    const std::string arg = argv[i];
    auto value = [&]() -> std::string {
      if (i + 1 >= argc) throw std::runtime_error(arg + " needs a value");
      return argv[++i];
    };
    if (arg == "--pairs") {
      o.pairs = std::stoi(value());
    } else if (arg == "--latency-runs") {
      o.latency_runs = std::stoi(value());
    } else if (arg == "--install") {
      o.install_exe = fs::absolute(value());
    } else if (arg == "--list") {
      o.list_com = fs::absolute(value());
    } else if (arg == "--members") {
      o.members = std::stoi(value());
    } else if (arg == "--crowded") {
      o.crowded = std::stoi(value());
    } else if (arg == "--steps") {
      o.steps = true;
    } else if (arg == "--kits") {
      o.kits = fs::absolute(value());  // the program starts in its kit folder
    } else if (arg == "--factors") {
      o.factors.clear();
      std::istringstream list(value());
      for (std::string f; std::getline(list, f, ',');) o.factors.push_back(std::stoi(f));
    } else {
      throw std::runtime_error("unknown argument " + arg +
                               "; usage: install_pty_bench [--pairs N] [--factors 1,10,100] "
                               "[--latency-runs N] [--kits DIR] [--members N] [--crowded N] "
                               "[--steps] [--install EXE] [--list COM]");
    }
  }
  if (o.pairs < 1 || o.factors.empty()) throw std::runtime_error("nothing to measure");
  return o;
}

// The answers of a whole installation from the kit on A: into C:\QUREL\; with timed, the
// cursor keys go up and down the TNC menu and the settings form first.
std::vector<DialogStep> installation_dialog(bool timed) {
  std::vector<std::string> probe;
  if (timed) {
    for (int i = 0; i < TIMED_KEY_PAIRS; ++i) {
      probe.push_back(KEY_DOWN);
      probe.push_back(KEY_UP);
    }
  }
  return {
      {"Would you like to print the INSTALL.DOC file? (Y/N)", {}, "n"},
      {"Which display setting do you prefer ? (1 or 2)?", {}, "2"},
      {"1. Full Installation of the Qurel system", {}, "1"},
      {"Press any OTHER key to Continue with the installation", {}, "x"},
      {"Where can I find the Input files? (Drive and directory)", {}, "\r"},
      {"Where shall I put the Output files? (Drive and directory)", {}, "\r"},
      {"Choose the TNC Help File to be installed", probe, "\r", timed ? IDLE_MS : 0},
      {"Esc when all finished", probe, LONE_ESC},
      {"Eg:  VELDRO MAN01.DOC.", {}, "\r"},
  };
}

PtyProgram install_program(const Kit& kit, const fs::path& drive_c) {
  PtyProgram p;
  p.exe = kit.folder / "INSTALL.EXE";
  p.cwd = kit.folder;
  const char* home = std::getenv("HOME");
  p.env = {"PATH=/usr/bin:/bin", std::string("HOME=") + (home ? home : "/"), "TERM=xterm-256color",
           "LANG=C.UTF-8", "QUREL_PACE=0", "QUREL_SOUND=off",
           // The kit's viewer returns at once: reading the documents is not measured.
           "PAGER=true", "ESCDELAY=" + std::to_string(LONE_ESC_WAIT_MS),
           "QUREL_DRIVE_A=" + kit.folder.string(), "QUREL_DRIVE_A_TYPE=hd",
           "QUREL_DRIVE_C=" + drive_c.string(), "QUREL_DRIVE_C_TYPE=hd"};
  return p;
}

void fresh_folder(const fs::path& p, int crowded = 0) {
  fs::remove_all(p);
  fs::create_directories(p);
  crowd_folder(p, crowded);
}

// The same installation as the user starts it with the front command: the kit's folder is the
// kit, drive_c the folder given to --to.
PtyProgram front_program(const Kit& kit, const fs::path& drive_c) {
  PtyProgram p = install_program(kit, drive_c);
  p.exe = QUREL_KIT;
  p.args = {"--to", drive_c.string(), kit.folder.string()};
  std::erase_if(p.env, [](const std::string& e) { return e.rfind("QUREL_DRIVE_", 0) == 0; });
  return p;
}

// What one installation brought to the disk: the calls that waited for it (fsync, fdatasync)
// and the write-backs started without a wait (sync_file_range).
struct Flushes {
  long waits = 0;
  long write_backs = 0;
};

PtyRun install_once(const Kit& kit, const fs::path& drive_c, bool timed_keys, int crowded = 0,
                    bool front = false, Flushes* flushes = nullptr) {
  fresh_folder(drive_c);
  if (crowded > 0) crowd_folder(drive_c / "QUREL", crowded);
  PtyProgram program = front ? front_program(kit, drive_c) : install_program(kit, drive_c);
  const fs::path log = drive_c.string() + ".flushes";
  if (flushes) {
    fs::remove(log);
    program.env.push_back(std::string("LD_PRELOAD=") + FLUSH_COUNTER);
    program.env.push_back("QUREL_FLUSH_LOG=" + log.string());
  }
  PtyRun run = run_in_pty(program, installation_dialog(timed_keys), STEP_TIMEOUT_MS);
  if (flushes) {
    std::ifstream in(log, std::ios::binary);
    for (char c; in.get(c);) ++(c == 'f' ? flushes->waits : flushes->write_backs);
    fs::remove(log);
  }
  const fs::path out = drive_c / "QUREL";
  if (run.exit_code != 0 || !fs::exists(out / "QUREL.CFG") || !fs::exists(out / "QUREL.DOC")) {
    throw std::runtime_error("the installation did not finish (exit code " +
                             std::to_string(run.exit_code) + "); the screen:\n" + run.screen);
  }
  return run;
}

Usage commands_once(const std::vector<Command>& commands, const fs::path& out, int crowded = 0) {
  fresh_folder(out, crowded);
  return run_commands(commands);
}

// One measured case: the sample kit at a size, with members more in one archive, or into an
// output folder crowded with files.
struct Case {
  int factor = 1;
  int members = 0;
  int crowded = 0;
};

struct Measures {
  Series wall, cpu, peak;
  void add(const Usage& u) {
    wall.add(u.wall_ms);
    cpu.add(u.cpu_ms);
    peak.add(u.peak_mib);
  }
};

struct SizeFigures {
  Kit kit;
  double installed_mb = 0;
  std::size_t installed_files = 0;
  int crowded = 0;
  Measures install, by_hand, by_hand_synced, floor;
  Flushes flushes;  // of one installation, counted in a run of its own
  Series wall_ratio, cpu_ratio, synced_wall_ratio, first_question;
  std::vector<Series> shown;  // each question, from the start
};

std::string cpu_model() {
  std::ifstream in("/proc/cpuinfo");
  for (std::string line; std::getline(in, line);) {
    if (line.rfind("model name", 0) == 0) return line.substr(line.find(':') + 2);
  }
  return "unknown";
}

void print_machine(const fs::path& work) {
  utsname u{};
  uname(&u);
  std::printf("machine: %ld processors (nproc), %s; Linux %s; work folder %s\n",
              sysconf(_SC_NPROCESSORS_ONLN), cpu_model().c_str(), u.release, work.string().c_str());
#ifndef __OPTIMIZE__
  std::printf("(built without optimisation: build with -DCMAKE_BUILD_TYPE=Release to measure)\n");
#endif
}

// One installation of the pairs, its question times added to f; the lone Escs typed before
// each question are the user's time, not the program's.
Usage timed_install(SizeFigures& f, const fs::path& c) {
  const PtyRun r = install_once(f.kit, c, false, f.crowded);
  Usage install = r.usage;
  install.peak_mib = r.own_peak_mib;
  f.first_question.add(r.first_question_ms);
  f.shown.resize(r.shown_ms.size());
  const std::vector<DialogStep> dialog = installation_dialog(false);
  double escs_before = 0;
  for (std::size_t s = 0; s < r.shown_ms.size(); ++s) {
    f.shown[s].add(r.shown_ms[s] - escs_before * static_cast<double>(LONE_ESC_WAIT_MS));
    if (s < dialog.size() && dialog[s].answer == LONE_ESC) ++escs_before;
  }
  install.wall_ms -= escs_before * static_cast<double>(LONE_ESC_WAIT_MS);
  return install;
}

// Thousands of files removed just before the next run would make the file system look for
// inodes past the ones it freed a moment ago at every file the run makes (a cost no user sees):
// the outputs of the many-file cases are set aside instead and removed at the end.
struct SetAside {
  fs::path folder;
  int count = 0;
  bool many_files = false;

  void done_with(const fs::path& output) {
    if (!many_files) {
      fs::remove_all(output);
      return;
    }
    fs::create_directories(folder);
    fs::rename(output, folder / std::to_string(++count));
  }
};

void count_installed(SizeFigures& f, const fs::path& installed) {
  std::uintmax_t bytes = 0;
  for (const auto& [name, size] : folder_contents(installed)) bytes += size;
  f.installed_mb = static_cast<double>(bytes) / MB;
  f.installed_files = folder_contents(installed).size();
}

void add_pair(SizeFigures& f, const Usage& install, const Usage& hand, const Usage& hand_synced,
              const Usage& low) {
  f.install.add(install);
  f.by_hand.add(hand);
  f.by_hand_synced.add(hand_synced);
  f.floor.add(low);
  f.wall_ratio.add(install.wall_ms / hand.wall_ms);
  f.synced_wall_ratio.add(install.wall_ms / hand_synced.wall_ms);
  f.cpu_ratio.add(install.cpu_ms / hand.cpu_ms);
}

SizeFigures measure_size(const Options& o, const fs::path& kits, const fs::path& work,
                         const Case& which, const BuiltPrograms& programs) {
  SizeFigures f;
  f.kit = prepare_kit(kits, which.factor, which.members, programs);
  f.crowded = which.crowded;
  const fs::path model_c = work / "model";
  const fs::path c = work / "c";
  const fs::path by_hand_out = work / "by-hand";
  const fs::path floor_out = work / "floor";
  SetAside aside{work / "set-aside", 0, which.members > 0 || which.crowded > 0};
  auto done_with = [&aside](const fs::path& folder) { aside.done_with(folder); };

  // One of each first: it fills the caches, gives the files the others must make and counts
  // INSTALL's flushes (the counter's own writes stay out of the timed runs).
  install_once(f.kit, model_c, false, 0, false, &f.flushes);
  const fs::path installed = model_c / "QUREL";
  count_installed(f, installed);
  const std::vector<Command> by_hand = by_hand_commands(f.kit, installed, by_hand_out);
  const std::vector<Command> by_hand_synced = synced(by_hand, by_hand_out);
  const std::vector<Command> floor = floor_commands(installed, floor_out);
  commands_once(floor, floor_out);
  done_with(floor_out);
  done_with(by_hand_out);

  // Pairs in turn, the order changed every time, so that the machine's load and the disk's
  // write-back fall on both alike.
  for (int i = 0; i < o.pairs; ++i) {
    Usage install, hand, hand_synced, low;
    auto run_install = [&] {
      install = timed_install(f, c);
      done_with(c);
    };
    auto run_by_hand = [&] {
      hand = commands_once(by_hand, by_hand_out, f.crowded);
      done_with(by_hand_out);
      hand_synced = commands_once(by_hand_synced, by_hand_out, f.crowded);
      done_with(by_hand_out);
      low = commands_once(floor, floor_out, f.crowded);
      done_with(floor_out);
    };
    if (i % 2 == 0) {
      run_install();
      run_by_hand();
    } else {
      run_by_hand();
      run_install();
    }
    add_pair(f, install, hand, hand_synced, low);
  }
  fs::remove_all(model_c);
  fs::remove_all(aside.folder);
  return f;
}

void print_steps(const SizeFigures& f) {
  const std::vector<DialogStep> dialog = installation_dialog(false);
  std::printf("  the questions on the screen, ms from the start:\n");
  for (std::size_t i = 0; i < f.shown.size() && i < dialog.size(); ++i) {
    std::printf("    %-26s %s\n", f.shown[i].text(1).c_str(), dialog[i].wait_for.c_str());
  }
  std::printf("    %-26s the end\n", f.install.wall.text(1).c_str());
}

void print_size(const SizeFigures& f, int pairs) {
  std::printf("\n(INSTALL's times leave out the lone Esc's wait, %llu ms for each Esc typed)\n",
              static_cast<unsigned long long>(LONE_ESC_WAIT_MS));
  std::printf("\nkit x%d: %d archives (%s), %zu files installed, %.2f MB; %d pairs\n",
              f.kit.size_factor, f.kit.archives, f.kit.compressed ? "-lh5-" : "stored",
              f.installed_files, f.installed_mb, pairs);
  if (f.kit.extra_members > 0)
    std::printf("  (%d small members more in one archive)\n", f.kit.extra_members);
  if (f.crowded > 0)
    std::printf("  (into an output folder that holds %d files already)\n", f.crowded);
  std::printf("  %-24s %-26s %-26s %s\n", "", "wall ms", "user+sys ms", "peak RSS MiB");
  auto row = [](const char* name, const Measures& m) {
    std::printf("  %-24s %-26s %-26s %s\n", name, m.wall.text().c_str(), m.cpu.text().c_str(),
                m.peak.text(2).c_str());
  };
  row("INSTALL.EXE in a pty", f.install);
  row("lhasa + cp + cat", f.by_hand);
  row("the same, each file synced", f.by_hand_synced);
  row("cp (the floor)", f.floor);
  std::printf("  %-24s wall %s   user+sys %s\n", "INSTALL / lhasa+cp+cat",
              f.wall_ratio.text(2).c_str(), f.cpu_ratio.text(2).c_str());
  std::printf("  %-24s wall %s\n", "INSTALL / the same synced",
              f.synced_wall_ratio.text(2).c_str());
  std::printf(
      "  %-24s %ld fsync/fdatasync, %ld write-backs started (sync_file_range);"
      " the synced command line syncs %zu files and the folder\n",
      "INSTALL's flushes", f.flushes.waits, f.flushes.write_backs, f.installed_files);
  auto per_mb = [&](const Measures& m) {
    char out[64];
    std::snprintf(out, sizeof out, "%.2f wall, %.2f user+sys", m.wall.median() / f.installed_mb,
                  m.cpu.median() / f.installed_mb);
    return std::string(out);
  };
  std::printf("  ms per installed MB:     INSTALL %s; lhasa+cp+cat %s; cp %s\n",
              per_mb(f.install).c_str(), per_mb(f.by_hand).c_str(), per_mb(f.floor).c_str());
}

void print_goal(const char* what, double value, const char* op, double goal, bool met) {
  std::printf("  %-44s %8.2f %s %-6g %s\n", what, value, op, goal, met ? "met" : "MISSED");
}

// The many-member kit against the command line that does the same durable work, and the
// crowded output folder against the empty one of the sample kit.
void print_special_goals(const std::vector<SizeFigures>& sizes) {
  const SizeFigures* plain = nullptr;
  for (const SizeFigures& f : sizes) {
    if (f.kit.size_factor == 1 && f.kit.extra_members == 0 && f.crowded == 0) plain = &f;
  }
  for (const SizeFigures& f : sizes) {
    if (f.kit.extra_members > 0) {
      print_goal("wall / the same synced, many members", f.synced_wall_ratio.median(),
                 "<=", GOAL_MEMBERS_WALL_RATIO,
                 f.synced_wall_ratio.median() <= GOAL_MEMBERS_WALL_RATIO);
    }
    if (f.crowded > 0 && plain != nullptr) {
      const double ratio = f.install.wall.median() / plain->install.wall.median();
      print_goal("wall, crowded / empty output folder", ratio, "<=", GOAL_CROWDED_WALL_RATIO,
                 ratio <= GOAL_CROWDED_WALL_RATIO);
    }
  }
}

// Keystrokes on the smallest kit: up and down the TNC menu and the settings form.
struct Latency {
  Series key_answer;
  Series alone_first_question, front_first_question, front_over_alone;
  double idle_ms = 0;
  double idle_cpu_ms = 0;
};

Latency measure_latency(const Options& o, const Kit& small, const fs::path& work) {
  Latency l;
  for (int i = 0; i < o.latency_runs; ++i) {
    const PtyRun r = install_once(small, work / "c", true);
    for (double ms : r.key_answer_ms) l.key_answer.add(ms);
    l.idle_ms += r.idle_ms;
    l.idle_cpu_ms += r.idle_cpu_ms;
    fs::remove_all(work / "c");
  }
  // The front command and INSTALL alone in turn, the order changed every time.
  for (int i = 0; i < o.latency_runs; ++i) {
    double alone = 0, front = 0;
    for (int k = 0; k < 2; ++k) {
      const bool through_front = (i + k) % 2 == 0;
      const PtyRun r = install_once(small, work / "c", false, 0, through_front);
      (through_front ? front : alone) = r.first_question_ms;
      fs::remove_all(work / "c");
    }
    l.alone_first_question.add(alone);
    l.front_first_question.add(front);
    l.front_over_alone.add(front - alone);
  }
  return l;
}

void print_latency(const Options& o, const SizeFigures& smallest, const Latency& l) {
  std::printf("\nstart-up, start to the first question on the screen: %s ms (%zu runs, kit x%d)\n",
              smallest.first_question.text(2).c_str(), static_cast<std::size_t>(o.pairs),
              smallest.kit.size_factor);
  if (!l.key_answer.empty()) {
    std::printf("keystroke, key to the last byte of the screen's answer: %s ms (%d keys)\n",
                l.key_answer.text(3).c_str(), o.latency_runs * 4 * TIMED_KEY_PAIRS);
  }
  if (!l.front_first_question.empty()) {
    std::printf(
        "first question through qurel-kit: %s ms; INSTALL alone in the same pairs: %s ms; "
        "the difference: %s ms (%d pairs)\n",
        l.front_first_question.text(2).c_str(), l.alone_first_question.text(2).c_str(),
        l.front_over_alone.text(2).c_str(), o.latency_runs);
  }
  if (l.idle_ms > 0) {
    std::printf("waiting for a key: %.3f ms of processor time in %.0f ms (%.4f%%)\n", l.idle_cpu_ms,
                l.idle_ms, 100.0 * l.idle_cpu_ms / l.idle_ms);
  }
}

// The goals of the sample kit and of the large kit, each against the command line.
void print_size_goals(const SizeFigures& f) {
  if (f.kit.extra_members > 0 || f.crowded > 0) return;
  if (f.kit.size_factor == 1) {
    print_goal("wall / the same synced, sample kit", f.synced_wall_ratio.median(),
               "<=", GOAL_SYNCED_WALL_RATIO,
               f.synced_wall_ratio.median() <= GOAL_SYNCED_WALL_RATIO);
    print_goal("wall / lhasa+cp+cat, sample kit", f.wall_ratio.median(), "<=", GOAL_WALL_RATIO,
               f.wall_ratio.median() <= GOAL_WALL_RATIO);
    print_goal("user+sys / lhasa+cp+cat, sample kit", f.cpu_ratio.median(), "<=", GOAL_CPU_RATIO,
               f.cpu_ratio.median() <= GOAL_CPU_RATIO);
  }
  if (f.kit.size_factor == GOAL_LARGE_FACTOR) {
    char what[64];
    std::snprintf(what, sizeof what, "wall / lhasa+cp+cat, kit x%d", f.kit.size_factor);
    print_goal(what, f.wall_ratio.median(), "<=", GOAL_LARGE_WALL_RATIO,
               f.wall_ratio.median() <= GOAL_LARGE_WALL_RATIO);
  }
}

void print_goals(const std::vector<SizeFigures>& sizes, const Latency& l) {
  std::printf("\ngoals (medians):\n");
  double peak = 0;
  for (const SizeFigures& f : sizes) peak = std::max(peak, f.install.peak.max());
  print_special_goals(sizes);
  for (const SizeFigures& f : sizes) print_size_goals(f);
  print_goal("first question, ms", sizes.front().first_question.median(),
             "<=", GOAL_FIRST_QUESTION_MS,
             sizes.front().first_question.median() <= GOAL_FIRST_QUESTION_MS);
  if (!l.front_first_question.empty()) {
    print_goal("first question through qurel-kit, ms", l.front_first_question.median(),
               "<=", GOAL_FRONT_FIRST_QUESTION_MS,
               l.front_first_question.median() <= GOAL_FRONT_FIRST_QUESTION_MS);
  }
  if (!l.key_answer.empty()) {
    print_goal("keystroke answer, ms", l.key_answer.median(), "<=", GOAL_KEY_ANSWER_MS,
               l.key_answer.median() <= GOAL_KEY_ANSWER_MS);
  }
  print_goal("peak RSS at any size (largest run), MiB", peak, "<=", GOAL_PEAK_MIB,
             peak <= GOAL_PEAK_MIB);
}

}  // namespace

int main(int argc, char** argv) {
  try {
    const Options o = parse_options(argc, argv);
    // The outputs of a large kit are hundreds of megabytes: the folder goes however the run
    // ends. The kits stay where --kits put them.
    const plat::testing::TempFolder work_folder("qurel-pty-bench");
    const fs::path& work = work_folder.path();
    const fs::path kits = o.kits.empty() ? work / "kits" : o.kits;
    fs::create_directories(kits);
    const BuiltPrograms programs{o.install_exe, VELDRO_EXE, o.list_com, KITBUILDER};
    print_machine(work);

    std::vector<Case> cases;
    for (int factor : o.factors) cases.push_back({factor, 0, 0});
    if (o.members > 0) cases.push_back({1, o.members, 0});
    if (o.crowded > 0) cases.push_back({1, 0, o.crowded});
    std::vector<SizeFigures> sizes;
    for (const Case& size : cases) {
      sizes.push_back(measure_size(o, kits, work, size, programs));
      print_size(sizes.back(), o.pairs);
      if (o.steps) print_steps(sizes.back());
      std::fflush(stdout);
    }
    const Latency latency = measure_latency(o, sizes.front().kit, work);
    print_latency(o, sizes.front(), latency);
    print_goals(sizes, latency);
    return 0;
  } catch (const std::exception& e) {
    std::fprintf(stderr, "install_pty_bench: %s\n", e.what());
    return 1;
  }
}
