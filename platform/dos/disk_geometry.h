// The formats of the diskette kinds a drive can have: media descriptor, cluster size, data
// clusters and root directory entries of a freshly formatted diskette of each kind.
#pragma once

#include <cstdint>
#include <iterator>

namespace plat::dos {

enum class DiskType { D360, D720, D1200, D1440, Hard };

struct DiskGeometry {
  DiskType type;
  uint8_t media;
  uint32_t sectors_per_cluster;
  uint32_t clusters;      // data clusters; 0 for a hard disk (its room comes from the host)
  uint32_t root_entries;  // entries of the fixed root directory; 0 for a hard disk
  uint32_t image_bytes;   // the size of a raw image of the diskette; 0 for a hard disk
};

constexpr uint32_t SECTOR_BYTES = 512;
constexpr uint32_t DIR_ENTRY_BYTES = 32;

constexpr DiskGeometry DISK_GEOMETRIES[] = {
    {DiskType::D360, 0xFD, 2, 354, 112, 368640},
    {DiskType::D720, 0xF9, 2, 713, 112, 737280},
    {DiskType::D1200, 0xF9, 1, 2371, 224, 1228800},
    {DiskType::D1440, 0xF0, 1, 2847, 224, 1474560},
    {DiskType::Hard, 0xF8, 64, 0, 0, 0},
};

constexpr const DiskGeometry& geometry_of(DiskType type) {
  for (const DiskGeometry& g : DISK_GEOMETRIES) {
    if (g.type == type) return g;
  }
  return DISK_GEOMETRIES[std::size(DISK_GEOMETRIES) - 1];
}

}  // namespace plat::dos
