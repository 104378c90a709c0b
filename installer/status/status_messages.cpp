// Status messages on the three interior lines of the status window, their pauses and the key
// pause drawn into the window's bottom frame, and the screen routines that go with them.
#include "installer/status/status_messages.h"

#include <cstdint>

#include "installer/dialog/dialog.h"
#include "installer/state/exit_codes.h"
#include "installer/state/exit_paths.h"
#include "installer/state/install_state.h"
#include "installer/state/results.h"
#include "installer/status/key_wait.h"
#include "platform/pc/clock.h"
#include "platform/pc/console.h"
#include "platform/pc/screen.h"
#include "textwin/textwin.h"

namespace {

constexpr int PAUSE_PROMPT_LENGTH = sizeof PAUSE_PROMPT - 1;
constexpr int ERROR_SOUND = 3;
constexpr int ENTER_CHARACTER = 13;  // the key pause tells Enter apart

// The first rows of the screen that outside programs and the system's disk messages may have
// written over, and the status window's own rows; the last one is kept clear of the frame.
constexpr int STATUS_AREA_FIRST_ROW = 19;
constexpr int STATUS_AREA_LAST_ROW = 22;

// Without the screens a message is a line and the key pause the presentation's own; a timed
// pause still paces the run.
int say_message(const char* text, uint16_t pause) {
  dialog().say(text);
  if (pause == DELAY_KEY_PAUSE) {
    dialog().pause();
  } else if (pause != DELAY_KEEP) {
    plat::delay_ms(pause);
  }
  return RESULT_DONE;
}

}  // namespace

int show_message(int line, const char* text, int delay, char cls) {
  if (char_index(MESSAGE_CLASSES, cls) < 0) return RESULT_FAILED;
  if (!dialog().on_screen()) return say_message(text, static_cast<uint16_t>(delay));
  if (line == 0) show_window(WIN_STATUS);
  window_center(WIN_STATUS, line, text);
  if (cls == MSG_ERROR && line == 0) beep(ERROR_SOUND);

  // The delay is a 16-bit quantity on every path that reaches here.
  const auto pause = static_cast<uint16_t>(delay);
  if (pause == DELAY_KEEP) return RESULT_DONE;
  if (pause == DELAY_KEY_PAUSE) {
    const WindowEntry& w = window_table[WIN_STATUS];
    const int col = w.left + ((w.right - w.left) - PAUSE_PROMPT_LENGTH) / 2;
    screen_puts(w.bottom, col, PAUSE_PROMPT, w.frame_attr);
    wait_until_key_ready();
    hide_window(WIN_STATUS);
    const uint16_t key = get_key();
    if (key == KEY_ESC) leave_program(EXIT_PAUSE_ESC);
    return key == KEY_ENTER ? ENTER_CHARACTER : RESULT_DONE;
  }
  plat::delay_ms(pause);
  hide_window(WIN_STATUS);
  return RESULT_DONE;
}

int show_error_and_wait(const char* text) {
  return show_message(0, text, DELAY_KEY_PAUSE, MSG_ERROR);
}

void place_cursor(int col, int row) {
  plat::set_cursor_position(row, col);
}

ProgramHooks installer_hooks() {
  return ProgramHooks{show_message, leave_program, place_cursor, message_text};
}

void clear_status_area() {
  hide_window(WIN_STATUS);
  // Blanked through the console so that the area is cleared in the console's own attribute; the
  // cursor is left where the caller had it.
  const int row = plat::cursor_row();
  const int col = plat::cursor_col();
  for (int r = STATUS_AREA_FIRST_ROW; r <= STATUS_AREA_LAST_ROW; ++r) {
    plat::console_goto(0, r);
    plat::console_clear_eol();
  }
  plat::console_goto(col, row);
}
