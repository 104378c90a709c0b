// The replacement of the IBM line-drawing and other extended characters of code page 437 by
// plain ASCII, for printers that cannot print them: VELDRO's conversion, and what a print
// queue that takes only ASCII text is sent.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>

namespace plat {

struct Replacement {
  uint8_t code;
  uint8_t ascii;
};

// Codes with a replacement of their own; every other code from 128 up becomes '+', and the rest
// of 0-127 (form feed, carriage return and line feed among them) passes unchanged.
inline constexpr Replacement REPLACEMENTS[] = {
    {0x10, '>'},  // right-pointing triangle
    {0x11, '<'},  // left-pointing triangle
    {0x1E, '^'},  // up-pointing triangle
    {0x1F, 'v'},  // down-pointing triangle
    {0xB3, '|'},  // single vertical line
    {0xBA, '|'},  // double vertical line
    {0xC4, '-'},  // single horizontal line
    {0xCD, '-'},  // double horizontal line
    {0xFD, '`'},  // superscript two
};
inline constexpr uint8_t OTHER_EXTENDED = '+';

constexpr std::array<uint8_t, 256> make_conversion_table() {
  std::array<uint8_t, 256> table{};
  for (std::size_t code = 0; code < 256; ++code) {
    table[code] = static_cast<uint8_t>(code < 128 ? code : OTHER_EXTENDED);
  }
  for (const Replacement& r : REPLACEMENTS) table[r.code] = r.ascii;
  return table;
}

inline constexpr std::array<uint8_t, 256> CONVERSION_TABLE = make_conversion_table();

}  // namespace plat
