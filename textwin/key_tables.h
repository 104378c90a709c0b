// How the dialogs of the window library look at key words: which keys type no character, typed
// characters in upper case, and key tables. The key words themselves come from the platform.
#pragma once

#include <cstddef>
#include <cstdint>

#include "platform/pc/key_words.h"

// A key without a character of its own: function keys, cursor keys, grey keys.
constexpr bool is_special_key(uint16_t key) {
  const auto code = static_cast<uint8_t>(key & 0xFF);
  return code == 0x00 || code == 0xE0;
}

// The action of a key word in a key table, or fallback when the table does not hold it.
template <typename Action, typename Entry, std::size_t N>
constexpr Action key_action(const Entry (&table)[N], uint16_t key, Action fallback) {
  for (const Entry& e : table)
    if (e.key == key) return e.action;
  return fallback;
}
