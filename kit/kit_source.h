// The kit as the user gives it, made into the diskettes of drive A:: one folder (the whole kit),
// one to three diskettes in order (folders or FAT12 images), or a .zip holding either. Every
// fault is a KitError with one line, found before anything is shown.
#pragma once

#include <filesystem>
#include <string>
#include <vector>

namespace qurel_kit {

inline constexpr std::size_t MOST_DISKETTES = 3;

struct KitDiskettes {
  std::vector<std::filesystem::path> diskettes;  // folders or image files, disk 1 first
  // The line naming a disk of the kit that none of the diskettes holds, or empty: said once
  // the first diskette's documents were found readable.
  std::string missing;
};

// given: the command's kit arguments; a zip is unpacked below unpack_to.
KitDiskettes kit_diskettes(const std::vector<std::filesystem::path>& given,
                           const std::filesystem::path& unpack_to);

}  // namespace qurel_kit
