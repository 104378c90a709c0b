// The text window library: a table of framed windows on the 80 x 25 text screen with save
// buffers, shadows and titles; keyboard and sounds; pop-up menus; the line editor and prompts;
// data-entry forms; and two small text utilities. It writes the platform's cell memory
// directly and keeps no screen image of its own apart from the save buffers.
#pragma once

#include <cstdint>

#include "textwin/key_tables.h"
#include "textwin/program_hooks.h"

// ---- Window table and screen output ----

inline constexpr int WINDOW_SLOTS = 8;

inline constexpr int FRAME_NONE = 0;
inline constexpr int FRAME_SINGLE = 1;
inline constexpr int FRAME_DOUBLE = 2;
inline constexpr int FRAME_BLANK_SHADOW = 80;
inline constexpr int FRAME_SINGLE_SHADOW = 81;
inline constexpr int FRAME_DOUBLE_SHADOW = 82;

inline constexpr uint8_t SHADOW_ATTR = 0x08;

struct WindowEntry {
  int16_t top;
  int16_t bottom;
  int16_t left;
  int16_t right;
  int16_t cursor_row;
  int16_t cursor_col;
  uint8_t* save_buffer;
  const char* title;
  int16_t frame_style;
  int16_t shown;
  int16_t text_attr;
  int16_t frame_attr;
  int16_t highlight_attr;
  int16_t inactive_attr;
};

// The one window table of the program, zero-filled at start. Other code reads it; only this
// library writes it. A slot whose save_buffer is null has never been defined (or its buffer was
// released): the routines leave it alone.
extern WindowEntry window_table[WINDOW_SLOTS];
// Points at cell 0 of the screen; set from detect_screen_memory before any window is shown.
extern uint8_t* screen_memory;

int define_window(int id, const char* title, int top, int left, int bottom, int right, int style,
                  int text_attr, int frame_attr, int highlight_attr, int inactive_attr);
void show_window(int id);
void hide_window(int id);
int window_goto(int id, int row, int col);
int window_putc(int id, uint8_t ch, int attr);
int window_puts(int id, const char* text);
int window_center(int id, int row, const char* text);
void window_clear_eol(int id);
void window_clear(int id);
int window_paint_row(int id, int first, int item, int attr);
int window_paint_span(int id, int first, int item, int from, int to, int attr);
void window_draw_frame(int id, int style);
void window_draw_title(int id);
void window_save_under(int id);
void window_restore_under(int id);
void screen_puts(int row, int col, const char* text, int attr);
void screen_putc(int row, int col, uint8_t ch, int attr);
void screen_set_attr(int row, int col, int attr);
uint8_t screen_getc(int row, int col);
void screen_scroll(int direction, int top, int bottom, int left, int right, int attr);
uint8_t* detect_screen_memory();

// Save buffers come from std::calloc and are never released by the library, not even when a
// slot is defined again. A caller that is done with a window for good hides it and hands its
// buffer back with release_save_buffer (std::free and a null pointer, so that it cannot be
// released twice); the slot must then be defined again before it is shown.
void release_save_buffer(int id);

// ---- Keyboard, idle hook and sounds ----

extern int16_t use_enhanced_keyboard;
// Called by wait_key while no key is waiting; the program sets it (or defines it with its
// own initial value). Null, as the library starts it, means there is nothing to do meanwhile.
extern void (*idle_routine)();

int key_ready();
uint16_t get_key();
int wait_key();
// Types 1 to 4 are the fixed patterns; any other value is a tone of that many Hz for 150 ms and
// a 50 ms pause. Frequencies a PC speaker cannot make (below 19 Hz, above 20000 Hz) keep their
// time in silence.
void beep(int type);

// ---- Pop-up menus ----

struct MenuItem {
  char text[81];
  char keys[20];
  uint8_t inactive;
  char kind[2];
};

inline constexpr int PLACE_TOP = 0;
inline constexpr int PLACE_BOTTOM = 1;
inline constexpr int PLACE_MIDDLE = 2;

inline constexpr int MENU_ESC = -1;
inline constexpr int MENU_F10 = -10;
inline constexpr int MENU_DEL = 32767;

// Typed characters of a code menu or a form's search, upper case; shared by menus and forms.
extern char search_prefix[13];

// A menu on a hidden or undefined window, or with no entries, returns MENU_ESC at once. A menu
// without an active entry still shows its entries, but every key but F10 and Del returns
// MENU_ESC: there is nothing to move to or choose.
int menu_select(int id, MenuItem** items, int first, int last, int start);
int menu_place(int id, MenuItem** items, int first, int last, int selected, int placement);

// ---- Line editor and prompts ----

extern int16_t insert_mode;
// The cursor of the editor's mode: a solid block in insert mode, the normal underline otherwise.
void show_mode_cursor();

inline constexpr int EDIT_ACCEPTED = 0;
inline constexpr int EDIT_ESC = -1;
// The exit code of Esc at a prompt, and of the library's fatal errors.
inline constexpr int EXIT_PROMPT_ESC = 1;
inline constexpr int EXIT_FATAL_ERROR = 1;

// width is taken as 1 to 81; text must have room for width characters and the terminator.
// EDIT_ACCEPTED, EDIT_ESC, or the code of a key that leaves the field.
int edit_line(char* text, int attr, int width, int row, int col);
int prompt_line(const char* question, const char* text);

// ---- Data-entry forms ----

struct FormRow {
  char text[41];
  uint8_t inactive;
  char kind[2];
};

struct FormColumn {
  int16_t from_pos;
  int16_t to_pos;
  char kind;
  int16_t skip;
};

extern int16_t current_column;
// The row that was highlighted when run_form last returned, so that the caller can open the
// form again where the user was.
extern int16_t form_current_row;

// run_form's results besides a row index.
inline constexpr int FORM_ESC = -1;
inline constexpr int FORM_ALT_P = -25;

// A form on a hidden or undefined window, or without rows, returns -1 at once. The column list
// must end with its end entry. current_column is kept from form to form, but moves to the last
// usable column when this form has no such column. Enter on a column of another kind than 'E'
// is refused with a tone; a form without a usable column highlights whole rows and refuses
// Enter.
int run_form(int id, FormRow** rows, int first, int last, int current, const FormColumn* columns,
             int search_offset);
int form_place(int id, FormRow** rows, int first, int last, int current, int placement);

// ---- Field and string utilities ----

int char_index(const char* text, char ch);
char* put_field(char* text, int position, int count, const char* value);
