// The window table: defining, showing and hiding windows, their save buffers, the window cursor
// and clipped output inside a window's interior.
#include <cstdlib>
#include <cstring>

#include "textwin/fatal_error.h"
#include "textwin/screen_cells.h"
#include "textwin/textwin.h"

WindowEntry window_table[WINDOW_SLOTS];

namespace {

// Bytes allocated for each slot's save buffer, so that a save or restore can never run past it
// whatever the geometry fields hold.
long save_size[WINDOW_SLOTS];

WindowEntry* defined_slot(int id) {
  if (id < 0 || id >= WINDOW_SLOTS) return nullptr;
  WindowEntry* w = &window_table[id];
  return w->save_buffer != nullptr ? w : nullptr;
}

WindowEntry* shown_slot(int id) {
  WindowEntry* w = defined_slot(id);
  return w != nullptr && w->shown != 0 ? w : nullptr;
}

uint8_t low_byte(int value) {
  return static_cast<uint8_t>(value & 0xFF);
}

// The rectangle a window saves: with a shadow it takes in the two shadow columns on the left
// and the shadow row below.
struct SavedRect {
  int top, bottom, left, right;
};

SavedRect saved_rect(const WindowEntry& w) {
  if (w.frame_style >= FRAME_BLANK_SHADOW) return {w.top, w.bottom + 1, w.left - 2, w.right};
  return {w.top, w.bottom, w.left, w.right};
}

}  // namespace

int define_window(int id, const char* title, int top, int left, int bottom, int right, int style,
                  int text_attr, int frame_attr, int highlight_attr, int inactive_attr) {
  if (id < 0 || id >= WINDOW_SLOTS) fatal_error("\nToo many windows\n");
  if (top > 24 || top < 0 || left > 78 || left < -1) fatal_error("\nRange Error\n");
  if (right > 79) fatal_error("\nWindow won't fit\n");

  const int16_t t = static_cast<int16_t>(top), b = static_cast<int16_t>(bottom);
  const int16_t l = static_cast<int16_t>(left), r = static_cast<int16_t>(right);
  // Room for rows top to bottom + 1 and columns left - 2 to right whatever the style. A window
  // turned inside out saves nothing; it still gets a buffer so that the slot counts as defined.
  const long rows = long{b} - t + 2, cols = long{r} - l + 3;
  const long size = rows > 0 && cols > 0 ? rows * 2 * cols : 0;
  // Zero-filled, so that a restore before any save writes nothing unpredictable.
  auto* buffer = static_cast<uint8_t*>(std::calloc(size > 0 ? static_cast<size_t>(size) : 1, 1));
  if (buffer == nullptr) fatal_error("\nInsufficient memory");

  WindowEntry& w = window_table[id];
  w.top = t;
  w.bottom = b;
  w.left = l;
  w.right = r;
  w.save_buffer = buffer;
  w.title = title;
  w.frame_style = static_cast<int16_t>(style);
  w.text_attr = static_cast<int16_t>(text_attr);
  w.frame_attr = static_cast<int16_t>(frame_attr);
  w.highlight_attr = static_cast<int16_t>(highlight_attr);
  w.inactive_attr = static_cast<int16_t>(inactive_attr);
  w.shown = 0;
  w.cursor_row = 0;
  w.cursor_col = 0;
  save_size[id] = size;
  return 1;
}

void release_save_buffer(int id) {
  if (id < 0 || id >= WINDOW_SLOTS) return;
  std::free(window_table[id].save_buffer);
  window_table[id].save_buffer = nullptr;
  window_table[id].shown = 0;
  save_size[id] = 0;
}

void show_window(int id) {
  WindowEntry* w = defined_slot(id);
  if (w == nullptr) return;
  if (w->shown == 0) {
    window_save_under(id);
    w->shown = 1;
  }
  window_clear(id);
  window_draw_frame(id, w->frame_style);
  window_goto(id, 0, 0);
}

void hide_window(int id) {
  WindowEntry* w = shown_slot(id);
  if (w == nullptr) return;
  w->cursor_row = 0;
  w->cursor_col = 0;
  window_restore_under(id);
}

void window_save_under(int id) {
  WindowEntry* w = defined_slot(id);
  if (w == nullptr) return;
  const SavedRect s = saved_rect(*w);
  const uint8_t blank_attr = low_byte(w->text_attr);
  long at = 0;
  for (int col = s.left; col <= s.right; ++col) {
    for (int row = s.top; row <= s.bottom; ++row, at += 2) {
      if (at + 2 > save_size[id]) return;
      uint8_t* cell = screen_cell(row, col);
      if (cell == nullptr) continue;
      w->save_buffer[at] = cell[0];
      w->save_buffer[at + 1] = cell[1];
      // The interior, the top line and the right column are blanked as they are saved; the
      // frame drawn afterwards covers the rest.
      if (row <= w->bottom - 1 && col >= w->left + 1) {
        cell[0] = ' ';
        cell[1] = blank_attr;
      }
    }
  }
}

void window_restore_under(int id) {
  WindowEntry* w = defined_slot(id);
  if (w == nullptr) return;
  const SavedRect s = saved_rect(*w);
  long at = 0;
  for (int col = s.left; col <= s.right; ++col) {
    for (int row = s.top; row <= s.bottom; ++row, at += 2) {
      if (at + 2 > save_size[id]) break;
      if (uint8_t* cell = screen_cell(row, col)) {
        cell[0] = w->save_buffer[at];
        cell[1] = w->save_buffer[at + 1];
      }
    }
  }
  w->shown = 0;
}

int window_goto(int id, int row, int col) {
  WindowEntry* w = defined_slot(id);
  if (w == nullptr) return -1;
  if (row < 0 || w->top + row >= w->bottom - 1 || col < 0 || w->left + col >= w->right - 1)
    return -1;
  w->cursor_row = static_cast<int16_t>(row);
  w->cursor_col = static_cast<int16_t>(col);
  return 1;
}

int window_putc(int id, uint8_t ch, int attr) {
  WindowEntry* w = shown_slot(id);
  if (w == nullptr) return -1;
  const int effective = attr != 0 ? attr : w->text_attr;
  const int row = w->top + 1 + w->cursor_row;
  const int col = w->left + 1 + w->cursor_col;
  // A cursor outside the interior swallows everything, line feeds included.
  if (row >= w->bottom || col >= w->right) return 1;
  switch (ch) {
    case '\b':
      if (w->cursor_col > 0) --w->cursor_col;
      break;
    case '\n':
      ++w->cursor_row;
      w->cursor_col = 0;
      break;
    default:
      screen_putc(row, col, ch, low_byte(effective));
      ++w->cursor_col;
      break;
  }
  return 1;
}

int window_puts(int id, const char* text) {
  WindowEntry* w = shown_slot(id);
  if (w == nullptr) return -1;
  if (text == nullptr) return 1;
  for (; *text != '\0'; ++text) window_putc(id, static_cast<uint8_t>(*text), w->text_attr);
  return 1;
}

int window_center(int id, int row, const char* text) {
  WindowEntry* w = shown_slot(id);
  if (w == nullptr) return -1;
  const int length = text != nullptr ? static_cast<int>(std::strlen(text)) : 0;
  int col = (w->right - w->left - length) / 2;
  if (col < 0) col = 0;
  window_goto(id, row, col);
  window_puts(id, text);
  return 1;
}

void window_clear_eol(int id) {
  WindowEntry* w = shown_slot(id);
  if (w == nullptr) return;
  const int row = w->cursor_row, col = w->cursor_col;
  const int last_col = w->right - w->left - 2;
  for (int c = col; c <= last_col; ++c) window_putc(id, ' ', w->text_attr);
  window_goto(id, row, col);
}

void window_clear(int id) {
  WindowEntry* w = shown_slot(id);
  if (w == nullptr) return;
  for (int i = 0; i <= w->bottom - w->top - 2; ++i) {
    window_goto(id, i, 0);
    window_clear_eol(id);
  }
  window_goto(id, 0, 0);
}

int window_paint_row(int id, int first, int item, int attr) {
  WindowEntry* w = shown_slot(id);
  if (w == nullptr) return -1;
  const int row = w->top + 1 + item - first;
  if (row > w->bottom) return -1;
  for (int col = w->left + 1; col <= w->right - 1; ++col) screen_set_attr(row, col, low_byte(attr));
  window_goto(id, item - first, 0);
  return 1;
}

int window_paint_span(int id, int first, int item, int from, int to, int attr) {
  WindowEntry* w = shown_slot(id);
  if (w == nullptr) return -1;
  const int row = w->top + 1 + item - first;
  if (row > w->bottom || w->left + to > w->right) return -1;
  for (int col = w->left + 1 + from; col <= w->left + 1 + to; ++col)
    screen_set_attr(row, col, low_byte(attr));
  window_goto(id, item - first, from);
  return 1;
}
