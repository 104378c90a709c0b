// Whole installations of the sample kit where disk images stand in for drives, each paired with
// the same installation on host folders: from its three 720 KB diskette images against three
// diskette folders holding the same files (into a folder), and into drive C: as a 64 MB
// partitioned FAT16 hard-disk image (made by sfdisk and mkfs.fat, as emulators keep it) against
// a host folder as C: (from the images). Headless with scripted answers (Ctrl-F4 at each
// diskette prompt) and no pauses, each run a process of its own, the two kinds of a pair in
// turn so that the machine's load falls on both alike. Every run into the image gets a fresh
// copy of the empty image, made and brought to the disk before its clock starts. Reports the
// medians of the wall times with their min-max, the median of the paired ratios, and the
// flushes (fsync and fdatasync) each kind of run made.
//
//   image_install_bench [PAIRS] [from|into]   build the kit, measure (both comparisons unless one
//                                             is named), print the report
//   image_install_bench --run FROM INTO KIT OUT  one installation (FROM: images or folders, INTO:
//                                                image or folder)
#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <exception>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "installer/sequence/main_sequence.h"
#include "installer/status/status_messages.h"
#include "platform/dos/dos_files.h"
#include "platform/dos/file_faults.h"
#include "platform/pc/clock.h"
#include "platform/pc/face.h"
#include "platform/pc/key_words.h"
#include "platform/pc/keyboard.h"
#include "testing/headless_face.h"
#include "testing/temp_folder.h"
#include "tools/kitbuilder/sample_kit.h"

namespace fs = std::filesystem;

namespace {

// The file a run leaves its count of flushes in, beside its output.
fs::path flush_count_file(const fs::path& out) {
  return out.string() + ".flushes";
}

// Every flush the drives make is offered to the fault hook first: it counts them and lets each
// through.
void count_flushes(long& flushes) {
  plat::dos::set_fault_hook([&flushes](plat::dos::FileChange change) {
    if (change == plat::dos::FileChange::Sync) ++flushes;
    return true;
  });
}

// The answers of one installation: the three diskettes in drive A:, C:\QUREL\ as offered.
void script_answers(plat::headless::Session& s) {
  s.on_child("LIST.COM", plat::StartResult::Started);
  for (char c : {'n', '1', '1'}) s.key_at_wait(static_cast<uint8_t>(c));
  s.key_at_wait(key_word_for_char('x'));
  for (int i = 0; i < 3; ++i) s.key_at_wait(KEY_BACKSPACE);
  s.type_at_wait("A:\\\r");
  s.key_at_wait(KEY_ENTER);  // C:\QUREL\ as offered
  s.key_at_wait(KEY_ENTER);  // the standard TNC
  for (int disk = 2; disk <= 3; ++disk) {
    s.key_at_wait(KEY_CTRL_F4);
    s.key_at_wait(KEY_ENTER);
  }
  s.key_at_wait(KEY_ESC);    // the settings form as it stands
  s.key_at_wait(KEY_ENTER);  // the manual's closing note
}

// One installation: the three diskettes (images or folders) in drive A: (720 KB), the program's
// folder D:, the output C:\QUREL\ on the image file or the folder out.
int run_once(const std::string& from, const std::string& into, const fs::path& kit,
             const fs::path& out) {
  long flushes = 0;
  count_flushes(flushes);
  plat::headless::Session s;
  plat::set_pace_percent(0);
  std::vector<fs::path> disks;
  for (int d = 1; d <= 3; ++d) {
    const std::string n = std::to_string(d);
    disks.push_back(kit / from / (from == "images" ? "DISK" + n + ".IMG" : "DISK" + n));
  }
  plat::dos::configure_drive('A', plat::dos::DriveMapping{disks, plat::dos::DiskType::D720, {}});
  s.drive('D', plat::dos::DiskType::Hard, {}, kit / "program");
  if (into == "image") {
    plat::dos::configure_drive('C', plat::dos::DriveMapping{{out}, {}, {}});
  } else {
    s.drive('C', plat::dos::DiskType::Hard, {}, out);
  }
  script_answers(s);
  std::optional<int> code;
  try {
    code = s.run([] { run_installer({"D:\\INSTALL.EXE"}); });
  } catch (const plat::headless::KeysExhausted& e) {
    std::fprintf(stderr, "image_install_bench: the script ran out of keys\n%s\n", e.what());
    return 1;
  }
  if (s.keys_left() != 0 || !plat::dos::path_exists("C:\\QUREL\\QUREL.DOC")) {
    std::fprintf(stderr, "image_install_bench: the installation from %s into %s did not finish\n",
                 from.c_str(), into.c_str());
    return 1;
  }
  std::ofstream(flush_count_file(out)) << flushes << "\n";
  return code.value_or(0);
}

double median(std::vector<double> v) {
  std::sort(v.begin(), v.end());
  const std::size_t n = v.size();
  return n % 2 ? v[n / 2] : (v[n / 2 - 1] + v[n / 2]) / 2;
}

struct Runs {
  std::vector<double> ms;
  std::vector<double> flushes;
};

void report(const char* label, const Runs& runs) {
  const std::vector<double>& ms = runs.ms;
  std::printf("%-34s median %7.1f ms  (min %.1f, max %.1f)  flushes %.0f (%.0f-%.0f)\n", label,
              median(ms), *std::min_element(ms.begin(), ms.end()),
              *std::max_element(ms.begin(), ms.end()), median(runs.flushes),
              *std::min_element(runs.flushes.begin(), runs.flushes.end()),
              *std::max_element(runs.flushes.begin(), runs.flushes.end()));
}

void report_ratio(const char* label, const std::vector<double>& ratios, const char* goal) {
  std::printf("%-34s median %.2f  (min %.2f, max %.2f; %s)\n", label, median(ratios),
              *std::min_element(ratios.begin(), ratios.end()),
              *std::max_element(ratios.begin(), ratios.end()), goal);
}

// The image kit, the same files copied out of each image into a diskette folder (by mcopy),
// and the empty 64 MB hard-disk image every run into an image starts from; false when a tool
// failed.
bool make_kits(const fs::path& root) {
  kit::KitOptions options;
  options.out = root / "images";
  options.images = true;
  kit::build_sample_kit(options);
  fs::rename(kit::program_folder(options), root / "program");
  std::ofstream(root / "program" / "LIST.COM") << "viewer";  // its start is only logged
  for (int d = 1; d <= 3; ++d) {
    const fs::path folder = root / "folders" / ("DISK" + std::to_string(d));
    fs::create_directories(folder);
    const std::string copy = "mcopy -n -i '" + kit::disk_image(options, d).string() + "' '::*' '" +
                             folder.string() + "'";
    if (std::system(copy.c_str()) != 0) {
      std::fprintf(stderr, "image_install_bench: mcopy could not copy the image out\n");
      return false;
    }
  }
  const std::string img = "'" + (root / "empty.img").string() + "'";
  const std::string make = "truncate -s 64M " + img +
                           " && printf 'label: dos\\nstart=2048, type=6\\n' | sfdisk -q " + img +
                           " && mkfs.fat -F 16 --offset 2048 " + img + " > /dev/null";
  if (std::system(make.c_str()) != 0) {
    std::fprintf(stderr, "image_install_bench: sfdisk or mkfs.fat could not make the image\n");
    return false;
  }
  return true;
}

// The output of a run: a folder, or a copy of the empty image on the disk before the clock
// starts, as a user's image is (otherwise the run's first flush would write the whole copy).
void prepare_output(const fs::path& root, const std::string& into, const fs::path& out) {
  fs::create_directories(out.parent_path());
  if (into != "image") {
    fs::create_directories(out);
    return;
  }
  fs::copy_file(root / "empty.img", out);
  const int fd = ::open(out.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0 || ::fsync(fd) != 0) {
    std::fprintf(stderr, "image_install_bench: the image copy cannot be flushed\n");
    std::exit(1);
  }
  ::close(fd);
}

// One whole installation of the kinds, in a process of its own: its wall time in ms, and its
// flushes added to runs.
double install(const fs::path& self, const fs::path& root, const std::string& from,
               const std::string& into, int i, Runs* runs = nullptr) {
  const fs::path out = root / "out" / (from + "-" + into + std::to_string(i));
  prepare_output(root, into, out);
  const auto t0 = std::chrono::steady_clock::now();
  const plat::StartResult r = plat::spawn_and_wait(
      self, {self.string(), "--run", from, into, root.string(), out.string()}, {});
  const auto t1 = std::chrono::steady_clock::now();
  long flushes = -1;
  std::ifstream(flush_count_file(out)) >> flushes;
  if (r != plat::StartResult::Started || flushes < 0 ||
      (into == "folder" && !fs::exists(out / "QUREL" / "QUREL.DOC"))) {
    std::fprintf(stderr, "image_install_bench: the installation from %s into %s failed\n",
                 from.c_str(), into.c_str());
    std::exit(1);
  }
  fs::remove_all(out);
  fs::remove(flush_count_file(out));
  const double ms = std::chrono::duration<double, std::milli>(t1 - t0).count();
  if (runs) {
    runs->ms.push_back(ms);
    runs->flushes.push_back(static_cast<double>(flushes));
  }
  return ms;
}

// Pairs of a run on host folders and the same with an image in their place, in turn.
void compare(const fs::path& self, const fs::path& root, int pairs, bool into_image) {
  const std::string from_a = into_image ? "images" : "folders";
  const std::string from_b = "images";
  const std::string into_b = into_image ? "image" : "folder";
  install(self, root, from_a, "folder", 0);  // warms the caches
  install(self, root, from_b, into_b, 0);
  Runs folders;
  Runs images;
  std::vector<double> ratios;
  for (int i = 1; i <= pairs; ++i) {
    const double a = install(self, root, from_a, "folder", i, &folders);
    ratios.push_back(install(self, root, from_b, into_b, i, &images) / a);
  }
  std::printf("whole installation, %d pairs (headless, no pauses, one process each):\n", pairs);
  if (into_image) {
    report("into a folder as C:", folders);
    report("into a 64 MB FAT16 image as C:", images);
    report_ratio("image / folder, paired:", ratios, "goal <= 1.1");
  } else {
    report("from three folders:", folders);
    report("from three 720 KB images:", images);
    report_ratio("images / folders, paired:", ratios, "target <= 2");
  }
}

}  // namespace

int main(int argc, char** argv) try {
  set_program_hooks(installer_hooks());
  if (argc == 6 && std::string(argv[1]) == "--run") {
    return run_once(argv[2], argv[3], argv[4], argv[5]);
  }
  const int pairs = argc >= 2 ? std::max(1, std::atoi(argv[1])) : 21;
  const std::string only = argc >= 3 ? argv[2] : "";
  const fs::path self = fs::canonical("/proc/self/exe");
  const plat::testing::TempFolder work_folder("qurel-image-bench");
  const fs::path& root = work_folder.path();
  if (!make_kits(root)) return 1;
  if (only != "into") compare(self, root, pairs, false);
  if (only != "from") compare(self, root, pairs, true);
#ifndef __OPTIMIZE__
  std::printf("(built without optimisation: build with -DCMAKE_BUILD_TYPE=Release to measure)\n");
#endif
  return 0;
} catch (const std::exception& e) {
  std::fprintf(stderr, "image_install_bench: %s\n", e.what());
  return 1;
}
