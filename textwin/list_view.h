// What menus and forms share: the placement rule that decides which entry shows on the first
// row of a list window, and the typed-search text.
#pragma once

// The new first entry for a view of h rows that must show selected: unchanged when selected is
// visible already, otherwise by the placement (PLACE_TOP, PLACE_BOTTOM, PLACE_MIDDLE), never
// below 0. Any other placement is a fatal error.
int place_first(int first, int selected, int h, int placement);

// Interior rows of a window, the number of list entries it shows at once.
int list_rows(int id);
