// Drives over temporary folders.
#include "testing/test_drives.h"

#include <string>
#include <system_error>

namespace plat::headless {

namespace fs = std::filesystem;

TestDrives::TestDrives() {
  dos::clear_drives();
}

TestDrives::~TestDrives() {
  // Unmapping comes first: base_ is destroyed only after this body has run.
  dos::clear_drives();
}

fs::path TestDrives::folder(std::string_view name) {
  fs::path p = base_ / std::string(name);
  std::error_code ec;
  while (fs::exists(p, ec)) {
    // The counter is shared by all names: asking for "kit", "kit", "a", "a" gives kit, kit-1, a,
    // a-2.
    p = base_ / (std::string(name) + "-" + std::to_string(++folders_made_));
  }
  fs::create_directories(p);
  // canonical fails on a path that does not exist, so the folder is made first.
  return fs::canonical(p);
}

fs::path TestDrives::drive(char letter, dos::DiskType type, std::optional<uint32_t> fixed_free,
                           fs::path folder) {
  // The parameter hides the method of the same name, hence this->.
  if (folder.empty()) folder = this->folder(std::string("drive-") + letter);
  dos::configure_drive(letter, dos::DriveMapping{{folder}, type, fixed_free});
  return folder;
}

}  // namespace plat::headless
