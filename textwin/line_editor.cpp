// The one-line text field editor at an absolute screen position, in insert or overwrite mode.
#include <cstring>

#include "platform/pc/screen.h"
#include "textwin/key_tables.h"
#include "textwin/textwin.h"

// Edits a copy of the caller's text: edit_line draws the whole field, waits for a key, looks it up
// and either ends or lets edit_field change the copy and the cursor. The caller's text is written
// only when the field is accepted or left by a navigation key, so Esc keeps the old text. The
// insert mode is global and stays as the user set it from one field to the next.
int16_t insert_mode = 0;

namespace {

enum class EditAction {
  Accept,
  Escape,
  Leave,  // accept and return the key's result after drawing the field once more
  Home,
  End,
  Left,
  Right,
  Backspace,
  Delete,
  Insert,
  ClearField,
  Type,
  Refuse,  // a key without a character and without a meaning here
};

struct EditKey {
  uint16_t key;
  EditAction action;
  // What edit_line returns for a Leave key. It must not be 0, because a pending value of 0 means
  // the edit goes on. Up has scan code 0x48, which is 72, hence -72.
  int result;
};

// The navigation results are the negated scan codes of their keys; Tab gives its negated
// character code.
constexpr EditKey EDIT_KEYS[] = {
    {KEY_ENTER, EditAction::Accept, 0},        {KEY_PAD_ENTER, EditAction::Accept, 0},
    {KEY_ESC, EditAction::Escape, -1},         {KEY_TAB, EditAction::Leave, -9},
    {KEY_F10, EditAction::Leave, -68},         {KEY_UP, EditAction::Leave, -72},
    {KEY_GREY_UP, EditAction::Leave, -72},     {KEY_PGUP, EditAction::Leave, -73},
    {KEY_GREY_PGUP, EditAction::Leave, -73},   {KEY_DOWN, EditAction::Leave, -80},
    {KEY_GREY_DOWN, EditAction::Leave, -80},   {KEY_PGDN, EditAction::Leave, -81},
    {KEY_GREY_PGDN, EditAction::Leave, -81},   {KEY_HOME, EditAction::Home, 0},
    {KEY_GREY_HOME, EditAction::Home, 0},      {KEY_END, EditAction::End, 0},
    {KEY_GREY_END, EditAction::End, 0},        {KEY_LEFT, EditAction::Left, 0},
    {KEY_GREY_LEFT, EditAction::Left, 0},      {KEY_RIGHT, EditAction::Right, 0},
    {KEY_GREY_RIGHT, EditAction::Right, 0},    {KEY_BACKSPACE, EditAction::Backspace, 0},
    {KEY_DEL, EditAction::Delete, 0},          {KEY_GREY_DEL, EditAction::Delete, 0},
    {KEY_INS, EditAction::Insert, 0},          {KEY_GREY_INS, EditAction::Insert, 0},
    {KEY_CTRL_DEL, EditAction::ClearField, 0}, {KEY_GREY_CTRL_DEL, EditAction::ClearField, 0},
};

constexpr int MAX_WIDTH = 81;
// A pattern number for beep, not a frequency: 500 Hz for 300 ms.
constexpr int REFUSED_KEY_SOUND = 1;

const EditKey* find_edit_key(uint16_t key) {
  for (const EditKey& e : EDIT_KEYS)
    if (e.key == key) return &e;
  return nullptr;
}

// The len - at bytes moved include the terminator: removing at 1 in "ABC" moves "C" and the zero.
// At the end of the text nothing happens.
void remove_at(char* work, int at) {
  const int len = static_cast<int>(std::strlen(work));
  if (at < len) std::memmove(work + at, work + at + 1, static_cast<size_t>(len - at));
}

// Types ch at the cursor; in insert mode a full field loses its last character.
void type_char(char* work, int width, int cursor, char ch) {
  const int len = static_cast<int>(std::strlen(work));
  if (insert_mode == 1) {
    // Counts the characters that shift right. With width 5, "ABCDE" and the cursor at 1, keep is
    // 3: B, C and D move, E is lost, and typing X gives "AXBCD".
    const int keep = (len < width ? len : width - 1) - cursor;
    if (keep > 0) std::memmove(work + cursor + 1, work + cursor, static_cast<size_t>(keep));
    work[cursor] = ch;
    const int new_len = len < width ? len + 1 : width;
    // In a field with room the shift has overwritten the old terminator, so a new one is set.
    work[new_len] = '\0';
  } else {
    work[cursor] = ch;
    if (cursor == len) work[cursor + 1] = '\0';
  }
}

// The keys that change the field or move the cursor in it; the field is drawn before each.
void edit_field(char (&work)[MAX_WIDTH + 1], int width, int& cursor, EditAction action,
                uint16_t key) {
  const int len = static_cast<int>(std::strlen(work));
  switch (action) {
    case EditAction::Home:
      cursor = 0;
      break;
    case EditAction::End:
      cursor = len;
      break;
    case EditAction::Left:
      if (cursor > 0) --cursor;
      break;
    case EditAction::Right:
      if (cursor < len) ++cursor;
      break;
    case EditAction::Backspace:
      if (cursor > 0) remove_at(work, --cursor);
      break;
    case EditAction::Delete:
      remove_at(work, cursor);
      break;
    case EditAction::Insert:
      insert_mode = insert_mode == 1 ? 0 : 1;
      show_mode_cursor();
      break;
    case EditAction::ClearField:
      std::memset(work, 0, sizeof work);
      cursor = 0;
      break;
    case EditAction::Type:
      type_char(work, width, cursor, static_cast<char>(key & 0xFF));
      ++cursor;
      break;
    // Only Refuse gets here; edit_line handles Accept, Escape and Leave itself.
    default:
      beep(REFUSED_KEY_SOUND);
      break;
  }
}

}  // namespace

void show_mode_cursor() {
  plat::set_cursor_shape(insert_mode == 1 ? plat::CursorShape::Block
                                          : plat::CursorShape::Underline);
}

int edit_line(char* text, int attr, int width, int row, int col) {
  if (width < 1) width = 1;
  if (width > MAX_WIDTH) width = MAX_WIDTH;
  char work[MAX_WIDTH + 1] = {};
  // A null text gives an empty field whose result is stored nowhere. The zeroed buffer is one byte
  // longer than the copy, so it stays terminated.
  if (text != nullptr) std::strncpy(work, text, MAX_WIDTH);
  // Text longer than the field is cut here, and accepting it stores the cut text.
  work[width] = '\0';
  int cursor = static_cast<int>(std::strlen(work));
  if (cursor >= width) cursor = width - 1;
  // The hook takes the column first, while screen_putc takes the row first.
  program_hooks().place_cursor(col + cursor, row);

  int pending = 0;
  for (;;) {
    work[width] = '\0';
    const int len = static_cast<int>(std::strlen(work));
    // Draws all width cells, with blanks after the text, so a shortened text leaves no old
    // characters behind.
    for (int i = 0; i < width; ++i)
      screen_putc(row, col + i, i < len ? static_cast<uint8_t>(work[i]) : ' ', attr);
    if (pending != 0) {
      show_mode_cursor();
      return pending;
    }
    show_mode_cursor();
    wait_key();
    const uint16_t key = get_key();

    // A key outside the table is typed if it has a character. Low byte 0 counts as special, so a
    // zero is never typed into the text.
    const EditKey* e = find_edit_key(key);
    const EditAction action = e != nullptr          ? e->action
                              : is_special_key(key) ? EditAction::Refuse
                                                    : EditAction::Type;
    if (action == EditAction::Accept) {
      show_mode_cursor();
      if (text != nullptr) std::strcpy(text, work);
      return EDIT_ACCEPTED;
    }
    if (action == EditAction::Escape) {
      show_mode_cursor();
      return EDIT_ESC;
    }
    if (action == EditAction::Leave) {
      if (text != nullptr) std::strcpy(text, work);
      // The loop goes round once more to draw the field, then returns this value.
      pending = e->result;
    } else {
      edit_field(work, width, cursor, action, key);
    }
    // End, Right or typing can put the cursor just behind a full field; it goes back to the last
    // cell.
    if (cursor >= width) cursor = width - 1;
    program_hooks().place_cursor(col + cursor, row);
  }
}
