// Code page 437: the Unicode character of each of the 256 codes, the code of a Unicode
// character, and the nearest ASCII for terminals that cannot show the rest.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace plat {

char32_t cp437_to_unicode(uint8_t code);
std::optional<uint8_t> unicode_to_cp437(char32_t ch);
char cp437_to_ascii(uint8_t code);

// Code page 437 text as UTF-8 (every code, the control range as its glyphs).
std::string cp437_to_utf8(std::string_view text);
void append_utf8(std::string& out, char32_t ch);

}  // namespace plat
