// Waiting for a key without taking it.
#include "installer/status/key_wait.h"

#include "platform/pc/keyboard.h"
#include "textwin/textwin.h"

// The installer has nothing to do while a dialog waits for a key, so it gives the window
// library no idle routine: the library's dialogs then sleep until the user types.

void wait_until_key_ready() {
  // The wait blocks until the user types something, so it does not spin; key_ready then
  // decides whether the standard keyboard services see it.
  while (!key_ready()) plat::wait_for_key();
}
