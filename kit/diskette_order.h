// The diskettes of a kit in the order their contents show: each one is the disk of the
// distribution files it holds (the kit's documents are on disk 1), whatever order the user
// named them in, and a disk none of them holds is missing, said in one line before INSTALL
// would ask for it in vain.
#pragma once

#include <filesystem>
#include <string>
#include <vector>

namespace qurel_kit {

struct DiskOrder {
  std::vector<std::filesystem::path> diskettes;  // in the order of the disks they hold
  std::string missing;  // the line naming the disk (or disks) none of them holds, or empty
};

// The diskettes (folders or images, each readable) in the order of the disks they hold.
DiskOrder in_disk_order(const std::vector<std::filesystem::path>& given);

}  // namespace qurel_kit
