// The header of one LHA member as the archive itself carries it. The decoder turns stored names
// into paths of its own (it changes separators and converts the character set), so the names
// are judged and taken, and the member's kind decided, from the header's own bytes: the name
// field of levels 0 and 1, the file name and folder extensions of levels 1 and 2, the method
// and the Unix file type.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>

struct MemberHeader {
  int level = 0;
  std::string name;           // the stored file name, its folder part taken off
  std::string folder;         // the stored folder part ('/', '\\' or 0xFF separated)
  bool directory = false;     // a folder entry (method -lhd-)
  bool names_safe = false;    // every stored name leads only further down
  bool plain_file = false;    // no Unix file type other than a plain file
  bool has_crc = false;       // the header carries the data's CRC
  bool header_whole = false;  // no CRC of the header itself, or one that matches its bytes
  uint32_t stamp = 0;         // DOS date and time (levels 0 and 1) or Unix time (level 2)
};

// The length of the header at the start of bytes (its extensions included), or 0 where no
// header of levels 0 to 2 starts there.
std::size_t member_header_length(std::span<const uint8_t> bytes);

// The header that fills the end of region: region runs from where the decoder began to look for
// the member's header (before a self-extracting program's stub, for the first member) to where
// its data begins. nullopt where no header of levels 0 to 2 fills it.
std::optional<MemberHeader> find_member_header(std::span<const uint8_t> region);

// A stored path may only lead further down: nothing absolute, no drive, no "..". Separators
// are '/', '\\' and the 0xFF of level-2 headers.
bool stored_path_is_safe(std::string_view path);
