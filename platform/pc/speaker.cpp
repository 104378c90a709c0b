// The PC speaker stand-in: tones go to the active face, which plays or logs them.
#include "platform/pc/speaker.h"

#include "platform/pc/face.h"

namespace plat {

void speaker_pattern_begin() {
  face().sound_pattern();
}
// A frequency the speaker cannot make is silence.
void speaker_tone(int hz) {
  face().sound(hz > 0 ? hz : 0);
}
void speaker_off() {
  face().sound(0);
}

}  // namespace plat
