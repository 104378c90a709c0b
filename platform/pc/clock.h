// Time: fixed pauses in milliseconds, scaled by QUREL_PACE, and a monotonic millisecond clock.
#pragma once

#include <cstdint>
#include <string_view>

namespace plat {

// Percentage from QUREL_PACE: unset is 100, 0 runs without waiting. Throws SetupError for a
// value that is not a whole number from 0 up.
int pace_percent();
int parse_pace(std::string_view text);  // same rule, for a given text
void set_pace_percent(int percent);     // tests

// A fixed pause of the system: the screen is brought up to date, then the face waits
// ms x pace / 100 milliseconds (the headless face only advances its virtual clock).
void delay_ms(uint32_t ms);
// The pause actually taken for a nominal one.
uint32_t paced_ms(uint32_t ms);

uint64_t clock_ms();

}  // namespace plat
