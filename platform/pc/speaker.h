// The PC speaker stand-in: a tone of a frequency, off. Durations are pauses (clock.h). The
// terminal face rings the bell once per sound pattern; QUREL_SOUND=off keeps it silent.
#pragma once

namespace plat {

void speaker_pattern_begin();
void speaker_tone(int hz);
void speaker_off();

}  // namespace plat
