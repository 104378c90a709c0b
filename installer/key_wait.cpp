// Waiting for a key without taking it, and the installer's idle routine.
#include "installer/key_wait.h"

#include "platform/face.h"
#include "textwin/textwin.h"

namespace {

// The installer has nothing to do while a dialog waits for a key. Rather than have the dialog
// ask the keyboard again and again, the routine lets the face sleep until the user types.
void wait_for_typing() {
  plat::face().poll_keys(true);
}

}  // namespace

void (*idle_routine)() = wait_for_typing;

void wait_until_key_ready() {
  // The face blocks until the user types something, so the wait does not spin; key_ready then
  // decides whether the standard keyboard services see it.
  while (!key_ready()) plat::face().poll_keys(true);
}
