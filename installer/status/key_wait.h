// Waiting for a key without taking it: the installer's own pauses leave the key in the keyboard
// buffer for whoever reads it next.
#pragma once

// Returns once key_ready reports a key; the idle routine is not run meanwhile.
void wait_until_key_ready();
