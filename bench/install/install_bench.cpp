// The whole installation of the sample kit, headless with scripted answers and no pauses,
// side by side with what copying the installed files and joining the manual by hand costs
// (cp and cat). Reports the CPU time of both and the installer's peak memory.
//
//   install_bench [ITERATIONS]           build the kit, measure, print the report
//   install_bench --run KIT OUT REPORT   one installation (used by the measuring run)
#include <cstdio>
#include <cstdlib>
#include <exception>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "installer/sequence/main_sequence.h"
#include "installer/state/install_state.h"
#include "installer/status/status_messages.h"
#include "platform/pc/clock.h"
#include "platform/pc/face.h"
#include "platform/pc/key_words.h"
#include "testing/file_helpers.h"
#include "testing/headless_face.h"
#include "testing/peak_memory.h"
#include "testing/shell_command.h"
#include "testing/temp_folder.h"
#include "tools/kitbuilder/sample_kit.h"

namespace fs = std::filesystem;

namespace {

// Fields 14-17 of /proc/self/stat: user and system time of the process and of the children it
// has waited for, in clock ticks of 1/100 s.
struct Ticks {
  long self = 0;
  long children = 0;
};

Ticks read_ticks() {
  const std::string text = testing_files::file_text("/proc/self/stat");
  std::istringstream rest(text.substr(text.rfind(')') + 2));
  std::vector<std::string> f;
  for (std::string w; rest >> w;) f.push_back(w);
  // f[0] is field 3 (state): utime is field 14 = f[11].
  Ticks t;
  t.self = std::stol(f[11]) + std::stol(f[12]);
  t.children = std::stol(f[13]) + std::stol(f[14]);
  return t;
}

// One installation: the kit in A:\ (all in one folder, a hard disk), the output in C:\QUREL\.
int run_once(const fs::path& kit, const fs::path& out, const fs::path& report) {
  plat::headless::Session s;
  plat::set_pace_percent(0);
  s.drive('A', plat::dos::DiskType::Hard, {}, kit);
  s.drive('C', plat::dos::DiskType::Hard, {}, out);
  s.on_child("LIST.COM", plat::StartResult::Started);
  // Each key is typed once the installer waits for one (its start-up drains type-ahead).
  for (char c : {'n', '1', '1'})
    s.key_at_wait(static_cast<uint8_t>(c));              // no print, colour, install
  s.key_at_wait(key_word_for_char('x'));                 // past the introduction
  for (int i = 0; i < 3; ++i) s.key_at_wait(KEY_ENTER);  // both locations, the standard TNC
  s.key_at_wait(KEY_ESC);                                // the settings form as it stands
  s.key_at_wait(key_word_for_char('x'));                 // the manual's closing lines
  std::optional<int> code;
  try {
    code = s.run([] { run_installer({"A:\\INSTALL.EXE"}); });
  } catch (const plat::headless::KeysExhausted& e) {
    std::fprintf(stderr, "install_bench: the script ran out of keys\n%s\n", e.what());
    return 1;
  }
  std::ofstream(report) << plat::testing::own_peak_resident_kib() << "\n";
  return code.value_or(0);
}

}  // namespace

// Everything the installation put in OUT but the files it writes itself, for cp.
std::vector<std::string> installed_files(const fs::path& dir) {
  std::vector<std::string> names;
  for (const auto& e : fs::directory_iterator(dir)) {
    std::string n = e.path().filename().string();
    if (n != "QUREL.DOC" && n != "QUREL.CFG") names.push_back(e.path().string());
  }
  return names;
}

bool spawn(const std::vector<std::string>& args) {
  return plat::spawn_and_wait(args[0], args, fs::current_path()) == plat::StartResult::Started;
}

// The sample kit with the programs of this build where they were built.
kit::KitOptions sample_kit_options(const fs::path& build, const fs::path& root) {
  kit::KitOptions options;
  options.out = root / "kit";
  options.single_folder = true;
  options.install_exe = build / "installer" / "INSTALL.EXE";
  options.veldro_exe = build / "docprint" / "VELDRO.EXE";
  options.list_com = build / "tools" / "list_com" / "LIST.COM";
  for (auto* p : {&options.install_exe, &options.veldro_exe, &options.list_com}) {
    if (!fs::exists(**p)) p->reset();
  }
  return options;
}

// The installation and the same work by hand, each run as child processes.
struct Runs {
  fs::path self;
  fs::path root;
  fs::path kit;
  long peak = 0;
  std::vector<std::string> files;  // what cp copies: the files of the first installation
  std::string cat;                 // the manual's parts joined

  bool install(const std::string& tag) {
    fs::path out = root / ("out" + tag);
    fs::create_directories(out);
    fs::path report = root / "report";
    fs::remove(report);
    if (!spawn({self.string(), "--run", kit.string(), out.string(), report.string()})) {
      return false;
    }
    std::ifstream in(report);
    long kib = -1;
    in >> kib;
    if (kib > peak) peak = kib;
    return kib >= 0;
  }

  // By hand: cp of the same installed files, cat of the manual parts.
  void learn(const fs::path& model) {
    files = installed_files(model);
    cat = "cat";
    for (int part = 1; part <= 11; ++part) {
      char name[16];
      std::snprintf(name, sizeof name, "MAN%02d.DOC", part);
      cat += ' ';
      cat += plat::testing::shell_quoted((model / name).string());
    }
  }

  bool copy(const std::string& tag) const {
    fs::path dest = root / ("copy" + tag);
    fs::create_directories(dest);
    std::vector<std::string> cp = {"/bin/cp"};
    cp.insert(cp.end(), files.begin(), files.end());
    cp.push_back(dest.string());
    std::string join = cat + " > " + plat::testing::shell_quoted((dest / "QUREL.DOC").string());
    return spawn(cp) && spawn({"/bin/sh", "-c", join});
  }
};

// Side by side, one of each in turn, so that the machine's load falls on both alike; the CPU
// ticks of each side's children, or false when a run failed.
bool run_pairs(Runs& runs, int iterations, long& install_ticks, long& copy_ticks) {
  for (int i = 1; i <= iterations; ++i) {
    Ticks t0 = read_ticks();
    if (!runs.install(std::to_string(i))) {
      std::fprintf(stderr, "install_bench: installation %d failed\n", i);
      return false;
    }
    Ticks t1 = read_ticks();
    if (!runs.copy(std::to_string(i))) {
      std::fprintf(stderr, "install_bench: cp or cat could not be started\n");
      return false;
    }
    Ticks t2 = read_ticks();
    install_ticks += t1.children - t0.children;
    copy_ticks += t2.children - t1.children;
  }
  return true;
}

int main(int argc, char** argv) try {
  set_program_hooks(installer_hooks());
  if (argc == 5 && std::string(argv[1]) == "--run") return run_once(argv[2], argv[3], argv[4]);
  const int iterations = argc >= 2 ? std::atoi(argv[1]) : 20;
  const fs::path self = fs::canonical("/proc/self/exe");
  const fs::path build = self.parent_path().parent_path().parent_path();
  const plat::testing::TempFolder work_folder("qurel-bench");
  const fs::path& root = work_folder.path();

  const kit::KitOptions options = sample_kit_options(build, root);
  kit::KitReport kit_report = kit::build_sample_kit(options);

  // One installation first: it warms the caches and gives the files that cp copies.
  Runs runs{self, root, options.out, 0, {}, {}};
  if (!runs.install("0")) {
    std::fprintf(stderr, "install_bench: the installation failed\n");
    return 1;
  }
  const fs::path model = root / "out0" / "QUREL";
  runs.learn(model);
  long install_ticks = 0;
  long copy_ticks = 0;
  if (!run_pairs(runs, iterations, install_ticks, copy_ticks)) return 1;

  const double install_ms = 10.0 * static_cast<double>(install_ticks) / iterations;
  const double copy_ms = 10.0 * static_cast<double>(copy_ticks) / iterations;
  std::uintmax_t bytes = 0;
  for (const auto& e : fs::directory_iterator(model)) bytes += fs::file_size(e.path());
  std::printf("sample kit: %s archives, %zu files installed, %.1f MiB\n",
              kit_report.compressed ? "-lh5-" : "stored", runs.files.size() + 1,
              static_cast<double>(bytes) / (1024.0 * 1024.0));
  std::printf("installation (headless, QUREL_PACE=0): %.1f ms CPU per run\n", install_ms);
  std::printf("cp + cat of the same files:            %.1f ms CPU per run\n", copy_ms);
  std::printf("ratio: %.2f (target <= 5)\n", copy_ms > 0 ? install_ms / copy_ms : 0.0);
#ifndef __OPTIMIZE__
  std::printf("(built without optimisation: build with -DCMAKE_BUILD_TYPE=Release to measure)\n");
#endif
  std::printf("installer peak memory: %.2f MiB (target <= 8)\n",
              static_cast<double>(runs.peak) / 1024.0);
  return 0;
} catch (const std::exception& e) {
  std::fprintf(stderr, "install_bench: %s\n", e.what());
  return 1;
}
