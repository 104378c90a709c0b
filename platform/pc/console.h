// The DOS console over the cell memory: text output at the cursor in the current text attribute
// with the control characters DOS obeys, clearing, cursor placement, and console key input.
#pragma once

#include <cstdint>
#include <string_view>

namespace plat {

// Writes code page 437 bytes at the cursor in the text attribute. '\n' is a line break (column
// 0 of the next row), '\r' returns to column 0, '\t' moves to the next multiple of 8, '\b' moves
// back one column (not past 0), '\a' sounds the bell; every other byte is written into a cell.
// Past column 79 output continues on the next row; below row 24 the screen scrolls up.
void console_write(std::string_view text);
void console_putc(char ch);

void console_set_attr(uint8_t attr);
uint8_t console_attr();

// Whole screen blank in the text attribute, cursor to the top left corner.
void console_clear_screen();
// From the cursor to the end of its row, blank in the text attribute; the cursor stays.
void console_clear_eol();
// 0-based column and row.
void console_goto(int col, int row);

// DOS console input. console_key_waiting: a key is waiting (it stays). console_read_key: the
// next key without echo, as its character code; a key without one gives 0 and the next call
// its scan code. Both use the keyboard buffer of keyboard.h.
bool console_key_waiting();
int console_read_key();

// DOS read of one character from standard input on the console: a line ended with Enter is
// taken and echoed, and its first character is the result (13 for an empty line). Backspace
// takes back a character, Esc the whole line (echoed as a backslash and a line break), and
// Ctrl-C (3) is returned at once.
int console_read_stdin_char();

// A fresh program start: text attribute 0x07, no half-read key.
void console_reset();

}  // namespace plat
