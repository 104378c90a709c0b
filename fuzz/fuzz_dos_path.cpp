// DOS path resolution over a temporary drive C: with a few folders and files, a folder beside
// it that no drive maps, and drive D:. The input is a list of paths, one a line;
// each one is split, changed to, looked up, searched for and made ready for creation. Oracle:
// no path ever resolves to a host file outside the folder of its drive, and neither does the
// current directory. (A link that the host put into a drive's folder is the host's choice and
// is followed; no DOS path can make one.)
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <optional>
#include <string>

#include "fuzz/fuzz_input.h"
#include "platform/dos/dos_drives.h"
#include "platform/dos/dos_files.h"
#include "platform/dos/dos_path.h"
#include "testing/test_drives.h"

namespace fs = std::filesystem;

namespace {

struct Drives {
  plat::headless::TestDrives session;
  fs::path c = fs::weakly_canonical(session.drive('C'));
  fs::path d = fs::weakly_canonical(session.drive('D'));
  Drives() {
    fs::create_directories(c / "KIT" / "SUB");
    std::ofstream(c / "KIT" / "INSTALL.EXE") << "MZ";
    std::ofstream(c / "read.me") << "text";
    const fs::path outside = session.folder("outside");
    std::ofstream(outside / "SECRET.TXT") << "no";
  }
};

bool inside(const fs::path& host, const fs::path& root) {
  const fs::path real = fs::weakly_canonical(host);
  const auto [r, h] = std::mismatch(root.begin(), root.end(), real.begin(), real.end());
  return r == root.end();
}

void check(const std::optional<fs::path>& host, const Drives& drives, std::string_view path) {
  if (!host) return;
  if (!inside(*host, drives.c) && !inside(*host, drives.d)) {
    qurel_fuzz::fail("\"" + std::string(path) + "\" resolves outside its drive: " + host->string());
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size) {
  static Drives drives;
  plat::dos::set_current_drive(2);
  plat::dos::change_directory("C:\\");

  qurel_fuzz::FuzzInput in(data, size);
  while (!in.empty()) {
    const std::string path(in.until('\n'));
    (void)plat::dos::split_path(path);
    (void)plat::dos::valid_pattern(path);
    (void)plat::dos::match_name(path, "INSTALL.EXE");
    plat::dos::change_directory(path);
    for (int drive : {2, 3}) {
      const std::string current = std::string(1, static_cast<char>('A' + drive)) + ":" +
                                  plat::dos::current_directory(drive);
      check(plat::dos::resolve_existing(current), drives, current);
    }
    check(plat::dos::resolve_existing(path), drives, path);
    check(plat::dos::resolve_for_create(path), drives, path);
    for (const plat::dos::FindResult& found : plat::dos::find_all(path)) (void)found;
  }
  return 0;
}
