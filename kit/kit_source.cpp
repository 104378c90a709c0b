// Finding the diskettes of a kit in what the user gave.
#include "kit/kit_source.h"

#include <algorithm>
#include <string>
#include <system_error>

#include "installer/files/dist_files.h"
#include "kit/diskette_order.h"
#include "kit/kit_error.h"
#include "kit/zip_kit.h"
#include "platform/dos/dos_path.h"
#include "platform/dos/loose_diskette.h"

namespace qurel_kit {

namespace fs = std::filesystem;

namespace {

constexpr const char* KIT_DOCUMENTS[] = {"READ.ME", "INSTALL.DOC"};
constexpr const char* IMAGE_EXTENSIONS[] = {".IMG", ".IMA", ".DSK"};

bool is_image_name(const fs::path& p) {
  const std::string ext = plat::dos::upper(p.extension().string());
  return std::find(std::begin(IMAGE_EXTENSIONS), std::end(IMAGE_EXTENSIONS), ext) !=
         std::end(IMAGE_EXTENSIONS);
}

// The diskette behind a folder or an image; an image that cannot be read is the user's fault.
plat::dos::LooseDiskette open_diskette(const fs::path& p) {
  std::string why;
  std::optional<plat::dos::LooseDiskette> disk = plat::dos::LooseDiskette::open(p, why);
  if (!disk) throw KitError(p.string() + ": not a FAT12 diskette image (" + why + ")");
  return std::move(*disk);
}

// Whether a diskette holds any file of the kit: a distribution file or one of its documents.
bool holds_kit_files(const plat::dos::LooseDiskette& disk) {
  for (const DistFileEntry& row : DIST_FILES) {
    if (disk.has(row.archive_name)) return true;
  }
  return std::any_of(std::begin(KIT_DOCUMENTS), std::end(KIT_DOCUMENTS),
                     [&](const char* name) { return disk.has(name); });
}

// Within an unpacked zip: its diskette images, or else the folders that hold kit files, in
// the order of their names (DISK1 before DISK2).
std::vector<fs::path> diskettes_in(const fs::path& unpacked) {
  std::vector<fs::path> images;
  std::vector<fs::path> folders;
  std::error_code ec;
  if (holds_kit_files(open_diskette(unpacked))) folders.push_back(unpacked);
  for (auto it = fs::recursive_directory_iterator(unpacked, ec);
       !ec && it != fs::recursive_directory_iterator(); it.increment(ec)) {
    const fs::path& p = it->path();
    if (it->is_regular_file(ec) && is_image_name(p)) {
      images.push_back(p);
    } else if (it->is_directory(ec) && holds_kit_files(open_diskette(p))) {
      folders.push_back(p);
    }
  }
  std::vector<fs::path>& found = images.empty() ? folders : images;
  std::sort(found.begin(), found.end());
  return found;
}

}  // namespace

KitDiskettes kit_diskettes(const std::vector<fs::path>& given, const fs::path& unpack_to) {
  if (given.empty()) throw KitError("no kit given");
  std::vector<fs::path> diskettes;
  std::string origin;  // how the user named the kit, for the lines below
  for (const fs::path& p : given) {
    std::error_code ec;
    const fs::file_status status = fs::status(p, ec);
    if (!fs::exists(status)) throw KitError(p.string() + ": no such file or folder");
    // Reading a pipe or a device would wait for its writer for ever, or read without end.
    if (!fs::is_regular_file(status) && !fs::is_directory(status)) {
      throw KitError(p.string() + ": not a file or folder (a kit is a folder, diskette images " +
                     "or an archive of either)");
    }
    // An image is a diskette whatever its bytes look like; any other file that the archive
    // library reads is an archive of the kit.
    if (fs::is_regular_file(status) && (is_zip(p) || (!is_image_name(p) && is_archive(p)))) {
      if (given.size() > 1) {
        throw KitError(p.string() + (is_zip(p) ? ": a zip" : ": an archive") +
                       " is the whole kit; give it alone");
      }
      unpack_zip(p, unpack_to);
      diskettes = diskettes_in(unpack_to);
      if (diskettes.empty())
        throw KitError(p.string() + ": holds no kit (no images, no kit files)");
      origin = p.string() + " holds ";
    } else {
      diskettes.push_back(fs::absolute(p));
    }
  }
  if (diskettes.size() > MOST_DISKETTES) {
    throw KitError(origin + std::to_string(diskettes.size()) +
                   " diskettes: a kit has one to three");
  }
  // Each diskette must be readable, and the first must be the kit's.
  for (const fs::path& p : diskettes) {
    const plat::dos::LooseDiskette disk = open_diskette(p);
    if (&p == &diskettes.front() && !holds_kit_files(disk)) {
      throw KitError(p.string() + ": not the first diskette of a Qurel kit (no READ.ME, " +
                     "INSTALL.DOC or distribution file)");
    }
  }
  DiskOrder order = in_disk_order(diskettes);
  return KitDiskettes{std::move(order.diskettes), std::move(order.missing)};
}

}  // namespace qurel_kit
