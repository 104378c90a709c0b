// The master boot record's four primary entries, read as DOS reads them.
#include "platform/dos/partition_table.h"

#include <algorithm>
#include <iterator>

#include "platform/dos/disk_geometry.h"

namespace plat::dos {

namespace {

constexpr std::size_t TABLE_AT = 446;
constexpr std::size_t ENTRY_BYTES = 16;
constexpr std::size_t ENTRY_COUNT = 4;
constexpr std::size_t SIGNATURE_AT = 510;

// FAT12, FAT16 below 32 MB, FAT16, FAT16 with LBA addressing.
constexpr uint8_t FAT_TYPES[] = {0x01, 0x04, 0x06, 0x0E};
constexpr uint8_t EXTENDED_TYPES[] = {0x05, 0x0F, 0x85};
constexpr uint8_t FAT32_TYPES[] = {0x0B, 0x0C};

uint32_t u16(const uint8_t* p) {
  return static_cast<uint32_t>(p[0] | (p[1] << 8));
}
uint32_t u32(const uint8_t* p) {
  return u16(p) | (u16(p + 2) << 16);
}

bool one_of(uint8_t type, const uint8_t* first, const uint8_t* last) {
  return std::find(first, last, type) != last;
}

// A jump and disk parameters that a FAT volume can have: a boot code that starts with a jump
// but leaves the parameters empty is a master boot record's.
bool fat_boot_sector(const uint8_t* s) {
  if (s[0] != 0xEB && s[0] != 0xE9) return false;
  const uint32_t bps = u16(s + 11);
  const uint32_t spc = s[13];
  const bool bps_ok = bps >= SECTOR_BYTES && bps <= 4096 && (bps & (bps - 1)) == 0;
  const bool spc_ok = spc != 0 && (spc & (spc - 1)) == 0;
  return bps_ok && spc_ok && u16(s + 14) != 0 && s[16] != 0 && (s[21] == 0xF0 || s[21] >= 0xF8);
}

// Every entry's status byte is 0 or 0x80, every used entry starts past the table and has
// sectors, and at least one entry is used.
bool partition_table(const uint8_t* s) {
  if (s[SIGNATURE_AT] != 0x55 || s[SIGNATURE_AT + 1] != 0xAA) return false;
  bool used = false;
  for (std::size_t i = 0; i < ENTRY_COUNT; ++i) {
    const uint8_t* e = s + TABLE_AT + i * ENTRY_BYTES;
    if (e[0] != 0 && e[0] != 0x80) return false;
    if (e[4] == 0) continue;
    if (u32(e + 8) == 0 || u32(e + 12) == 0) return false;
    used = true;
  }
  return used;
}

// The oldest diskettes carry no disk parameters, and their boot code may end like a table: an
// image of a diskette's size whose second sector starts with a media byte is a diskette.
bool diskette_without_parameters(const uint8_t* s, std::size_t count, uint64_t image_bytes) {
  const bool diskette_size = std::any_of(
      std::begin(DISK_GEOMETRIES), std::end(DISK_GEOMETRIES),
      [&](const DiskGeometry& g) { return g.image_bytes != 0 && g.image_bytes == image_bytes; });
  return diskette_size && count > SECTOR_BYTES &&
         (s[SECTOR_BYTES] == 0xF0 || s[SECTOR_BYTES] >= 0xF8);
}

}  // namespace

std::optional<VolumePlace> find_volume(const uint8_t* first_sector, std::size_t count,
                                       uint64_t image_bytes, std::string& error) {
  const VolumePlace whole{0, image_bytes, false};
  if (count < SECTOR_BYTES || fat_boot_sector(first_sector) || !partition_table(first_sector) ||
      diskette_without_parameters(first_sector, count, image_bytes)) {
    return whole;
  }
  bool extended = false;
  bool fat32 = false;
  for (std::size_t i = 0; i < ENTRY_COUNT; ++i) {
    const uint8_t* e = first_sector + TABLE_AT + i * ENTRY_BYTES;
    const uint8_t type = e[4];
    if (one_of(type, std::begin(EXTENDED_TYPES), std::end(EXTENDED_TYPES))) extended = true;
    if (one_of(type, std::begin(FAT32_TYPES), std::end(FAT32_TYPES))) fat32 = true;
    if (!one_of(type, std::begin(FAT_TYPES), std::end(FAT_TYPES))) continue;
    const uint64_t offset = uint64_t{u32(e + 8)} * SECTOR_BYTES;
    const uint64_t bytes = uint64_t{u32(e + 12)} * SECTOR_BYTES;
    if (offset == 0 || bytes == 0 || offset > image_bytes || bytes > image_bytes - offset) {
      error = "the FAT partition runs past the end of the image";
      return std::nullopt;
    }
    return VolumePlace{offset, bytes, true};
  }
  if (extended) {
    error = "only a primary FAT partition can be a drive (extended partitions are not read)";
  } else if (fat32) {
    error = "a FAT32 partition cannot be a drive here (FAT12 and FAT16 only)";
  } else {
    error = "the partition table holds no FAT12 or FAT16 partition";
  }
  return std::nullopt;
}

}  // namespace plat::dos
