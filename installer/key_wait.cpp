// Waiting for a key without taking it.
#include "installer/key_wait.h"

#include "platform/face.h"
#include "textwin/textwin.h"

void wait_until_key_ready() {
  // The face blocks until the user types something, so the wait does not spin; key_ready then
  // decides whether the standard keyboard services see it.
  while (!key_ready()) plat::face().poll_keys(true);
}
