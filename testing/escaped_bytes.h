// Bytes sent to or read from a terminal, shown readably in a test's failure message: Esc as
// "\e", other control and 8-bit bytes in hex.
#pragma once

#include <cstdio>
#include <string>
#include <string_view>

namespace qurel_test {

inline std::string printable(std::string_view s) {
  std::string out;
  for (unsigned char c : s) {
    if (c == 0x1b) {
      out += "\\e";
    } else if (c < 0x20 || c >= 0x7f) {
      char buf[8];
      std::snprintf(buf, sizeof buf, "\\x%02x", c);
      out += buf;
    } else {
      out += static_cast<char>(c);
    }
  }
  return out;
}

}  // namespace qurel_test
