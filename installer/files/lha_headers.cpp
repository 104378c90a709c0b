#include "installer/files/lha_headers.h"

#include <vector>

#include "installer/files/lha_extract.h"

namespace {

constexpr std::size_t BASE = 22;  // the fixed part that every level begins with
constexpr std::size_t LEVEL_AT = 20;
constexpr std::size_t STAMP_AT = 15;
constexpr uint8_t EXT_HEADER_CRC = 0x00;
constexpr uint8_t EXT_FILE_NAME = 0x01;
constexpr uint8_t EXT_FOLDER = 0x02;
constexpr uint8_t EXT_UNIX_MODE = 0x50;
constexpr unsigned UNIX_TYPE_MASK = 0170000u;
constexpr unsigned UNIX_PLAIN_FILE = 0100000u;

uint16_t get16(std::span<const uint8_t> b, std::size_t at) {
  return static_cast<uint16_t>(b[at] | (b[at + 1] << 8));
}

uint32_t get32(std::span<const uint8_t> b, std::size_t at) {
  return get16(b, at) | (static_cast<uint32_t>(get16(b, at + 2)) << 16);
}

std::string_view text(std::span<const uint8_t> b, std::size_t at, std::size_t n) {
  return {reinterpret_cast<const char*>(b.data() + at), n};
}

bool is_separator(char c) {
  return c == '/' || c == '\\' || static_cast<uint8_t>(c) == 0xFF;
}

bool looks_like_method(std::span<const uint8_t> b) {
  return b[2] == '-' && b[6] == '-' && b[3] == 'l';
}

// Where the first extension's size field stands, or 0 where the level has none.
std::size_t first_extension(std::span<const uint8_t> b, int level) {
  if (level == 1) return BASE + b[21] + 3;  // the name, then the CRC and the OS id
  if (level == 2) return 24;
  return 0;
}

// Calls visit(type, offset of its data, data length) for each extension within length bytes;
// false where one runs past them.
template <typename Visit>
bool each_extension(std::span<const uint8_t> b, std::size_t length, int level, Visit visit) {
  std::size_t ext = first_extension(b, level);
  if (ext == 0) return true;
  while (ext + 2 <= length) {
    const std::size_t size = get16(b, ext);
    if (size == 0) return true;
    const std::size_t at = ext + 2;
    if (size < 3 || at + size > length) return false;
    visit(b[at], at + 1, size - 3);
    ext = at + size - 2;
  }
  return false;
}

// A level-1 header counts its extensions apart from the size in its first byte.
std::size_t level1_length(std::span<const uint8_t> b) {
  std::size_t length = static_cast<std::size_t>(b[0]) + 2;
  if (length < BASE + b[21] + 5 || length > b.size()) return 0;
  std::size_t next = get16(b, length - 2);
  while (next != 0) {
    if (next < 3 || length + next > b.size()) return 0;
    length += next;
    next = get16(b, length - 2);
  }
  return length;
}

// The CRC of the whole header, extensions included, its own two bytes taken as zero. The
// decoder checks it on level 2 only; a level-1 header that carries one is checked here, so a
// damaged header is no member on any level.
bool header_crc_matches(std::span<const uint8_t> b, std::size_t length, std::size_t crc_at) {
  std::vector<uint8_t> copy(b.begin(), b.begin() + static_cast<std::ptrdiff_t>(length));
  copy[crc_at] = 0;
  copy[crc_at + 1] = 0;
  return lha_crc16(0, copy.data(), copy.size()) == get16(b, crc_at);
}

void take_name(std::string_view stored, MemberHeader& h) {
  std::size_t cut = stored.size();
  while (cut > 0 && !is_separator(stored[cut - 1])) --cut;
  h.folder.append(stored.substr(0, cut));
  h.name.assign(stored.substr(cut));
}

// The names, kind and safety of a header of the given length.
MemberHeader read_header(std::span<const uint8_t> b, std::size_t length) {
  MemberHeader h;
  h.level = b[LEVEL_AT];
  h.directory = text(b, 2, 5) == "-lhd-";
  h.stamp = get32(b, STAMP_AT);
  h.names_safe = true;
  h.plain_file = true;
  if (h.level != 2) {
    const std::string_view stored = text(b, BASE, b[21]);
    h.names_safe = stored_path_is_safe(stored);
    take_name(stored, h);
    h.has_crc = h.level == 1 || length >= BASE + b[21] + 2;
  } else {
    h.has_crc = true;
  }
  std::string folder;
  std::string file_name;
  bool named = false;
  std::size_t header_crc_at = 0;
  const bool whole =
      each_extension(b, length, h.level, [&](uint8_t type, std::size_t at, std::size_t n) {
        if (type == EXT_FILE_NAME || type == EXT_FOLDER) {
          if (!stored_path_is_safe(text(b, at, n))) h.names_safe = false;
          if (type == EXT_FILE_NAME) {
            file_name.assign(text(b, at, n));
            named = true;
          } else {
            folder.assign(text(b, at, n));
          }
        }
        if (type == EXT_HEADER_CRC && n >= 2) header_crc_at = at;
        if (type == EXT_UNIX_MODE && n >= 2) {
          const unsigned mode_type = get16(b, at) & UNIX_TYPE_MASK;
          if (mode_type != 0 && mode_type != UNIX_PLAIN_FILE) h.plain_file = false;
        }
      });
  if (!whole) h.names_safe = false;
  h.header_whole = header_crc_at == 0 || header_crc_matches(b, length, header_crc_at);
  if (named || !folder.empty()) {
    MemberHeader from_extensions;
    from_extensions.folder = folder;
    take_name(named ? std::string_view(file_name) : std::string_view(h.name), from_extensions);
    h.folder = from_extensions.folder;
    h.name = from_extensions.name;
  }
  return h;
}

}  // namespace

bool stored_path_is_safe(std::string_view p) {
  if (p.empty()) return true;
  if (is_separator(p.front())) return false;
  if (p.find(':') != std::string_view::npos) return false;
  std::size_t start = 0;
  while (start <= p.size()) {
    std::size_t end = start;
    while (end < p.size() && !is_separator(p[end])) ++end;
    if (p.substr(start, end - start) == "..") return false;
    start = end + 1;
  }
  return true;
}

std::size_t member_header_length(std::span<const uint8_t> b) {
  if (b.size() < BASE + 2 || !looks_like_method(b)) return 0;
  switch (b[LEVEL_AT]) {
    case 0: {
      const std::size_t length = static_cast<std::size_t>(b[0]) + 2;
      return length >= BASE + b[21] && length <= b.size() ? length : 0;
    }
    case 1:
      return level1_length(b);
    case 2: {
      const std::size_t length = get16(b, 0);
      return length >= 26 && length <= b.size() ? length : 0;
    }
    default:
      return 0;
  }
}

std::optional<MemberHeader> find_member_header(std::span<const uint8_t> region) {
  for (std::size_t start = 0; start + BASE <= region.size(); ++start) {
    const std::span<const uint8_t> rest = region.subspan(start);
    if (member_header_length(rest) == rest.size()) return read_header(rest, rest.size());
  }
  return std::nullopt;
}
