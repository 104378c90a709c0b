// A whole installation of the sample kit from its three 720 KB diskette images into drive C: as
// a 64 MB partitioned FAT16 hard-disk image (made by sfdisk and mkfs.fat, as emulators keep
// it) against the same installation into a host folder as drive C:: headless with scripted
// answers and no pauses, each run a process of its own, the two kinds in turn so that the
// machine's load falls on both alike. Every run gets a fresh copy of the empty image, made and
// brought to the disk before its clock starts. Reports the medians of the wall times with their
// min-max and the median of the paired ratios.
//
//   hard_disk_install_bench [PAIRS]               build the kit, measure, print the report
//   hard_disk_install_bench --run KIND KIT OUT   one installation (KIND: image or folder)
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
#include "platform/pc/clock.h"
#include "platform/pc/face.h"
#include "platform/pc/key_words.h"
#include "platform/pc/keyboard.h"
#include "testing/headless_face.h"
#include "testing/temp_folder.h"
#include "tools/kitbuilder/sample_kit.h"

namespace fs = std::filesystem;

namespace {

// One installation: the three diskettes in drive A: (720 KB), the program's folder D:, the
// output C:\QUREL\ on the image file or the folder out.
int run_once(const std::string& kind, const fs::path& kit, const fs::path& out) {
  plat::headless::Session s;
  plat::set_pace_percent(0);
  std::vector<fs::path> disks;
  for (int d = 1; d <= 3; ++d)
    disks.push_back(kit / "images" / ("DISK" + std::to_string(d) + ".IMG"));
  plat::dos::configure_drive('A', plat::dos::DriveMapping{disks, plat::dos::DiskType::D720, {}});
  s.drive('D', plat::dos::DiskType::Hard, {}, kit / "program");
  if (kind == "image") {
    plat::dos::configure_drive('C', plat::dos::DriveMapping{{out}, {}, {}});
  } else {
    s.drive('C', plat::dos::DiskType::Hard, {}, out);
  }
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
  std::optional<int> code;
  try {
    code = s.run([] { run_installer({"D:\\INSTALL.EXE"}); });
  } catch (const plat::headless::KeysExhausted& e) {
    std::fprintf(stderr, "hard_disk_install_bench: the script ran out of keys\n%s\n", e.what());
    return 1;
  }
  if (s.keys_left() != 0 || !plat::dos::path_exists("C:\\QUREL\\QUREL.DOC")) {
    std::fprintf(stderr, "hard_disk_install_bench: the %s installation did not finish\n",
                 kind.c_str());
    return 1;
  }
  return code.value_or(0);
}

double median(std::vector<double> v) {
  std::sort(v.begin(), v.end());
  const std::size_t n = v.size();
  return n % 2 ? v[n / 2] : (v[n / 2 - 1] + v[n / 2]) / 2;
}

void report(const char* label, const std::vector<double>& ms) {
  std::printf("%-34s median %7.1f ms  (min %.1f, max %.1f)\n", label, median(ms),
              *std::min_element(ms.begin(), ms.end()), *std::max_element(ms.begin(), ms.end()));
}

// The image kit, and the empty 64 MB hard-disk image every run starts from.
bool make_kits(const fs::path& root) {
  kit::KitOptions options;
  options.out = root / "images";
  options.images = true;
  kit::build_sample_kit(options);
  fs::rename(kit::program_folder(options), root / "program");
  std::ofstream(root / "program" / "LIST.COM") << "viewer";  // its start is only logged
  const std::string img = "'" + (root / "empty.img").string() + "'";
  const std::string make = "truncate -s 64M " + img +
                           " && printf 'label: dos\\nstart=2048, type=6\\n' | sfdisk -q " + img +
                           " && mkfs.fat -F 16 --offset 2048 " + img + " > /dev/null";
  if (std::system(make.c_str()) != 0) {
    std::fprintf(stderr, "hard_disk_install_bench: sfdisk or mkfs.fat could not make the image\n");
    return false;
  }
  return true;
}

// One whole installation of the kind, in a process of its own; its wall time in ms.
double install(const fs::path& self, const fs::path& root, const std::string& kind, int i) {
  const fs::path out = root / "out" / (kind + std::to_string(i));
  fs::create_directories(out.parent_path());
  if (kind == "image") {
    // On the disk before the clock starts, as a user's image is: otherwise the run's first
    // flush would write the whole copy.
    fs::copy_file(root / "empty.img", out);
    const int fd = ::open(out.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0 || ::fsync(fd) != 0) {
      std::fprintf(stderr, "hard_disk_install_bench: the image copy cannot be flushed\n");
      std::exit(1);
    }
    ::close(fd);
  } else {
    fs::create_directories(out);
  }
  const auto t0 = std::chrono::steady_clock::now();
  const plat::StartResult r =
      plat::spawn_and_wait(self, {self.string(), "--run", kind, root.string(), out.string()}, {});
  const auto t1 = std::chrono::steady_clock::now();
  if (r != plat::StartResult::Started ||
      (kind == "folder" && !fs::exists(out / "QUREL" / "QUREL.DOC"))) {
    std::fprintf(stderr, "hard_disk_install_bench: the %s installation failed\n", kind.c_str());
    std::exit(1);
  }
  fs::remove_all(out);
  return std::chrono::duration<double, std::milli>(t1 - t0).count();
}

}  // namespace

int main(int argc, char** argv) try {
  set_program_hooks(installer_hooks());
  if (argc == 5 && std::string(argv[1]) == "--run") return run_once(argv[2], argv[3], argv[4]);
  const int pairs = argc >= 2 ? std::max(1, std::atoi(argv[1])) : 21;
  const fs::path self = fs::canonical("/proc/self/exe");
  const plat::testing::TempFolder work_folder("qurel-hard-disk-bench");
  const fs::path& root = work_folder.path();
  if (!make_kits(root)) return 1;

  install(self, root, "folder", 0);  // warms the caches
  install(self, root, "image", 0);
  std::vector<double> folders, images, ratios;
  for (int i = 1; i <= pairs; ++i) {
    folders.push_back(install(self, root, "folder", i));
    images.push_back(install(self, root, "image", i));
    ratios.push_back(images.back() / folders.back());
  }
  std::printf("whole installation, %d pairs (headless, no pauses, one process each):\n", pairs);
  report("into a folder as C:", folders);
  report("into a 64 MB FAT16 image as C:", images);
  std::printf("image / folder, paired:            median %.2f  (min %.2f, max %.2f; goal <= 1.1)\n",
              median(ratios), *std::min_element(ratios.begin(), ratios.end()),
              *std::max_element(ratios.begin(), ratios.end()));
#ifndef __OPTIMIZE__
  std::printf("(built without optimisation: build with -DCMAKE_BUILD_TYPE=Release to measure)\n");
#endif
  return 0;
} catch (const std::exception& e) {
  std::fprintf(stderr, "hard_disk_install_bench: %s\n", e.what());
  return 1;
}
