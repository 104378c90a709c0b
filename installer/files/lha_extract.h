// Extraction of members from an LHA archive, also one behind the program stub of a DOS
// self-extracting archive, straight into a DOS directory: members are chosen by file name or by
// a DOS wildcard pattern, every member is checked (length and CRC) before it takes its name,
// and only safe members are written, under their bare file name.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>

enum class ExtractStatus {
  Ok,
  NoArchive,    // the archive cannot be opened or holds no member at all
  NoMember,     // no member matches
  Refused,      // a matching member is a link, a device, its path is absolute or climbs out, or
                // it bears the name staged files are written under
  Corrupt,      // a member's data is short or its CRC is wrong
  WriteFailed,  // the output directory refused the file
  DiskFull,     // the disk filled up while the member was written
  ReadFailed,   // the archive could not be read to its end (a read error, not damage)
};

struct ExtractResult {
  ExtractStatus status = ExtractStatus::Ok;
  int installed = 0;   // members put in place
  std::string member;  // the member the status speaks of
};

// Called while a member is written, before its first block and after each one: its DOS name,
// the bytes so far and its full length. It may end the run by throwing; then nothing is left
// under the staging name.
using ExtractProgress = std::function<void(std::string_view name, uint64_t done, uint64_t total)>;

// Extracts every member of archive_path (a DOS path) whose file name matches pattern into
// out_dir (a DOS directory ending with a backslash, which must exist). Members already put in
// place stay when a later one fails; a failed member leaves nothing behind. Of two members of
// one name only the first is installed.
[[nodiscard]] ExtractResult extract_members(std::string_view archive_path, std::string_view pattern,
                                            std::string_view out_dir,
                                            const ExtractProgress& progress = {});

// The archive CRC-16 (polynomial 0xA001, reflected, initial value 0), continued from crc.
uint16_t lha_crc16(uint16_t crc, const void* data, std::size_t count);
