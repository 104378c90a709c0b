// The check for the terminal program before its configuration is written.
#include "installer/config/program_file.h"

#include <cstdio>
#include <string>

#include "installer/config/config_values.h"
#include "installer/state/exit_codes.h"
#include "installer/state/exit_paths.h"
#include "installer/state/install_state.h"
#include "installer/status/key_wait.h"
#include "installer/status/message_fit.h"
#include "installer/status/status_messages.h"
#include "platform/dos/dos_files.h"
#include "platform/pc/clock.h"
#include "textwin/textwin.h"

namespace {

// Files of any attributes, but no directories.
constexpr uint8_t ANY_FILE = plat::dos::ATTR_READONLY | plat::dos::ATTR_HIDDEN |
                             plat::dos::ATTR_SYSTEM | plat::dos::ATTR_ARCHIVE;

}  // namespace

// Looks for QUREL.EXE in the current (output) directory; on a work diskette the user may put
// the right one in, elsewhere the installation cannot go on.
void require_program_file() {
  while (!plat::dos::find_first("QUREL.EXE", ANY_FILE)) {
    if (install_state.output_kind == KIND_360 || install_state.output_kind == KIND_720) {
      std::snprintf(message_text, sizeof message_text,
                    "Please place the first Work diskette in drive %s", install_state.output_drive);
      show_message(0, message_text, DELAY_KEEP, MSG_ERROR);
      show_message(1, "(the diskette which now contains the Qurel program, QUREL.EXE)", DELAY_KEEP,
                   MSG_DISPLAY);
      plat::delay_ms(2000);
      show_message(2, "Press any key when ready...(<Esc> to Quit)", DELAY_KEEP, MSG_DISPLAY);
      wait_until_key_ready();
      if (get_key() == KEY_ESC) leave_program(EXIT_USER_QUIT);
      hide_window(WIN_STATUS);
    } else {
      const std::string path = output_path();
      compose_message(path, "I can't find the Qurel program (QUREL.EXE) on %s.", path.c_str());
      show_message(0, message_text, DELAY_KEEP, MSG_ERROR);
      show_message(1, "Please try the Installation again", DELAY_KEEP, MSG_ERROR);
      leave_program(EXIT_CANNOT_GO_ON);
    }
  }
}
