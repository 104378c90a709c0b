// What the window library needs from the program that uses it. The line editor's prompt shows
// its question as a status message, leaves its answer in the program's work text and ends the
// program on Escape; the editor puts the hardware cursor where the next character goes. The
// program fills in this record at its start (INSTALL in installer/main.cpp), tests fill their
// own; a prompt before that is one of the library's fatal errors.
#pragma once

#include <cstddef>

// The size of the program's work text, terminator included.
inline constexpr std::size_t MESSAGE_TEXT_SIZE = 80;

struct ProgramHooks {
  // Shows text on line 0-2 of the status window with a delay and a class letter out of "IWEDF".
  int (*show_message)(int line, const char* text, int delay, char cls) = nullptr;
  // Ends the program with an exit code, tidying the screen as the program does. Does not return.
  void (*leave_program)(int code) = nullptr;
  // Hardware cursor to a 0-based screen column and row.
  void (*place_cursor)(int col, int row) = nullptr;
  // The program's work text of MESSAGE_TEXT_SIZE characters; prompt_line leaves its answer here.
  char* message_text = nullptr;
};

// The library keeps a copy.
void set_program_hooks(const ProgramHooks& hooks);
// The hooks the program filled in; a fatal error when one is missing.
const ProgramHooks& program_hooks();
