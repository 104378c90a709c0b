// Reading the keyboard through the keyboard BIOS, in its standard or enhanced form.
#include "platform/pc/keyboard.h"

#include "textwin/textwin.h"

int16_t use_enhanced_keyboard = 0;

int key_ready() {
  uint16_t key = 0;
  return plat::bios_key_check(use_enhanced_keyboard == 1, key) ? 1 : 0;
}

uint16_t get_key() {
  return plat::bios_key_read(use_enhanced_keyboard == 1);
}

namespace {

// While nothing is typed, the program's idle routine gets a turn at least this often (a tick of
// the PC's timer); between turns the wait sleeps until a key comes.
constexpr uint32_t IDLE_TURN_MS = 55;

}  // namespace

int wait_key() {
  while (key_ready() == 0) {
    if (idle_routine != nullptr) {
      idle_routine();
      if (key_ready() == 0) plat::wait_for_key(IDLE_TURN_MS);
    } else {
      // Nothing to do meanwhile: sleep until the user types instead of spinning on the check.
      plat::wait_for_key();
    }
  }
  return 1;
}
