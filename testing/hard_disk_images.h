// Hard-disk images for the tests, as PC emulators keep drive C:: a partition table written by
// sfdisk, the partition formatted by mkfs.fat in place, filled and read by mtools at the
// partition's offset, and checked by fsck.fat on a copy of the partition alone.
#pragma once

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "testing/fat_images.h"

namespace hard_disk_images {

using fat_images::run_tool;
using fat_images::shell_quoted;
using fat_images::ToolResult;

constexpr uint64_t FIRST_SECTOR = 2048;  // where sfdisk starts the first partition
constexpr uint64_t PARTITION_OFFSET = FIRST_SECTOR * 512;

struct HardDisk {
  std::filesystem::path image;
  uint64_t offset = PARTITION_OFFSET;  // of the FAT volume in the image
  ToolResult made;                     // the tools' output, status 0 when all went well

  // mtools' name of the volume ("disk.img@@1048576").
  std::string mtools_image() const { return image.string() + "@@" + std::to_string(offset); }
};

// An image of megabytes with one primary partition of the type (hex, "6") from first_sector,
// formatted with mkfs.fat's FAT width (12, 16 or 32) and further options ("-s 64").
inline HardDisk make_hard_disk(const std::filesystem::path& image, int megabytes, const char* type,
                               int fat_bits, const std::string& options = "",
                               uint64_t first_sector = FIRST_SECTOR) {
  std::filesystem::remove(image);
  HardDisk disk{image, first_sector * 512, {}};
  const std::string img = shell_quoted(image.string());
  disk.made =
      run_tool("truncate -s " + std::to_string(megabytes) + "M " + img +
               " && printf 'label: dos\\nstart=" + std::to_string(first_sector) + ", type=" + type +
               "\\n' | sfdisk -q " + img + " && mkfs.fat -F " + std::to_string(fat_bits) + " " +
               options + " --offset " + std::to_string(first_sector) + " " + img);
  return disk;
}

// A FAT16 volume of megabytes made by mkfs.fat as a whole image, without a partition table.
inline HardDisk make_whole_disk(const std::filesystem::path& image, int megabytes) {
  std::filesystem::remove(image);
  HardDisk disk{image, 0, {}};
  disk.made = run_tool("mkfs.fat -F 16 -C " + shell_quoted(image.string()) + " " +
                       std::to_string(megabytes * 1024));
  return disk;
}

// The diskette images' tools, at the partition's offset.
inline ToolResult put(const HardDisk& d, const std::filesystem::path& host,
                      const std::string& dos_name) {
  return fat_images::put(d.mtools_image(), host, dos_name);
}

inline std::string read_back(const HardDisk& d, const std::string& dos_name) {
  return fat_images::read_back(d.mtools_image(), dos_name);
}

// mdir's listing of a directory ("QUREL"), bare: one "NAME EXT" line a file.
inline std::string listing(const HardDisk& d, const std::string& dir) {
  return run_tool("mdir -b -i " + shell_quoted(d.mtools_image()) + " " + shell_quoted("::" + dir))
      .output;
}

inline long long free_bytes(const HardDisk& d) {
  return fat_images::mdir_free(d.mtools_image());
}

// fsck.fat -n on a copy of the partition alone (it reads no partition table).
inline ToolResult check(const HardDisk& d) {
  const std::filesystem::path part = d.image.string() + ".part";
  const std::string copy = "dd status=none bs=512 skip=" + std::to_string(d.offset / 512) +
                           " if=" + shell_quoted(d.image.string()) +
                           " of=" + shell_quoted(part.string());
  ToolResult r = run_tool(copy);
  if (r.status == 0) r = fat_images::check(part);
  std::filesystem::remove(part);
  return r;
}

}  // namespace hard_disk_images
