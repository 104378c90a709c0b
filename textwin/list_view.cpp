/*
 * Works out which row a list shows first and how many rows fit in its window.
 */
#include "textwin/list_view.h"

#include <cstdio>

#include "textwin/fatal_error.h"
#include "textwin/textwin.h"

char search_prefix[13];

// A selected row already in view keeps first. Otherwise, with h 10, row 25 gives 25 for top, 16
// for bottom and 20 for middle.
int place_first(int first, int selected, int h, int placement) {
  if (selected >= first && selected <= first + h - 1) return first < 0 ? 0 : first;
  switch (placement) {
    case PLACE_TOP:
      first = selected;
      break;
    case PLACE_BOTTOM:
      first = selected - h + 1;
      break;
    case PLACE_MIDDLE:
      first = selected - h / 2;
      break;
    default: {
      char message[48];
      std::snprintf(message, sizeof message, "\nError in place parm - %d", placement);
      fatal_error(message);
    }
  }
  return first < 0 ? 0 : first;
}

int list_rows(int id) {
  const WindowEntry& w = window_table[id];
  // Counts the lines strictly between top and bottom: 2 and 12 give 9.
  return w.bottom - w.top - 1;
}
