// The one text screen of the process: its cell memory, the video mode and the hardware cursor.
#include "platform/pc/screen.h"

#include <algorithm>
#include <cstring>
#include <string>

#include "platform/settings/quoted_setting.h"
#include "platform/settings/setup_error.h"

namespace plat {

namespace {

// Both adapters' segments reach this memory: a program sees one screen whichever it picks.
uint8_t cells[SCREEN_BYTES];
uint8_t mode = VIDEO_MODE_COLOUR;
CursorShape shape = CursorShape::Underline;
int row_now = 0;
int col_now = 0;

// There is no bounds check, so callers keep row and column on the screen. Row 1, column 2 gives
// byte 2 * (80 + 2) = 164 for the character and 165 for its attribute.
uint8_t* cell(int row, int col) {
  return cells + 2 * (row * SCREEN_COLS + col);
}

void blank_row(int row, int left, int right, uint8_t attr) {
  for (int k = left; k <= right; ++k) {
    cell(row, k)[0] = ' ';
    cell(row, k)[1] = attr;
  }
}

}  // namespace

uint8_t video_mode() {
  return mode;
}
// Just the number is stored: the cells stay as they are, and no value is refused.
void set_video_mode(uint8_t m) {
  mode = m;
}

uint8_t video_mode_from_setting(std::string_view text) {
  // Case matters here: "Mono" throws.
  if (text.empty() || text == "colour" || text == "color") return VIDEO_MODE_COLOUR;
  if (text == "mono") return VIDEO_MODE_MONO;
  throw SetupError("QUREL_VIDEO must be mono or colour, not " + quoted_setting(text));
}

uint8_t* video_memory(uint16_t segment) {
  if (segment == SEGMENT_MONO || segment == SEGMENT_COLOUR) return cells;
  return nullptr;
}

const uint8_t* screen_cells() {
  return cells;
}

void set_cursor_shape(CursorShape s) {
  shape = s;
}
CursorShape cursor_shape() {
  return shape;
}

void set_cursor_position(int row, int col) {
  // A position off the screen stops at the nearest edge: row 30 becomes 24, column -1 becomes 0.
  row_now = std::clamp(row, 0, SCREEN_ROWS - 1);
  col_now = std::clamp(col, 0, SCREEN_COLS - 1);
}
int cursor_row() {
  return row_now;
}
int cursor_col() {
  return col_now;
}

void scroll_rect(bool down, int top, int left, int bottom, int right, uint8_t attr) {
  top = std::max(top, 0);
  left = std::max(left, 0);
  bottom = std::min(bottom, SCREEN_ROWS - 1);
  right = std::min(right, SCREEN_COLS - 1);
  // A rectangle wholly outside is empty after clipping, as when top 30 meets bottom 24, and
  // nothing changes.
  if (top > bottom || left > right) return;
  const std::size_t width = 2 * static_cast<std::size_t>(right - left + 1);
  if (down) {
    // Going from the bottom up, each row is copied before it is overwritten; top down, the first
    // row would be repeated throughout. A one-row rectangle is merely blanked.
    for (int r = bottom; r > top; --r) std::memmove(cell(r, left), cell(r - 1, left), width);
    blank_row(top, left, right, attr);
  } else {
    for (int r = top; r < bottom; ++r) std::memmove(cell(r, left), cell(r + 1, left), width);
    blank_row(bottom, left, right, attr);
  }
}

// The video mode and the cursor shape keep their values.
void reset_screen() {
  for (int r = 0; r < SCREEN_ROWS; ++r) blank_row(r, 0, SCREEN_COLS - 1, 0x07);
  row_now = 0;
  col_now = 0;
}

}  // namespace plat
