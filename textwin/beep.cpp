// The library's sounds: four fixed patterns and a plain tone of any frequency.
#include "platform/pc/clock.h"
#include "platform/pc/speaker.h"
#include "textwin/textwin.h"

namespace {

// One step of a pattern: a tone of hz for ms (hz 0: the speaker goes off), then a pause of
// pause_ms with the speaker off when the tone is followed by silence.
struct SoundStep {
  int hz;
  uint32_t ms;
  bool silence_after;
  uint32_t pause_ms;
};

constexpr SoundStep ERROR_SOUND[] = {{800, 400, false, 0}, {650, 400, true, 0}};
constexpr SoundStep FANFARE[] = {
    {660, 300, true, 50}, {660, 100, true, 150}, {660, 150, true, 25}, {880, 550, true, 0}};
constexpr SoundStep SHORT_BEEP[] = {{500, 300, true, 0}};

// The range a PC speaker's timer can produce; anything else keeps its time but stays silent.
constexpr int LOWEST_TONE = 19;
constexpr int HIGHEST_TONE = 20000;

void tone(int hz, uint32_t ms) {
  if (hz >= LOWEST_TONE && hz <= HIGHEST_TONE) {
    plat::speaker_tone(hz);
  } else {
    plat::speaker_off();
  }
  plat::delay_ms(ms);
}

template <std::size_t N>
void play(const SoundStep (&steps)[N]) {
  for (const SoundStep& step : steps) {
    tone(step.hz, step.ms);
    if (step.silence_after) {
      plat::speaker_off();
      if (step.pause_ms > 0) plat::delay_ms(step.pause_ms);
    }
  }
}

// A rising sweep from 100 Hz to 1995 Hz in steps of 5 Hz, 1 ms each.
void sweep() {
  for (int hz = 100; hz <= 1995; hz += 5) tone(hz, 1);
  plat::speaker_off();
}

}  // namespace

void beep(int type) {
  plat::speaker_pattern_begin();
  switch (type) {
    case 1:
      play(SHORT_BEEP);
      break;
    case 2:
      sweep();
      break;
    case 3:
      play(ERROR_SOUND);
      break;
    case 4:
      play(FANFARE);
      break;
    default:
      tone(type, 150);
      plat::speaker_off();
      plat::delay_ms(50);
      break;
  }
}
