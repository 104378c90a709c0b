/*
 * Rebuilds a setting's bytes as one-line text, with control bytes spelled out in hex.
 */
#include "platform/settings/quoted_setting.h"

namespace plat {

std::string escaped_setting(std::string_view value) {
  static constexpr char HEX[] = "0123456789abcdef";
  std::string out;
  out.reserve(value.size());
  for (const char c : value) {
    // Where char is signed, 0xE9 would be negative and pass for a control byte.
    const auto byte = static_cast<unsigned char>(c);
    if (byte < 0x20 || byte == 0x7F) {
      out += "\\x";
      out += HEX[byte >> 4];
      out += HEX[byte & 0x0F];
    } else {
      out += c;
    }
  }
  return out;
}

std::string quoted_setting(std::string_view value) {
  return '"' + escaped_setting(value) + '"';
}

}  // namespace plat
