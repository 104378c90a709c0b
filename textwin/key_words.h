// Key words the dialogs of the window library compare against: scan code in the high byte,
// character code in the low byte; the grey keys of an enhanced keyboard carry 0xE0.
#pragma once

#include <cstddef>
#include <cstdint>

inline constexpr uint16_t KEY_TAB = 0x0F09;
inline constexpr uint16_t KEY_BACKSPACE = 0x0E08;
inline constexpr uint16_t KEY_ALT_P = 0x1900;
inline constexpr uint16_t KEY_F2 = 0x3C00;
inline constexpr uint16_t KEY_F10 = 0x4400;
inline constexpr uint16_t KEY_HOME = 0x4700;
inline constexpr uint16_t KEY_GREY_HOME = 0x47E0;
inline constexpr uint16_t KEY_UP = 0x4800;
inline constexpr uint16_t KEY_GREY_UP = 0x48E0;
inline constexpr uint16_t KEY_PGUP = 0x4900;
inline constexpr uint16_t KEY_GREY_PGUP = 0x49E0;
inline constexpr uint16_t KEY_LEFT = 0x4B00;
inline constexpr uint16_t KEY_GREY_LEFT = 0x4BE0;
inline constexpr uint16_t KEY_RIGHT = 0x4D00;
inline constexpr uint16_t KEY_GREY_RIGHT = 0x4DE0;
inline constexpr uint16_t KEY_END = 0x4F00;
inline constexpr uint16_t KEY_GREY_END = 0x4FE0;
inline constexpr uint16_t KEY_DOWN = 0x5000;
inline constexpr uint16_t KEY_GREY_DOWN = 0x50E0;
inline constexpr uint16_t KEY_PGDN = 0x5100;
inline constexpr uint16_t KEY_GREY_PGDN = 0x51E0;
inline constexpr uint16_t KEY_INS = 0x5200;
inline constexpr uint16_t KEY_GREY_INS = 0x52E0;
inline constexpr uint16_t KEY_DEL = 0x5300;
inline constexpr uint16_t KEY_GREY_DEL = 0x53E0;
inline constexpr uint16_t KEY_CTRL_DEL = 0x9300;
inline constexpr uint16_t KEY_GREY_CTRL_DEL = 0x93E0;

// A key without a character of its own: function keys, cursor keys, grey keys.
constexpr bool is_special_key(uint16_t key) {
  const auto code = static_cast<uint8_t>(key & 0xFF);
  return code == 0x00 || code == 0xE0;
}

// Upper case as the dialogs compare typed characters: a to z only.
constexpr char upper_char(uint8_t code) {
  return static_cast<char>(code >= 'a' && code <= 'z' ? code - 'a' + 'A' : code);
}

// The action of a key word in a key table, or fallback when the table does not hold it.
template <typename Action, typename Entry, std::size_t N>
constexpr Action key_action(const Entry (&table)[N], uint16_t key, Action fallback) {
  for (const Entry& e : table)
    if (e.key == key) return e.action;
  return fallback;
}
