// The BIOS keyboard buffer and its standard and enhanced read services.
#include "platform/pc/keyboard.h"

#include <deque>

#include "platform/dos/dos_drives.h"
#include "platform/pc/face.h"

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
    // A prompt's confirmation of the change is shown at once, while the wait goes on.
    face().refresh();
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
