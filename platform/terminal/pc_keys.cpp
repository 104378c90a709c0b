/*
 * Turns keys and typed bytes into 16-bit PC key words. Keys named by PcKey go through a constant
 * table with one row per key, and a modifier mask picks the column. ASCII bytes go through
 * key_word_for_char instead, and the Alt variant rebuilds the word from the scan code of that
 * result. Nothing here keeps state, so calls may come in any order.
 */
#include "platform/terminal/pc_keys.h"

#include <array>

#include "platform/pc/key_words.h"

namespace plat::term {
namespace {

// In most words the high byte is the scan code and the low byte the character, as in 0x1C0D for
// Enter; KpEnter and KpSlash mostly carry 0xE0 in the high byte instead.
struct KeyWords {
  PcKey key;
  uint16_t plain, shift, ctrl, alt;  // 0: the keyboard has no word for it
};

// The enhanced keyboard's words: the grey cursor block with 0xE0, function keys with 0.
constexpr KeyWords KEY_WORDS[] = {
    {PcKey::Up, 0x48E0, 0x48E0, 0x8DE0, 0x9800},
    {PcKey::Down, 0x50E0, 0x50E0, 0x91E0, 0xA000},
    {PcKey::Right, 0x4DE0, 0x4DE0, 0x74E0, 0x9D00},
    {PcKey::Left, 0x4BE0, 0x4BE0, 0x73E0, 0x9B00},
    {PcKey::Home, 0x47E0, 0x47E0, 0x77E0, 0x9700},
    {PcKey::End, 0x4FE0, 0x4FE0, 0x75E0, 0x9F00},
    {PcKey::PgUp, 0x49E0, 0x49E0, 0x84E0, 0x9900},
    {PcKey::PgDn, 0x51E0, 0x51E0, 0x76E0, 0xA100},
    {PcKey::Ins, 0x52E0, 0x52E0, 0x92E0, 0xA200},
    {PcKey::Del, 0x53E0, 0x53E0, 0x93E0, 0xA300},
    {PcKey::Center, 0x4C00, 0x4C35, 0x8F00, 0},
    {PcKey::F1, 0x3B00, 0x5400, 0x5E00, 0x6800},
    {PcKey::F2, 0x3C00, 0x5500, 0x5F00, 0x6900},
    {PcKey::F3, 0x3D00, 0x5600, 0x6000, 0x6A00},
    {PcKey::F4, 0x3E00, 0x5700, 0x6100, 0x6B00},
    {PcKey::F5, 0x3F00, 0x5800, 0x6200, 0x6C00},
    {PcKey::F6, 0x4000, 0x5900, 0x6300, 0x6D00},
    {PcKey::F7, 0x4100, 0x5A00, 0x6400, 0x6E00},
    {PcKey::F8, 0x4200, 0x5B00, 0x6500, 0x6F00},
    {PcKey::F9, 0x4300, 0x5C00, 0x6600, 0x7000},
    {PcKey::F10, 0x4400, 0x5D00, 0x6700, 0x7100},
    {PcKey::F11, 0x8500, 0x8700, 0x8900, 0x8B00},
    {PcKey::F12, 0x8600, 0x8800, 0x8A00, 0x8C00},
    {PcKey::KpEnter, 0xE00D, 0xE00D, 0xE00A, 0xA600},
    {PcKey::KpSlash, 0xE02F, 0xE02F, 0x9500, 0xA400},
    {PcKey::KpStar, 0x372A, 0x372A, 0x9600, 0x3700},
    {PcKey::KpMinus, 0x4A2D, 0x4A2D, 0x8E00, 0x4A00},
    {PcKey::KpPlus, 0x4E2B, 0x4E2B, 0x9000, 0x4E00},
    {PcKey::KpDot, 0x532E, 0x5300, 0x9300, 0},
    {PcKey::Kp0, 0x5230, 0x5200, 0x9200, 0},
    {PcKey::Kp1, 0x4F31, 0x4F00, 0x7500, 0},
    {PcKey::Kp2, 0x5032, 0x5000, 0x9100, 0},
    {PcKey::Kp3, 0x5133, 0x5100, 0x7600, 0},
    {PcKey::Kp4, 0x4B34, 0x4B00, 0x7300, 0},
    {PcKey::Kp5, 0x4C35, 0x4C00, 0x8F00, 0},
    {PcKey::Kp6, 0x4D36, 0x4D00, 0x7400, 0},
    {PcKey::Kp7, 0x4737, 0x4700, 0x7700, 0},
    {PcKey::Kp8, 0x4838, 0x4800, 0x8D00, 0},
    {PcKey::Kp9, 0x4939, 0x4900, 0x8400, 0},
    {PcKey::Tab, 0x0F09, 0x0F00, 0x9400, 0xA500},
    {PcKey::Enter, 0x1C0D, 0x1C0D, 0x1C0A, 0x1C00},
    {PcKey::Backspace, 0x0E08, 0x0E08, 0x0E7F, 0x0E00},
    {PcKey::Esc, 0x011B, 0x011B, 0x011B, 0x0100},
};

constexpr const KeyWords& words_of(PcKey key) {
  return KEY_WORDS[static_cast<int>(key)];
}

// Inserting a key in the middle of PcKey without its row here stops the build, since words_of
// finds rows by position alone.
constexpr bool table_in_key_order() {
  for (std::size_t i = 0; i < std::size(KEY_WORDS); ++i) {
    if (static_cast<std::size_t>(KEY_WORDS[i].key) != i) return false;
  }
  return true;
}
static_assert(table_in_key_order(), "KEY_WORDS is indexed by PcKey");

}  // namespace

// Only the highest-ranking modifier chooses the column: Ctrl+Alt+Up takes the Alt word 0x9800.
uint16_t pc_key_word(PcKey key, uint8_t modifiers) {
  const KeyWords& w = words_of(key);
  uint16_t word = 0;
  if (modifiers & (MOD_ALT | MOD_META)) {
    word = w.alt;
  } else if (modifiers & MOD_CTRL) {
    word = w.ctrl;
  } else if (modifiers & MOD_SHIFT) {
    word = w.shift;
  }
  // An empty column falls straight back to the plain word, without trying lower modifiers:
  // Ctrl+Alt+Kp5 gives 0x4C35, not the Ctrl word 0x8F00.
  return word != 0 ? word : w.plain;
}

std::optional<uint16_t> ascii_key_word(uint8_t byte) {
  if (byte == 0x1B || byte == 0x1C || byte > 0x7F) return std::nullopt;
  // Terminals send DEL for the Backspace key.
  if (byte == 0x7F) return pc_key_word(PcKey::Backspace, MOD_NONE);
  return key_word_for_char(byte);
}

std::optional<uint16_t> alt_key_word(uint8_t byte) {
  if (byte < 0x20 || byte > 0x7E) return std::nullopt;
  // Only the scan code is kept; the character half is rebuilt below. For '1' it is 0x02, and 0x02
  // + 0x76 = 0x78 gives 0x7800.
  const auto scan = static_cast<uint8_t>(key_word_for_char(byte) >> 8);
  // The digit row from 1 to = has its own Alt codes; the letters and the remaining symbol keys
  // keep their scan code with character 0.
  if (scan >= 0x02 && scan <= 0x0D) return static_cast<uint16_t>((scan + 0x76) << 8);
  // Space keeps its character under Alt; the general rule below would give 0x3900.
  if (scan == 0x39) return 0x3920;
  return static_cast<uint16_t>(scan << 8);
}

}  // namespace plat::term
