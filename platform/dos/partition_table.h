// Where the FAT volume of a disk image lies: a hard-disk image as PC emulators keep it starts
// with a master boot record whose first FAT partition is the drive; an image that starts with
// a FAT boot sector (a diskette, or a hard disk formatted without partitions) is the volume
// whole.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>

namespace plat::dos {

struct VolumePlace {
  uint64_t offset = 0;  // bytes from the start of the image
  uint64_t bytes = 0;   // of the volume
  bool partitioned = false;
};

// From the image's first two sectors (fewer bytes for a short image) and its size: where the volume
// is, or nullopt with a one-line reason in error for a partition table without a FAT
// partition we can use (extended partitions and FAT32 are named as such) or one that runs past
// the end of the image.
std::optional<VolumePlace> find_volume(const uint8_t* first_sector, std::size_t count,
                                       uint64_t image_bytes, std::string& error);

}  // namespace plat::dos
