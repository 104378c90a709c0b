// Single cells and strings at absolute screen positions, the video scroll and the choice of the
// cell memory by video mode.
#include "textwin/screen_cells.h"

#include "platform/pc/screen.h"
#include "textwin/textwin.h"

uint8_t* screen_memory = nullptr;

uint8_t* screen_cell_number(int cell) {
  if (screen_memory == nullptr || cell < 0 || cell >= plat::SCREEN_CELLS) return nullptr;
  return screen_memory + 2 * cell;
}

uint8_t* screen_cell(int row, int col) {
  if (row < 0 || row >= plat::SCREEN_ROWS || col < 0 || col >= plat::SCREEN_COLS) return nullptr;
  return screen_cell_number(row * plat::SCREEN_COLS + col);
}

void screen_puts(int row, int col, const char* text, int attr) {
  if (text == nullptr) return;
  // Text past column 79 runs on into the next row, as the cells follow each other in memory.
  int cell = row * plat::SCREEN_COLS + col;
  for (; *text != '\0'; ++text, ++cell) {
    if (uint8_t* c = screen_cell_number(cell)) {
      c[0] = static_cast<uint8_t>(*text);
      c[1] = static_cast<uint8_t>(attr);
    }
  }
}

void screen_putc(int row, int col, uint8_t ch, int attr) {
  if (uint8_t* c = screen_cell(row, col)) {
    c[0] = ch;
    c[1] = static_cast<uint8_t>(attr);
  }
}

void screen_set_attr(int row, int col, int attr) {
  if (uint8_t* c = screen_cell(row, col)) c[1] = static_cast<uint8_t>(attr);
}

uint8_t screen_getc(int row, int col) {
  const uint8_t* c = screen_cell(row, col);
  return c != nullptr ? c[0] : 0;
}

void screen_scroll(int direction, int top, int bottom, int left, int right, int attr) {
  if (top > bottom || left > right) return;
  plat::scroll_rect(direction != 0, top, left, bottom, right, static_cast<uint8_t>(attr));
}

uint8_t* detect_screen_memory() {
  const uint16_t segment =
      plat::video_mode() == plat::VIDEO_MODE_MONO ? plat::SEGMENT_MONO : plat::SEGMENT_COLOUR;
  return plat::video_memory(segment);
}
