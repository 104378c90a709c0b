// What both printing passes look for in a document's bytes: the form feeds between pages, a
// page's last character, and the bytes that begin a page with its top margin.
#pragma once

#include <array>
#include <cstdint>
#include <cstring>
#include <span>

#include "docprint/document.h"
#include "docprint/page_index.h"

namespace veldro {

inline const uint8_t* find_form_feed(std::span<const uint8_t> bytes) {
  return static_cast<const uint8_t*>(std::memchr(bytes.data(), FORM_FEED, bytes.size()));
}

// The last byte of a span that is neither carriage return nor line feed, or `otherwise`.
inline int last_char_of(const uint8_t* begin, const uint8_t* end, int otherwise) {
  while (end != begin) {
    const uint8_t c = *--end;
    if (c != CARRIAGE_RETURN && c != LINE_FEED) return c;
  }
  return otherwise;
}

// A form feed and the most line feeds a top margin sends in one run.
inline constexpr std::array<uint8_t, 257> PAGE_START = [] {
  std::array<uint8_t, 257> bytes{};
  bytes.fill(LINE_FEED);
  bytes[0] = FORM_FEED;
  return bytes;
}();

}  // namespace veldro
