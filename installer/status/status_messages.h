// Status messages on the three lines of the status window, with their class letter, their
// delay and the key pause, and the small screen routines that go with them.
#pragma once

#include "textwin/program_hooks.h"

// Message classes: the letter decides the sound (an error on line 0 beeps) and says what the
// line is.
inline constexpr char MSG_INFO = 'I';
inline constexpr char MSG_WARNING = 'W';
inline constexpr char MSG_ERROR = 'E';
inline constexpr char MSG_DISPLAY = 'D';
// Accepted and shown like a display line; no message of the installer uses it.
inline constexpr char MSG_RESERVED = 'F';
inline constexpr const char MESSAGE_CLASSES[] = {MSG_INFO,    MSG_WARNING,  MSG_ERROR,
                                                 MSG_DISPLAY, MSG_RESERVED, '\0'};

inline constexpr int DELAY_KEEP = 0;
inline constexpr int DELAY_KEY_PAUSE = 9999;

inline constexpr const char PAUSE_PROMPT[] =
    " Press any key when ready to continue (<Esc> to Quit) ";

// Shows text on line 0-2 of the status window with a delay and a class letter out of "IWEDF".
int show_message(int line, const char* text, int delay, char cls);
int show_error_and_wait(const char* text);
// Hardware cursor to a 0-based screen column and row.
void place_cursor(int col, int row);
// The installer's routines and work text as the window library's hooks; the program sets them
// at its start, and so does every test or tool that runs a part of the installer.
ProgramHooks installer_hooks();
void clear_status_area();
