// Frames, shadows and titles of the windows.
#include <cstring>

#include "textwin/screen_cells.h"
#include "textwin/textwin.h"

namespace {

struct FrameSet {
  uint8_t horizontal, vertical, top_left, top_right, bottom_left, bottom_right;
};

constexpr FrameSet SINGLE_LINE = {0xC4, 0xB3, 0xDA, 0xBF, 0xC0, 0xD9};
constexpr FrameSet DOUBLE_LINE = {0xCD, 0xBA, 0xC9, 0xBB, 0xC8, 0xBC};
constexpr FrameSet BLANK_FRAME = {0x20, 0x20, 0x20, 0x20, 0x20, 0x20};

constexpr uint8_t LIGHT_SHADE = 0xB0;

// Styles outside the six known ones draw a single line (with a shadow from 80 up).
const FrameSet& frame_set(int style) {
  switch (style) {
    case FRAME_DOUBLE:
    case FRAME_DOUBLE_SHADOW:
      return DOUBLE_LINE;
    case FRAME_BLANK_SHADOW:
      return BLANK_FRAME;
    default:
      return SINGLE_LINE;
  }
}

// The shadow darkens what lies under it; the light shade of a background pattern would still
// show through dark grey, so it becomes a blank.
void shadow_cell(int row, int col) {
  uint8_t* cell = screen_cell(row, col);
  if (cell == nullptr) return;
  if (cell[0] == LIGHT_SHADE) cell[0] = ' ';
  cell[1] = SHADOW_ATTR;
}

}  // namespace

void window_draw_frame(int id, int style) {
  if (id < 0 || id >= WINDOW_SLOTS || window_table[id].save_buffer == nullptr) return;
  const WindowEntry& w = window_table[id];
  if (style == FRAME_NONE) return;

  if (style >= FRAME_BLANK_SHADOW) {
    for (int row = w.top + 1; row <= w.bottom; ++row) {
      shadow_cell(row, w.left - 2);
      shadow_cell(row, w.left - 1);
    }
    for (int col = w.left - 2; col <= w.right - 2; ++col) shadow_cell(w.bottom + 1, col);
  }

  const FrameSet& f = frame_set(style);
  const int attr = w.frame_attr & 0xFF;
  screen_putc(w.top, w.left, f.top_left, attr);
  screen_putc(w.top, w.right, f.top_right, attr);
  screen_putc(w.bottom, w.left, f.bottom_left, attr);
  screen_putc(w.bottom, w.right, f.bottom_right, attr);
  for (int row = w.top + 1; row <= w.bottom - 1; ++row) {
    screen_putc(row, w.left, f.vertical, attr);
    screen_putc(row, w.right, f.vertical, attr);
  }
  for (int col = w.left + 1; col <= w.right - 1; ++col) {
    screen_putc(w.top, col, f.horizontal, attr);
    screen_putc(w.bottom, col, f.horizontal, attr);
  }
  window_draw_title(id);
}

void window_draw_title(int id) {
  if (id < 0 || id >= WINDOW_SLOTS || window_table[id].save_buffer == nullptr) return;
  const WindowEntry& w = window_table[id];
  if (w.title == nullptr) return;
  const int length = static_cast<int>(std::strlen(w.title));
  // A title one column longer than right - left would still give d = 0 by the division and run
  // over the corner into a cell the save buffer does not hold; it is left out like any longer one.
  if (length > w.right - w.left) return;
  const int d = (w.right - w.left - length) / 2;
  screen_puts(w.top, w.left + 1 + d, w.title, w.frame_attr & 0xFF);
}
