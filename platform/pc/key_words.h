// Key words: a key as the keyboard BIOS reports it, the scan code in the high byte and the
// character code in the low byte (0, or 0xE0 for the grey keys of an enhanced keyboard, when
// the key types no character). The named keys every layer compares against, and the word a US
// keyboard gives for a typed character. The programs, their tests and the benchmarks all take
// their key words from here.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <string_view>

inline constexpr uint16_t KEY_ESC = 0x011B;
inline constexpr uint16_t KEY_ENTER = 0x1C0D;
inline constexpr uint16_t KEY_PAD_ENTER = 0xE00D;
inline constexpr uint16_t KEY_TAB = 0x0F09;
inline constexpr uint16_t KEY_BACKSPACE = 0x0E08;
inline constexpr uint16_t KEY_CTRL_A = 0x1E01;
inline constexpr uint16_t KEY_CTRL_C = 0x2E03;
inline constexpr uint16_t KEY_ALT_N = 0x3100;
inline constexpr uint16_t KEY_ALT_P = 0x1900;
inline constexpr uint16_t KEY_ALT_X = 0x2D00;
inline constexpr uint16_t KEY_F1 = 0x3B00;
inline constexpr uint16_t KEY_F2 = 0x3C00;
inline constexpr uint16_t KEY_F10 = 0x4400;
inline constexpr uint16_t KEY_F11 = 0x8500;
inline constexpr uint16_t KEY_F12 = 0x8600;
inline constexpr uint16_t KEY_CTRL_F4 = 0x6100;  // changes diskettes; never reaches a program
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

namespace key_layout {

struct KeyChars {
  uint8_t scan;
  std::string_view chars;  // unshifted, then shifted
};

// The keys of a US keyboard that type characters.
inline constexpr KeyChars US_KEYS[] = {
    {0x02, "1!"},  {0x03, "2@"}, {0x04, "3#"}, {0x05, "4$"}, {0x06, "5%"},  {0x07, "6^"},
    {0x08, "7&"},  {0x09, "8*"}, {0x0A, "9("}, {0x0B, "0)"}, {0x0C, "-_"},  {0x0D, "=+"},
    {0x10, "qQ"},  {0x11, "wW"}, {0x12, "eE"}, {0x13, "rR"}, {0x14, "tT"},  {0x15, "yY"},
    {0x16, "uU"},  {0x17, "iI"}, {0x18, "oO"}, {0x19, "pP"}, {0x1A, "[{"},  {0x1B, "]}"},
    {0x1E, "aA"},  {0x1F, "sS"}, {0x20, "dD"}, {0x21, "fF"}, {0x22, "gG"},  {0x23, "hH"},
    {0x24, "jJ"},  {0x25, "kK"}, {0x26, "lL"}, {0x27, ";:"}, {0x28, "'\""}, {0x29, "`~"},
    {0x2B, "\\|"}, {0x2C, "zZ"}, {0x2D, "xX"}, {0x2E, "cC"}, {0x2F, "vV"},  {0x30, "bB"},
    {0x31, "nN"},  {0x32, "mM"}, {0x33, ",<"}, {0x34, ".>"}, {0x35, "/?"},  {0x39, " "},
};

struct ControlKey {
  uint8_t code;
  uint16_t word;
};

// Control characters that have keys of their own; the other ones are Ctrl with a letter.
inline constexpr ControlKey CONTROL_KEYS[] = {
    {0x08, KEY_BACKSPACE}, {0x09, KEY_TAB}, {0x0A, 0x1C0A},  // Ctrl + Enter
    {0x0D, KEY_ENTER},     {0x1B, KEY_ESC}, {0x00, 0x0300},  // Ctrl-@ (Ctrl-2)
    {0x1E, 0x071E},                                          // Ctrl-^ (Ctrl-6)
    {0x1F, 0x0C1F},                                          // Ctrl-_ (Ctrl-minus)
    {0x7F, 0x0E7F},                                          // Ctrl-Backspace
};

constexpr std::array<uint16_t, 128> ascii_key_words() {
  std::array<uint16_t, 128> words{};
  for (const KeyChars& k : US_KEYS) {
    for (char c : k.chars)
      words[static_cast<uint8_t>(c)] = static_cast<uint16_t>(k.scan << 8 | static_cast<uint8_t>(c));
  }
  // Ctrl with a letter gives the letter's scan code and the control character.
  for (std::size_t c = 1; c < 0x20; ++c)
    words[c] = static_cast<uint16_t>((words['a' + c - 1] & 0xFF00) | c);
  for (const ControlKey& k : CONTROL_KEYS) words[k.code] = k.word;
  return words;
}

inline constexpr std::array<uint16_t, 128> ASCII_KEY_WORDS = ascii_key_words();

}  // namespace key_layout

// The key word that a US keyboard gives for a character: its scan code and the character
// ('A' 0x1E41, Enter '\r' 0x1C0D, Esc 0x011B, Ctrl-C 0x2E03). Codes from 0x80 come with scan
// code 0, as typed on the keypad with Alt.
constexpr uint16_t key_word_for_char(uint8_t ch) {
  return ch < 0x80 ? key_layout::ASCII_KEY_WORDS[ch] : ch;
}

// The key word of a typed character given as a char.
constexpr uint16_t key_word_for_char(char ch) {
  return key_word_for_char(static_cast<uint8_t>(ch));
}
