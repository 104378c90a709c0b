// What menus and forms share: the placement rule that decides which entry shows on the first
// row of a list window, and the typed-search text.
#pragma once

#include <cstdint>

#include "textwin/textwin.h"

// The new first entry for a view of h rows that must show selected: unchanged when selected is
// visible already, otherwise by the placement (PLACE_TOP, PLACE_BOTTOM, PLACE_MIDDLE), never
// below 0. Any other placement is a fatal error.
int place_first(int first, int selected, int h, int placement);

// Interior rows of a window, the number of list entries it shows at once.
int list_rows(int id);

// The placement step of menus and forms: makes selected visible by the placement and draws
// every visible entry (entry first + r on interior row r, clipped at the frame, in the
// window's inactive_attr when it is inactive), blanking the rows below the last entry. The new
// first entry, or -1 when the window is hidden or was never defined.
template <typename Entry>
int place_list(int id, Entry* const* entries, int first, int last, int selected, int placement) {
  if (id < 0 || id >= WINDOW_SLOTS) return -1;
  const WindowEntry& w = window_table[id];
  if (w.save_buffer == nullptr || w.shown == 0) return -1;
  const int h = list_rows(id);
  first = place_first(first, selected, h, placement);
  int r = 0;
  for (; r < h && first + r <= last; ++r) {
    const Entry& entry = *entries[first + r];
    window_goto(id, r, 0);
    const int attr = entry.inactive != 0 ? w.inactive_attr : w.text_attr;
    for (const char* c = entry.text; *c != '\0'; ++c)
      window_putc(id, static_cast<uint8_t>(*c), attr);
    window_clear_eol(id);
  }
  for (; r < h; ++r) {
    window_goto(id, r, 0);
    window_clear_eol(id);
  }
  return first;
}
