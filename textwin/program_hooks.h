// What the window library needs from the program that uses it. The line editor's prompt shows
// its question as a status message and ends the program on Escape; these routines belong to
// the program that uses the library (the installer), which defines them. Tests define their own.
#pragma once

// The program's 80-character work text; prompt_line leaves its answer here.
extern char message_text[80];

// Shows text on line 0-2 of the status window with a delay and a class letter out of "IWEDF".
int show_message(int line, const char* text, int delay, char cls);
// Ends the program with an exit code, tidying the screen as the program does. Does not return.
[[noreturn]] void leave_program(int code);
// Cursor shape after a dialog: solid block in insert mode, normal underline otherwise.
void restore_cursor();
// Hardware cursor to a 0-based screen column and row.
void place_cursor(int col, int row);
