// Status messages on the three lines of the status window, with their class letter, their
// delay and the key pause, and the small screen routines that go with them.
#pragma once

#include "textwin/host.h"  // show_message, place_cursor

inline constexpr int DELAY_KEEP = 0;
inline constexpr int DELAY_KEY_PAUSE = 9999;

inline constexpr const char PAUSE_PROMPT[] =
    " Press any key when ready to continue (<Esc> to Quit) ";

int show_error_and_wait(const char* text);
void clear_status_area();
