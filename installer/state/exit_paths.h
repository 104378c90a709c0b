// The routines with which every dialog of the installer ends or tidies up: the cursor shape
// after a dialog, closing the progress window, and leaving the program with an exit code.
// Parts of the installer that only need to end the run include this rather than the main
// sequence.
#pragma once

// Ends the program with an exit code: hides the progress window, puts the console cursor on the
// bottom row, restore_cursor, and ends. Does not return.
[[noreturn]] void leave_program(int code);
// The cursor after a dialog: a solid block in the line editor's insert mode, the normal
// underline otherwise.
void restore_cursor();
// The cursor hidden while a screen has no field to type in.
void hide_cursor();
// Hides the progress window, then restore_cursor.
void close_progress_window();
