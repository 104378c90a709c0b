/*
 * Finds the central directory from the last bytes of a zip, walks its entries and collects the
 * names whose Unix mode is neither a plain file nor a folder. odd_zip_members does the file
 * reading and hands byte ranges to zip_directory and then to odd_members_in, which read their
 * numbers through le. A step that fails in the reading gives an empty set.
 */
#include "kit/zip_member_kinds.h"

#include <algorithm>
#include <fstream>
#include <system_error>

namespace qurel_kit {

namespace {

constexpr uint32_t END_SIGNATURE = 0x06054b50;
constexpr uint32_t ENTRY_SIGNATURE = 0x02014b50;
constexpr std::size_t END_BYTES = 22;
constexpr std::size_t ENTRY_BYTES = 46;
constexpr std::size_t MOST_COMMENT = 0xFFFF;
// A kit's directory is a few kilobytes; a larger one is not read.
constexpr uint64_t MOST_DIRECTORY = 16ull * 1024 * 1024;
constexpr unsigned UNIX_SYSTEM = 3;
constexpr uint32_t TYPE_MASK = 0170000;
constexpr uint32_t PLAIN_FILE = 0100000;
constexpr uint32_t FOLDER = 0040000;

// Builds the number from its highest byte down: 50 4B 05 06 becomes 0x06054b50. The cast keeps
// bytes above 0x7F from being sign-extended. The caller makes sure that at + count lies within
// bytes.
uint32_t le(std::string_view bytes, std::size_t at, int count) {
  uint32_t value = 0;
  for (int i = count - 1; i >= 0; --i) {
    value = (value << 8) | static_cast<uint8_t>(bytes[at + static_cast<std::size_t>(i)]);
  }
  return value;
}

}  // namespace

std::optional<ZipDirectory> zip_directory(std::string_view tail, uint64_t tail_offset) {
  if (tail.size() < END_BYTES) return std::nullopt;
  // Searches backwards, since a comment may follow the end record: a tail of 100 bytes is tried at
  // 78 first and at 0 last.
  for (std::size_t at = tail.size() - END_BYTES + 1; at-- > 0;) {
    if (le(tail, at, 4) != END_SIGNATURE) continue;
    const uint32_t size = le(tail, at + 12, 4);
    const uint32_t offset = le(tail, at + 16, 4);
    if (size == 0xFFFFFFFF || offset == 0xFFFFFFFF) return std::nullopt;
    // The directory must end at or before its end record. The sum is taken in 64 bits so that two
    // large fields cannot wrap.
    if (static_cast<uint64_t>(offset) + size > tail_offset + at) return std::nullopt;
    return ZipDirectory{offset, size};
  }
  return std::nullopt;
}

std::set<std::string> odd_members_in(std::string_view directory) {
  std::set<std::string> odd;
  std::size_t at = 0;
  while (at + ENTRY_BYTES <= directory.size() && le(directory, at, 4) == ENTRY_SIGNATURE) {
    const unsigned system = le(directory, at + 4, 2) >> 8;
    const std::size_t name_length = le(directory, at + 28, 2);
    const std::size_t next =
        at + ENTRY_BYTES + name_length + le(directory, at + 30, 2) + le(directory, at + 32, 2);
    if (next > directory.size()) break;
    // The upper 16 bits hold the Unix mode: 0x11A40000 gives 0010644, whose type 0010000 is a
    // pipe.
    const uint32_t type = (le(directory, at + 38, 4) >> 16) & TYPE_MASK;
    if (system == UNIX_SYSTEM && type != 0 && type != PLAIN_FILE && type != FOLDER) {
      odd.insert(std::string(directory.substr(at + ENTRY_BYTES, name_length)));
    }
    at = next;
  }
  return odd;
}

std::set<std::string> odd_zip_members(const std::filesystem::path& zip) {
  std::error_code ec;
  const uint64_t file_size = std::filesystem::file_size(zip, ec);
  if (ec) return {};
  std::ifstream in(zip, std::ios::binary);
  const uint64_t tail_bytes = std::min<uint64_t>(file_size, END_BYTES + MOST_COMMENT);
  const uint64_t tail_offset = file_size - tail_bytes;
  // Both sizes are bounded above (the tail's by its constants, the directory's just checked).
  std::string tail(static_cast<std::size_t>(tail_bytes), '\0');
  in.seekg(static_cast<std::streamoff>(tail_offset));
  if (!in.read(tail.data(), static_cast<std::streamsize>(tail.size()))) return {};
  const std::optional<ZipDirectory> where = zip_directory(tail, tail_offset);
  if (!where || where->size > MOST_DIRECTORY) return {};
  std::string directory(static_cast<std::size_t>(where->size), '\0');
  in.seekg(static_cast<std::streamoff>(where->offset));
  if (!in.read(directory.data(), static_cast<std::streamsize>(directory.size()))) return {};
  return odd_members_in(directory);
}

}  // namespace qurel_kit
