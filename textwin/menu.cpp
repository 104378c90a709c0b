// Pop-up menus: a list of entries in a window, moved through with the cursor keys, hotkey
// letters or, for lists of codes, by typing the start of a code; Enter chooses.
#include <cstring>

#include "platform/dos/dos_path.h"
#include "textwin/key_tables.h"
#include "textwin/list_view.h"
#include "textwin/textwin.h"

namespace {

// Runs a menu until an entry is chosen or a key ends it: menu_select draws the entries, then sends
// each key to a move or a search that works on one Menu. Up and Down scroll the window and draw
// only the new lines, while the other moves redraw the view through place. The highlight stays on
// active entries, and the loops that look for one rely on menu_select having found that at least
// one exists.
enum class MenuAction {
  Choose,
  Escape,
  F10,
  Delete,
  Up,
  Down,
  PageUp,
  PageDown,
  Home,
  End,
  Search
};

struct MenuKey {
  uint16_t key;
  MenuAction action;
};

constexpr MenuKey MENU_KEYS[] = {
    {KEY_ENTER, MenuAction::Choose},  {KEY_PAD_ENTER, MenuAction::Choose},
    {KEY_ESC, MenuAction::Escape},    {KEY_F10, MenuAction::F10},
    {KEY_DEL, MenuAction::Delete},    {KEY_GREY_DEL, MenuAction::Delete},
    {KEY_UP, MenuAction::Up},         {KEY_GREY_UP, MenuAction::Up},
    {KEY_DOWN, MenuAction::Down},     {KEY_GREY_DOWN, MenuAction::Down},
    {KEY_PGUP, MenuAction::PageUp},   {KEY_GREY_PGUP, MenuAction::PageUp},
    {KEY_PGDN, MenuAction::PageDown}, {KEY_GREY_PGDN, MenuAction::PageDown},
    {KEY_HOME, MenuAction::Home},     {KEY_GREY_HOME, MenuAction::Home},
    {KEY_END, MenuAction::End},       {KEY_GREY_END, MenuAction::End},
};

constexpr int NO_TONE_HZ = 400;
constexpr int PREFIX_MAX = 12;

// One running menu: its window, entries and view.
struct Menu {
  int id;
  MenuItem** items;
  int last;
  int h;
  int first;
  int selected;
};

bool active(const Menu& m, int i) {
  return m.items[i]->inactive == 0;
}

int entry_attr(const Menu& m, int i) {
  const WindowEntry& w = window_table[m.id];
  return active(m, i) ? w.text_attr : w.inactive_attr;
}

void highlight(const Menu& m) {
  window_paint_row(m.id, m.first, m.selected, window_table[m.id].highlight_attr);
}

// Needs first and selected as they were when the highlight was painted, so it runs before a move
// changes them.
void unhighlight(const Menu& m) {
  window_paint_row(m.id, m.first, m.selected, window_table[m.id].text_attr);
}

void place(Menu& m, int placement) {
  m.first = menu_place(m.id, m.items, m.first, m.last, m.selected, placement);
  highlight(m);
}

void move_up(Menu& m) {
  unhighlight(m);
  while (m.selected > 0) {
    --m.selected;
    if (active(m, m.selected)) break;
  }
  // The top entry can be inactive. Then the search turns round and ends where it began: with 0 and
  // 1 inactive, moving up from 2 gives 0, then 2 again.
  if (!active(m, m.selected)) {
    m.selected = 0;
    while (!active(m, m.selected)) ++m.selected;
  }
  const WindowEntry& w = window_table[m.id];
  // Passing inactive entries can take several lines: with first 5 and entry 4 inactive, moving
  // from 5 to 3 scrolls twice and draws 4, then 3.
  while (m.selected < m.first) {
    screen_scroll(1, w.top + 1, w.bottom - 1, w.left + 1, w.right - 1, w.text_attr);
    --m.first;
    screen_puts(w.top + 1, w.left + 1, m.items[m.first]->text, entry_attr(m, m.first));
  }
  highlight(m);
}

void move_down(Menu& m) {
  unhighlight(m);
  while (m.selected < m.last) {
    ++m.selected;
    if (active(m, m.selected)) break;
  }
  if (!active(m, m.selected)) {
    beep(NO_TONE_HZ);
    while (!active(m, m.selected)) --m.selected;
  }
  const WindowEntry& w = window_table[m.id];
  while (m.selected > m.first + m.h - 1) {
    screen_scroll(0, w.top + 1, w.bottom - 1, w.left + 1, w.right - 1, w.text_attr);
    ++m.first;
    const int shown = m.first + m.h - 1;
    screen_puts(w.bottom - 1, w.left + 1, m.items[shown]->text, entry_attr(m, shown));
  }
  highlight(m);
}

void page_up(Menu& m) {
  if (m.selected == 0) return;
  m.first = m.first - m.h < 0 ? 0 : m.first - m.h;
  // If this entry is inactive, the nearest active one above is taken, or failing that the first
  // one below.
  m.selected = m.selected - m.h < 0 ? 0 : m.selected - m.h;
  while (m.selected > 0 && !active(m, m.selected)) --m.selected;
  while (!active(m, m.selected)) ++m.selected;
  place(m, PLACE_TOP);
}

void page_down(Menu& m) {
  if (m.selected == m.last) return;
  if (m.first < m.last - m.h + 1) m.first += m.h;
  m.selected += m.h;
  // Near the end the last entry is selected: with last 20, h 8, first 4 and selected 6, first
  // becomes 12, which is not below 20 - 8, so selected is 20 and first 13. From first 2 the
  // results are 14 and 10.
  if (m.first >= m.last - m.h) {
    m.selected = m.last;
    m.first = m.last - m.h + 1 < 0 ? 0 : m.last - m.h + 1;
  }
  if (m.selected > m.last) m.selected = m.last;
  while (m.selected < m.last && !active(m, m.selected)) ++m.selected;
  while (!active(m, m.selected)) --m.selected;
  // Stepping back over inactive entries can leave the selection above the view; the placement
  // brings it back in.
  place(m, PLACE_BOTTOM);
}

void go_home(Menu& m) {
  m.first = 0;
  m.selected = 0;
  while (!active(m, m.selected)) ++m.selected;
  place(m, PLACE_BOTTOM);
}

void go_end(Menu& m) {
  m.selected = m.last;
  m.first = m.last - m.h + 1 < 0 ? 0 : m.last - m.h + 1;
  while (!active(m, m.selected)) --m.selected;
  place(m, PLACE_TOP);
}

// A code menu: the typed characters so far are the start of an entry's code.
void search_code(Menu& m, char k) {
  std::size_t n = std::strlen(search_prefix);
  search_prefix[n++] = k;
  search_prefix[n] = '\0';
  // Searches from the top with the whole prefix: for codes "K1" and "K2", K selects the first and
  // a following 2 the second.
  for (int i = 0; i <= m.last; ++i) {
    if (active(m, i) && std::strncmp(m.items[i]->keys, search_prefix, n) == 0) {
      m.selected = i;
      place(m, PLACE_MIDDLE);
      if (n == PREFIX_MAX) search_prefix[0] = '\0';
      return;
    }
  }
  // A miss makes no sound, keeps the selection and drops the new character too.
  search_prefix[0] = '\0';
}

// A hotkey menu: true when the entry found is chosen at once (k is its first hotkey).
bool search_hotkey(Menu& m, char k) {
  for (int step = 0; step <= m.last; ++step) {
    // Starts at the selected entry and wraps: with last 4 and selected 3 the order is 3, 4, 0, 1,
    // 2.
    const int i = (m.selected + step) % (m.last + 1);
    const char* keys = m.items[i]->keys;
    // strchr finds a zero character in every string, so menu_select must keep keys without a
    // character away from here.
    if (!active(m, i) || std::strchr(keys, k) == nullptr) continue;
    m.selected = i;
    place(m, PLACE_MIDDLE);
    // A later hotkey of the entry only moves the highlight, and Enter is still needed.
    return keys[0] == k;
  }
  return false;
}

bool any_active(MenuItem** items, int last) {
  for (int i = 0; i <= last; ++i)
    if (items[i]->inactive == 0) return true;
  return false;
}

// A menu in which nothing can be chosen still answers the keys that need no entry.
int answer_without_entry(uint16_t key) {
  // Any other key, Enter included, closes such a menu as Esc does.
  switch (key_action(MENU_KEYS, key, MenuAction::Search)) {
    case MenuAction::F10:
      return MENU_F10;
    case MenuAction::Delete:
      return MENU_DEL;
    default:
      return MENU_ESC;
  }
}

}  // namespace

int menu_place(int id, MenuItem** items, int first, int last, int selected, int placement) {
  return place_list(id, items, first, last, selected, placement);
}

int menu_select(int id, MenuItem** items, int first, int last, int start) {
  if (id < 0 || id >= WINDOW_SLOTS || items == nullptr || last < 0) return MENU_ESC;
  const WindowEntry& w = window_table[id];
  if (w.save_buffer == nullptr || w.shown == 0 || list_rows(id) < 1) return MENU_ESC;

  Menu m{
      id, items, last, list_rows(id), first < 0 ? 0 : first, start > last || start < 0 ? 0 : start};
  // With an active entry present, the start moves down to the nearest one, wrapping from the last
  // entry to 0. Without one that loop would never end.
  const bool choosable = any_active(items, last);
  if (choosable) {
    while (!active(m, m.selected)) m.selected = m.selected == last ? 0 : m.selected + 1;
  }
  // Calls menu_place rather than place, which would also highlight an entry in a menu that has
  // none to choose.
  m.first = menu_place(id, items, m.first, last, m.selected, PLACE_MIDDLE);
  if (choosable) highlight(m);
  search_prefix[0] = '\0';

  for (;;) {
    wait_key();
    const uint16_t key = get_key();
    // A cursor or function key ends the typed code, so the next character starts a new one.
    if (is_special_key(key)) search_prefix[0] = '\0';
    if (!choosable) return answer_without_entry(key);
    switch (key_action(MENU_KEYS, key, MenuAction::Search)) {
      case MenuAction::Choose:
        return m.selected;
      case MenuAction::Escape:
        return MENU_ESC;
      case MenuAction::F10:
        return MENU_F10;
      case MenuAction::Delete:
        return MENU_DEL;
      case MenuAction::Up:
        move_up(m);
        break;
      case MenuAction::Down:
        move_down(m);
        break;
      case MenuAction::PageUp:
        page_up(m);
        break;
      case MenuAction::PageDown:
        page_down(m);
        break;
      case MenuAction::Home:
        go_home(m);
        break;
      case MenuAction::End:
        go_end(m);
        break;
      case MenuAction::Search: {
        // Keys without a character find no entry.
        if (is_special_key(key)) break;
        const char k = plat::dos::upper_char(static_cast<char>(key & 0xFF));
        // The selected entry's kind decides the search. A code search only moves the highlight,
        // while a first hotkey ends the menu.
        if (items[m.selected]->kind[0] == 'C') {
          search_code(m, k);
        } else if (search_hotkey(m, k)) {
          return m.selected;
        }
        break;
      }
    }
  }
}
