// What a zip's own central directory says a member is. The archive library takes a member
// that a Unix zip program stored as a named pipe or a device for a plain file, so a kit's name
// given to such a member would come out as an (empty) plain file; the kinds are therefore read
// from the zip's bytes themselves, from the Unix mode of members made on Unix.
#pragma once

#include <cstdint>
#include <filesystem>
#include <optional>
#include <set>
#include <string>
#include <string_view>

namespace qurel_kit {

// Where the central directory lies, from the end of the zip (its last 64 KiB + 22 bytes or
// less, tail_offset being where those begin in the file): nullopt when no end record is found
// or the zip is of the 64-bit kind.
struct ZipDirectory {
  uint64_t offset = 0;
  uint64_t size = 0;
};
std::optional<ZipDirectory> zip_directory(std::string_view tail, uint64_t tail_offset);

// The names of the members the directory's entries make neither a plain file nor a folder (a
// pipe, a device, a link), as the zip stores them; it stops at the first entry that does not
// hold together.
std::set<std::string> odd_members_in(std::string_view directory);

// The same for a zip file; empty when its directory cannot be found or read (the archive
// library judges such a zip alone).
std::set<std::string> odd_zip_members(const std::filesystem::path& zip);

}  // namespace qurel_kit
