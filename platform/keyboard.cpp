// The BIOS keyboard buffer and its standard and enhanced read services.
#include "platform/keyboard.h"

#include <array>
#include <deque>
#include <string_view>

#include "platform/dos_drives.h"
#include "platform/face.h"

namespace plat {

namespace {

std::deque<uint16_t> buffer;
// Every machine this runs on answers the extended services; tests can take them away.
bool extended_services = true;

struct KeyMapping {
  uint16_t enhanced;
  uint16_t standard;
};

// Grey keys whose standard form is not simply their scan code with character code 0.
constexpr KeyMapping STANDARD_FORMS[] = {
    {0xE00D, 0x1C0D},  // keypad Enter
    {0xE00A, 0x1C0A},  // Ctrl + keypad Enter
    {0xE02F, 0x352F},  // keypad slash
};

// Scan codes above this one (F11, F12, Alt and Ctrl with the grey keys ...) exist only on an
// enhanced keyboard.
constexpr int LAST_STANDARD_SCAN = 0x84;

// Enhanced-only keys that the standard services still hand out, in their standard form: the
// installer reads every key through the standard services, and its line editor clears the
// field with Ctrl-Del.
constexpr uint8_t KEPT_ENHANCED_SCANS[] = {
    0x93,  // Ctrl-Del
};

struct KeyChars {
  uint8_t scan;
  std::string_view chars;  // unshifted, then shifted
};

// The keys of a US keyboard that type characters.
constexpr KeyChars US_KEYS[] = {
    {0x02, "1!"},  {0x03, "2@"}, {0x04, "3#"}, {0x05, "4$"}, {0x06, "5%"},  {0x07, "6^"},
    {0x08, "7&"},  {0x09, "8*"}, {0x0A, "9("}, {0x0B, "0)"}, {0x0C, "-_"},  {0x0D, "=+"},
    {0x10, "qQ"},  {0x11, "wW"}, {0x12, "eE"}, {0x13, "rR"}, {0x14, "tT"},  {0x15, "yY"},
    {0x16, "uU"},  {0x17, "iI"}, {0x18, "oO"}, {0x19, "pP"}, {0x1A, "[{"},  {0x1B, "]}"},
    {0x1E, "aA"},  {0x1F, "sS"}, {0x20, "dD"}, {0x21, "fF"}, {0x22, "gG"},  {0x23, "hH"},
    {0x24, "jJ"},  {0x25, "kK"}, {0x26, "lL"}, {0x27, ";:"}, {0x28, "'\""}, {0x29, "`~"},
    {0x2B, "\\|"}, {0x2C, "zZ"}, {0x2D, "xX"}, {0x2E, "cC"}, {0x2F, "vV"},  {0x30, "bB"},
    {0x31, "nN"},  {0x32, "mM"}, {0x33, ",<"}, {0x34, ".>"}, {0x35, "/?"},  {0x39, " "},
};

// Control characters that have keys of their own; the other ones are Ctrl with a letter.
constexpr KeyMapping CONTROL_KEYS[] = {
    {0x08, 0x0E08},  // Backspace
    {0x09, 0x0F09},  // Tab
    {0x0A, 0x1C0A},  // Ctrl + Enter
    {0x0D, 0x1C0D},  // Enter
    {0x1B, 0x011B},  // Esc
    {0x00, 0x0300},  // Ctrl-@ (Ctrl-2)
    {0x1E, 0x071E},  // Ctrl-^ (Ctrl-6)
    {0x1F, 0x0C1F},  // Ctrl-_ (Ctrl-minus)
    {0x7F, 0x0E7F},  // Ctrl-Backspace
};

constexpr std::array<uint16_t, 128> ascii_key_words() {
  std::array<uint16_t, 128> words{};
  for (const KeyChars& k : US_KEYS) {
    for (char c : k.chars) words[static_cast<uint8_t>(c)] = static_cast<uint16_t>(k.scan << 8 | c);
  }
  // Ctrl with a letter gives the letter's scan code and the control character.
  for (std::size_t c = 1; c < 0x20; ++c)
    words[c] = static_cast<uint16_t>((words['a' + c - 1] & 0xFF00) | c);
  for (const KeyMapping& m : CONTROL_KEYS) words[m.enhanced] = m.standard;
  return words;
}

constexpr std::array<uint16_t, 128> ASCII_KEY_WORDS = ascii_key_words();

// Drops the keys at the front of the buffer that the standard services pass over.
void drop_unreported_keys() {
  while (!buffer.empty() && !standard_key_exists(buffer.front())) buffer.pop_front();
}

}  // namespace

uint16_t standard_key_word(uint16_t key) {
  for (const KeyMapping& m : STANDARD_FORMS) {
    if (m.enhanced == key) return m.standard;
  }
  const int scan = key >> 8;
  const int ch = key & 0xFF;
  // A character 0xE0 typed on the keypad with Alt comes with scan code 0 and stays a character.
  if (ch == 0xE0 && scan != 0) return static_cast<uint16_t>(scan << 8);
  return key;
}

bool standard_key_exists(uint16_t key) {
  for (const KeyMapping& m : STANDARD_FORMS) {
    if (m.enhanced == key) return true;
  }
  const int scan = key >> 8;
  const int ch = key & 0xFF;
  for (uint8_t kept : KEPT_ENHANCED_SCANS) {
    if (scan == kept) return true;
  }
  if (scan > LAST_STANDARD_SCAN && scan != 0xE0) return false;
  if (scan == 0xE0) return ch == 0x0D || ch == 0x0A || ch == 0x2F;
  // Alt with a few keys gives character code 0xF0 on an enhanced keyboard only.
  return !(ch == 0xF0 && scan != 0);
}

bool bios_key_check(bool enhanced, uint16_t& key) {
  face().poll_keys(false);
  if (!enhanced) drop_unreported_keys();
  if (buffer.empty()) return false;
  key = enhanced ? buffer.front() : standard_key_word(buffer.front());
  return true;
}

uint16_t bios_key_read(bool enhanced) {
  for (;;) {
    face().poll_keys(true);
    if (!enhanced) drop_unreported_keys();
    if (!buffer.empty()) break;
  }
  const uint16_t key = buffer.front();
  buffer.pop_front();
  return enhanced ? key : standard_key_word(key);
}

uint16_t key_word_for_char(uint8_t ch) {
  return ch < 0x80 ? ASCII_KEY_WORDS[ch] : ch;
}

void wait_for_key() {
  face().poll_keys(true);
}

void wait_for_key(uint32_t most_ms) {
  face().await_keys(most_ms);
}

bool bios_has_extended_services() {
  return extended_services;
}

void set_bios_extended_services(bool present) {
  extended_services = present;
}

void keyboard_push(uint16_t key) {
  if (key == KEY_CTRL_F4) {
    dos::change_diskettes();
    return;
  }
  buffer.push_back(key);
}

std::size_t keyboard_pending() {
  return buffer.size();
}
void keyboard_clear() {
  buffer.clear();
}

}  // namespace plat
