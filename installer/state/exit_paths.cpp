// Ending a dialog and ending the run: they live apart from the main sequence so that every
// part of the installer links without it.
#include "installer/state/exit_paths.h"
#include "installer/state/install_state.h"
#include "installer/state/screen_constants.h"
#include "platform/exit.h"
#include "platform/pc/console.h"
#include "platform/pc/screen.h"
#include "textwin/textwin.h"

void restore_cursor() {
  show_mode_cursor();
}

void hide_cursor() {
  plat::set_cursor_shape(plat::CursorShape::Hidden);
}

void close_progress_window() {
  hide_window(WIN_PROGRESS);
  restore_cursor();
}

void leave_program(int code) {
  // Every other window stays on the screen as it is; the shell's prompt comes on the bottom row.
  hide_window(WIN_PROGRESS);
  plat::console_goto(0, SCREEN_BOTTOM_ROW);
  restore_cursor();
  plat::exit_program(code);
}
