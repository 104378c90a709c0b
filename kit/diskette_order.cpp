// Ordering a kit's diskettes by what they hold.
#include "kit/diskette_order.h"

#include <algorithm>
#include <limits>
#include <optional>
#include <set>
#include <string>

#include "installer/files/dist_files.h"
#include "platform/dos/loose_diskette.h"

namespace qurel_kit {

namespace fs = std::filesystem;

namespace {

constexpr int FIRST_DISK = 1;
constexpr const char* FIRST_DISK_DOCUMENTS[] = {"READ.ME", "INSTALL.DOC"};

struct Held {
  fs::path diskette;
  std::set<int> disks;
};

Held disks_held(const fs::path& diskette) {
  Held held{diskette, {}};
  std::string why;
  const std::optional<plat::dos::LooseDiskette> disk =
      plat::dos::LooseDiskette::open(diskette, why);
  if (!disk) return held;
  for (const DistFileEntry& row : DIST_FILES) {
    if (disk->has(row.archive_name)) held.disks.insert(row.disk);
  }
  for (const char* doc : FIRST_DISK_DOCUMENTS) {
    if (disk->has(doc)) held.disks.insert(FIRST_DISK);
  }
  return held;
}

int first_disk(const Held& h) {
  return h.disks.empty() ? std::numeric_limits<int>::max() : *h.disks.begin();
}

// "diskette 2 of the kit is missing (none of those given holds MAN01@.EXE)", or the same for
// several.
std::string missing_line(const std::vector<int>& missing) {
  std::string disks;
  std::string files;
  for (std::size_t i = 0; i < missing.size(); ++i) {
    const char* joint = i == 0 ? "" : (i + 1 == missing.size() ? " and " : ", ");
    disks += joint + std::to_string(missing[i]);
    for (const DistFileEntry& row : DIST_FILES) {
      if (row.disk != missing[i]) continue;
      files += std::string(joint) + row.archive_name;
      break;
    }
  }
  const bool one = missing.size() == 1;
  return std::string(one ? "diskette " : "diskettes ") + disks + " of the kit " +
         (one ? "is" : "are") + " missing (none of those given holds " + files + ")";
}

}  // namespace

DiskOrder in_disk_order(const std::vector<fs::path>& given) {
  std::vector<Held> held;
  std::set<int> all;
  for (const fs::path& d : given) {
    held.push_back(disks_held(d));
    all.insert(held.back().disks.begin(), held.back().disks.end());
  }
  int last_disk = FIRST_DISK;
  for (const DistFileEntry& row : DIST_FILES)
    last_disk = std::max(last_disk, static_cast<int>(row.disk));
  std::vector<int> missing;
  for (int disk = FIRST_DISK; disk <= last_disk; ++disk) {
    if (all.count(disk) == 0) missing.push_back(disk);
  }
  // A diskette is placed by the first disk it holds; one that holds none goes last.
  std::stable_sort(held.begin(), held.end(),
                   [](const Held& a, const Held& b) { return first_disk(a) < first_disk(b); });
  DiskOrder order;
  order.diskettes.reserve(held.size());
  for (const Held& h : held) order.diskettes.push_back(h.diskette);
  if (!missing.empty()) order.missing = missing_line(missing);
  return order;
}

}  // namespace qurel_kit
