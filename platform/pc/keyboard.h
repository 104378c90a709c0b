// The BIOS keyboard buffer: key words with the scan code in the high byte and the character
// code in the low byte. The buffer holds keys in their enhanced form (grey keys with 0xE0);
// the standard services hand them out as a standard keyboard reports them.
#pragma once

#include <cstddef>
#include <cstdint>

#include "platform/pc/key_words.h"

namespace plat {

// Keyboard BIOS "check for keystroke" (0x01, or 0x11 enhanced): true and the key word when a
// key is waiting; the key stays in the buffer.
bool bios_key_check(bool enhanced, uint16_t& key);
// Keyboard BIOS "read keystroke" (0x00, or 0x10 enhanced): waits for a key and removes it.
uint16_t bios_key_read(bool enhanced);
// Returns once the user has typed a key (the face sleeps meanwhile); the key stays in the
// buffer. A program that has nothing to do until then waits here instead of asking again and
// again.
void wait_for_key();
// The same wait, given up after most_ms: for a program that has something of its own to do
// now and then while no key comes.
void wait_for_key(uint32_t most_ms);
// Keyboard BIOS "get extended shift status" (0x12) is answered: the enhanced services exist.
bool bios_has_extended_services();
// For the headless face: a BIOS with (true, the default) or without the enhanced services.
void set_bios_extended_services(bool present);

// For the faces: a key typed by the user, in enhanced form. Ctrl-F4 changes the diskettes of
// every drive with a changer instead of being queued.
void keyboard_push(uint16_t key);
std::size_t keyboard_pending();
void keyboard_clear();

// The standard form of an enhanced key word: grey keys get character code 0, keypad Enter
// becomes 0x1C0D, keypad slash 0x352F.
uint16_t standard_key_word(uint16_t key);
// Whether the standard services report a key at all: F11, F12 and the other keys that only an
// enhanced keyboard has are passed over by them (and dropped from the buffer).
bool standard_key_exists(uint16_t key);

}  // namespace plat
