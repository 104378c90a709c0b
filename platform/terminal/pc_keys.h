// The keys of the PC keyboard that a terminal sends as escape sequences, and the key words the
// enhanced keyboard BIOS reports for them plain, with Shift, with Ctrl and with Alt.
#pragma once

#include <cstdint>
#include <optional>

namespace plat::term {

enum class PcKey : uint8_t {
  Up,
  Down,
  Right,
  Left,
  Home,
  End,
  PgUp,
  PgDn,
  Ins,
  Del,
  Center,
  F1,
  F2,
  F3,
  F4,
  F5,
  F6,
  F7,
  F8,
  F9,
  F10,
  F11,
  F12,
  KpEnter,
  KpSlash,
  KpStar,
  KpMinus,
  KpPlus,
  KpDot,
  Kp0,
  Kp1,
  Kp2,
  Kp3,
  Kp4,
  Kp5,
  Kp6,
  Kp7,
  Kp8,
  Kp9,
  Tab,
  Enter,
  Backspace,
  Esc,
};

// Held modifiers as the xterm modifier parameter counts them, less one.
inline constexpr uint8_t MOD_NONE = 0;
inline constexpr uint8_t MOD_SHIFT = 1;
inline constexpr uint8_t MOD_ALT = 2;
inline constexpr uint8_t MOD_CTRL = 4;
inline constexpr uint8_t MOD_META = 8;

// The key word of a key with modifiers; Alt (or Meta) outranks Ctrl, Ctrl outranks Shift. A
// combination the PC keyboard has no word for falls back to the key's nearest form.
uint16_t pc_key_word(PcKey key, uint8_t modifiers);

// The key word of a typed ASCII byte (printable or control), as the US keyboard layout gives
// it: 'a' is 0x1E61, Ctrl-C 0x2E03, Enter 0x1C0D, both Backspace codes 0x0E08. nullopt for Esc
// and Ctrl-\, which the decoder treats itself.
std::optional<uint16_t> ascii_key_word(uint8_t byte);

// Alt with a printable ASCII character: Alt-P 0x1900, Alt-X 0x2D00, Alt-1 0x7800. nullopt for
// characters whose key has no Alt word.
std::optional<uint16_t> alt_key_word(uint8_t byte);

// A typed character of code page 437 beyond ASCII: scan code 0, as the keypad entry gives it.
inline uint16_t cp437_key_word(uint8_t code) {
  return code;
}

}  // namespace plat::term
