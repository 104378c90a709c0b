// The DOS console: teletype output into the cell memory at the hardware cursor, and the
// console's key input over the keyboard buffer.
#include "platform/pc/console.h"

#include <string>

#include "platform/pc/cell_view.h"
#include "platform/pc/keyboard.h"
#include "platform/pc/screen.h"
#include "platform/pc/speaker.h"

namespace plat {

namespace {

uint8_t text_attr = 0x07;
// The scan code of an extended key whose character code 0 the last read handed out.
int pending_scan = -1;

void next_row() {
  int row = cursor_row() + 1;
  if (row >= SCREEN_ROWS) {
    scroll_rect(false, 0, 0, SCREEN_ROWS - 1, SCREEN_COLS - 1, text_attr);
    row = SCREEN_ROWS - 1;
  }
  set_cursor_position(row, 0);
}

void put_cell(uint8_t ch) {
  screen_view(video_memory(SEGMENT_COLOUR)).row(cursor_row()).put(cursor_col(), ch, text_attr);
  if (cursor_col() + 1 >= SCREEN_COLS) {
    next_row();
  } else {
    set_cursor_position(cursor_row(), cursor_col() + 1);
  }
}

}  // namespace

void console_putc(char ch) {
  switch (ch) {
    case '\n':
      next_row();
      break;
    case '\r':
      set_cursor_position(cursor_row(), 0);
      break;
    case '\t':
      // The console expands a tab into blanks up to the next stop.
      do put_cell(' ');
      while (cursor_col() % 8 != 0);
      break;
    case '\b':
      if (cursor_col() > 0) set_cursor_position(cursor_row(), cursor_col() - 1);
      break;
    case '\a':
      speaker_pattern_begin();
      break;
    default:
      put_cell(static_cast<uint8_t>(ch));
  }
}

void console_write(std::string_view text) {
  for (char ch : text) console_putc(ch);
}

void console_set_attr(uint8_t attr) {
  text_attr = attr;
}
uint8_t console_attr() {
  return text_attr;
}

void console_clear_screen() {
  const CellView cells = screen_view(video_memory(SEGMENT_COLOUR));
  for (int i = 0; i < SCREEN_CELLS; ++i) cells.put(i, ' ', text_attr);
  set_cursor_position(0, 0);
}

void console_clear_eol() {
  const CellView row = screen_view(video_memory(SEGMENT_COLOUR)).row(cursor_row());
  for (int k = cursor_col(); k < SCREEN_COLS; ++k) row.put(k, ' ', text_attr);
}

void console_goto(int col, int row) {
  set_cursor_position(row, col);
}

bool console_key_waiting() {
  uint16_t key;
  return pending_scan >= 0 || bios_key_check(false, key);
}

int console_read_key() {
  if (pending_scan >= 0) {
    int scan = pending_scan;
    pending_scan = -1;
    return scan;
  }
  uint16_t key = bios_key_read(false);
  int ch = key & 0xFF;
  if (ch == 0) pending_scan = key >> 8;
  return ch;
}

int console_read_stdin_char() {
  std::string line;
  for (;;) {
    uint16_t key = bios_key_read(false);
    char ch = static_cast<char>(key & 0xFF);
    if (ch == 3) {
      console_write("^C\n");
      return 3;
    }
    if (ch == '\r') {
      console_write("\r\n");
      return line.empty() ? 13 : static_cast<uint8_t>(line[0]);
    }
    if (ch == 0x1B) {
      // Esc cancels the line typed so far: DOS marks it with a backslash and goes on below.
      console_write("\\\r\n");
      line.clear();
      continue;
    }
    if (ch == '\b') {
      if (!line.empty()) {
        line.pop_back();
        console_write("\b \b");
      }
      continue;
    }
    if (ch == 0 || ch == '\n') continue;  // keys without a character do not edit the line
    line += ch;
    console_putc(ch);
  }
}

void console_reset() {
  text_attr = 0x07;
  pending_scan = -1;
}

}  // namespace plat
