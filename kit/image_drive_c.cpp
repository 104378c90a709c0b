// Looking into an image as drive C: through the DOS drives, as INSTALL sees it.
#include "kit/image_drive_c.h"

#include <vector>

#include "kit/kit_error.h"
#include "platform/dos/dos_drives.h"
#include "platform/dos/dos_files.h"
#include "platform/dos/output_lock.h"
#include "platform/settings/setup_error.h"

namespace qurel_kit {

namespace {

namespace dos = plat::dos;

// A location has room for 49 characters: a few levels below the root are all an installation
// can be in.
constexpr int DEEPEST_LEVEL = 6;
constexpr int DRIVE_C = 2;

std::string file_bytes(const std::string& path) {
  std::string out;
  auto f = dos::open_file(path);
  if (!f) return out;
  char buffer[8192];
  for (long n; (n = f->read(buffer, sizeof buffer)) > 0;) out.append(buffer, buffer + n);
  return out;
}

void collect(const std::string& folder, int level, QurelFiles& out) {
  for (const dos::FindResult& r : dos::find_all(folder + "*.*", dos::ATTR_ANY)) {
    if (r.attrib & dos::ATTR_DIRECTORY) {
      if (level < DEEPEST_LEVEL) collect(folder + r.name + "\\", level + 1, out);
    } else if (r.name == "QUREL.EXE" || r.name == "QUREL.CFG") {
      out[folder + r.name] = file_bytes(folder + r.name);
    }
  }
}

}  // namespace

QurelFiles image_qurel_files(const std::filesystem::path& image) {
  try {
    dos::configure_drive('C', dos::DriveMapping{{image}, dos::DiskType::Hard, {}});
  } catch (const plat::SetupError& e) {
    throw KitError(image.string() + ": " + e.what());
  }
  // Looked at only while no other run writes it; INSTALL takes the lock again for its writes.
  dos::OutputLock lock;
  const dos::LockResult locked = dos::lock_drive(DRIVE_C, lock);
  if (locked == dos::LockResult::Busy) {
    throw KitError(image.string() + " is being written by another installation");
  }
  QurelFiles found;
  collect("C:\\", 0, found);
  return found;
}

std::optional<std::string> changed_qurel_folder(const QurelFiles& before, const QurelFiles& after) {
  // The executable names the installation before the configuration does.
  std::optional<std::string> folder;
  for (const char* name : {"QUREL.CFG", "QUREL.EXE"}) {
    for (const auto& [path, bytes] : after) {
      if (path.size() < 10 || path.compare(path.size() - 9, 9, name) != 0) continue;
      const auto old = before.find(path);
      if (old == before.end() || old->second != bytes) folder = path.substr(0, path.size() - 9);
    }
  }
  return folder;
}

}  // namespace qurel_kit
