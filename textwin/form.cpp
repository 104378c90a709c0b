// Data-entry forms: a list of field rows in a window; the user moves between rows and value
// columns, finds a row by typing the start of its text, and picks a field with Enter.
#include <cstring>

#include "platform/dos/dos_path.h"
#include "textwin/key_tables.h"
#include "textwin/list_view.h"
#include "textwin/textwin.h"

// Runs a form as one loop: run_form checks its arguments, draws the rows, then turns each key into
// an action that moves, searches or ends the form. The helpers change a Form and hand it to place,
// which redraws the rows and paints the highlight. The current column is global instead, so it
// carries over to the next form and tells the caller which column was picked.
int16_t current_column = 0;
// Set when a key ends the form; the early returns for unusable arguments leave the old value.
int16_t form_current_row = 0;

namespace {

enum class FormAction {
  Pick,
  Escape,
  AltP,
  Up,
  Down,
  PageUp,
  PageDown,
  Home,
  End,
  Left,
  Right,
  Search
};

struct FormKey {
  uint16_t key;
  FormAction action;
};

constexpr FormKey FORM_KEYS[] = {
    {KEY_ENTER, FormAction::Pick},
    {KEY_PAD_ENTER, FormAction::Pick},
    {KEY_F2, FormAction::Pick},
    {KEY_ESC, FormAction::Escape},
    {KEY_ALT_P, FormAction::AltP},
    {KEY_UP, FormAction::Up},
    {KEY_GREY_UP, FormAction::Up},
    {KEY_DOWN, FormAction::Down},
    {KEY_GREY_DOWN, FormAction::Down},
    {KEY_PGUP, FormAction::PageUp},
    {KEY_GREY_PGUP, FormAction::PageUp},
    {KEY_PGDN, FormAction::PageDown},
    {KEY_GREY_PGDN, FormAction::PageDown},
    {KEY_HOME, FormAction::Home},
    {KEY_GREY_HOME, FormAction::Home},
    {KEY_END, FormAction::End},
    {KEY_GREY_END, FormAction::End},
    {KEY_LEFT, FormAction::Left},
    {KEY_GREY_LEFT, FormAction::Left},
    {KEY_RIGHT, FormAction::Right},
    {KEY_GREY_RIGHT, FormAction::Right},
};

// beep takes numbers other than 1 to 4 as a frequency: this is 400 Hz for 150 ms, then a 50 ms
// pause.
constexpr int REFUSED_HZ = 400;
constexpr int NOT_FOUND_HZ = 500;
constexpr std::size_t PREFIX_MAX = 12;

// One running form: its window, rows, columns and view.
struct Form {
  int id;
  FormRow** rows;
  int last;
  int h;
  int first;
  int current;
  const FormColumn* columns;
  int column_count;  // columns before the end entry
  bool usable;       // at least one column can be moved to
};

// Both conditions are needed: a skipped column with a nonzero to_pos is an ordinary one.
bool is_end_entry(const FormColumn& c) {
  return c.skip != 0 && c.to_pos == 0;
}

void highlight(const Form& f) {
  const WindowEntry& w = window_table[f.id];
  // In a D row only the span of the current column lights up; other rows, and every row when no
  // column is usable, light up whole.
  if (f.usable && f.rows[f.current]->kind[0] == 'D') {
    const FormColumn& c = f.columns[current_column];
    window_paint_span(f.id, f.first, f.current, c.from_pos, c.to_pos, w.highlight_attr);
  } else {
    window_paint_row(f.id, f.first, f.current, w.highlight_attr);
  }
}

void place(Form& f, int placement) {
  // form_place draws the visible rows without a highlight, so the highlight has to be painted
  // after it.
  f.first = form_place(f.id, f.rows, f.first, f.last, f.current, placement);
  highlight(f);
}

// Turns back right when only skipped columns lie to the left: with skip values 1, 0, 0 and column
// 1 current, it reaches 0 and returns to 1. Without a usable column the way back would run past
// the list, so jump checks usable first.
void column_left(const Form& f) {
  while (current_column > 0) {
    --current_column;
    if (f.columns[current_column].skip == 0) break;
  }
  while (f.columns[current_column].skip != 0) ++current_column;
}

void column_right(const Form& f) {
  ++current_column;
  while (current_column < f.column_count && f.columns[current_column].skip != 0) ++current_column;
  // Past the end it walks back: with skip values 0, 0, 1 it goes from column 1 to 3, then 2, then
  // 1.
  if (current_column >= f.column_count) {
    current_column = static_cast<int16_t>(f.column_count - 1);
    while (current_column > 0 && f.columns[current_column].skip != 0) --current_column;
  }
  if (current_column < 0) current_column = 0;
}

// A column index left over from another form, or one this form cannot use, moves to the
// nearest usable column from the end of the list.
void check_column(const Form& f) {
  if (!f.usable) {
    current_column = 0;
    return;
  }
  // The index may come from a form with more columns. The walk back from the last column stops
  // because usable is set.
  if (current_column < 0 || current_column >= f.column_count) {
    current_column = static_cast<int16_t>(f.column_count - 1);
    while (f.columns[current_column].skip != 0) --current_column;
  }
}

bool row_matches(const FormRow& row, int offset, std::size_t n) {
  if (std::strlen(row.text) < static_cast<std::size_t>(offset)) return false;
  return std::strncmp(row.text + offset, search_prefix, n) == 0;
}

// Each search starts at row 0, so the first matching row wins, even one above the current row. A
// miss beeps twice and drops the whole prefix, the new character included.
void typed_search(Form& f, uint16_t key, int offset) {
  std::size_t n = std::strlen(search_prefix);
  if (n < PREFIX_MAX) {
    search_prefix[n] = plat::dos::upper_char(static_cast<char>(key & 0xFF));
    search_prefix[n + 1] = '\0';
  }
  ++n;
  for (int i = 0; i <= f.last; ++i) {
    if (row_matches(*f.rows[i], offset, n)) {
      f.current = i;
      place(f, PLACE_TOP);
      // A full prefix starts over, so the next character begins a new search.
      if (n == PREFIX_MAX) search_prefix[0] = '\0';
      return;
    }
  }
  beep(REFUSED_HZ);
  beep(NOT_FOUND_HZ);
  search_prefix[0] = '\0';
}

// The keys that jump to an end of the list or to the next column.
void jump(Form& f, FormAction action) {
  switch (action) {
    case FormAction::Home:
      f.first = 0;
      f.current = 0;
      place(f, PLACE_BOTTOM);
      break;
    case FormAction::End:
      f.current = f.last;
      // Puts the last row on the bottom line: last 20 and h 8 give first 13. A list shorter than
      // the window starts at 0.
      f.first = f.last - f.h + 1 < 0 ? 0 : f.last - f.h + 1;
      place(f, PLACE_TOP);
      break;
    case FormAction::Left:
      if (f.usable) column_left(f);
      place(f, PLACE_TOP);
      break;
    case FormAction::Right:
      if (f.usable) column_right(f);
      place(f, PLACE_TOP);
      break;
    default:
      break;
  }
}

// A form over rows with at least one row and a shown window, its column index checked.
Form open_form(int id, FormRow** rows, int first, int last, int current,
               const FormColumn* columns) {
  Form f{id, rows, last, list_rows(id), first < 0 ? 0 : first, current, columns, 0, false};
  if (f.current > last || f.current < 0) f.current = 0;
  // The caller's array must hold an end entry, or this count runs on past it.
  while (!is_end_entry(columns[f.column_count])) {
    if (columns[f.column_count].skip == 0) f.usable = true;
    ++f.column_count;
  }
  check_column(f);
  return f;
}

// The keys that move the current row or column; each redraws the view.
void navigate(Form& f, FormAction action) {
  switch (action) {
    case FormAction::Up:
      if (f.current > 0) {
        --f.current;
      } else {
        beep(REFUSED_HZ);
      }
      place(f, PLACE_TOP);
      break;
    case FormAction::Down:
      if (f.current < f.last) {
        ++f.current;
      } else {
        beep(REFUSED_HZ);
      }
      place(f, PLACE_BOTTOM);
      break;
    case FormAction::PageUp:
      if (f.current == 0) {
        beep(REFUSED_HZ);
        break;
      }
      // View and row move together: h 8, first 5 and current 10 give first 0 and current 2.
      f.first = f.first - f.h < 0 ? 0 : f.first - f.h;
      f.current = f.current - f.h < 0 ? 0 : f.current - f.h;
      place(f, PLACE_TOP);
      break;
    case FormAction::PageDown:
      if (f.current == f.last) {
        beep(REFUSED_HZ);
        break;
      }
      // The view moves only while the last row is below it, and may then reach past the list: last
      // 20, h 8 and first 10 give first 18, with blank lines under row 20.
      if (f.last - f.h + 1 > f.first) f.first += f.h;
      f.current = f.current + f.h > f.last ? f.last : f.current + f.h;
      place(f, PLACE_BOTTOM);
      break;
    default:
      jump(f, action);
      break;
  }
}

}  // namespace

int form_place(int id, FormRow** rows, int first, int last, int current, int placement) {
  return place_list(id, rows, first, last, current, placement);
}

int run_form(int id, FormRow** rows, int first, int last, int current, const FormColumn* columns,
             int search_offset) {
  search_prefix[0] = '\0';
  if (id < 0 || id >= WINDOW_SLOTS || rows == nullptr || columns == nullptr || last < 0)
    return FORM_ESC;
  const WindowEntry& w = window_table[id];
  if (w.save_buffer == nullptr || w.shown == 0 || list_rows(id) < 1) return FORM_ESC;

  Form f = open_form(id, rows, first, last, current, columns);
  // row_matches adds the offset to the text pointer, so it must not be negative.
  if (search_offset < 0) search_offset = 0;
  place(f, PLACE_MIDDLE);

  for (;;) {
    wait_key();
    const uint16_t key = get_key();
    const FormAction action = key_action(FORM_KEYS, key, FormAction::Search);
    switch (action) {
      case FormAction::Pick:
        // Only a column of kind E can be picked. The row is returned; the column stays in
        // current_column.
        if (f.usable && columns[current_column].kind == 'E') {
          form_current_row = static_cast<int16_t>(f.current);
          return f.current;
        }
        beep(REFUSED_HZ);
        break;
      case FormAction::Escape:
        form_current_row = static_cast<int16_t>(f.current);
        return FORM_ESC;
      case FormAction::AltP:
        form_current_row = static_cast<int16_t>(f.current);
        return FORM_ALT_P;
      case FormAction::Search:
        typed_search(f, key, search_offset);
        break;
      default:
        search_prefix[0] = '\0';
        navigate(f, action);
        break;
    }
  }
}
