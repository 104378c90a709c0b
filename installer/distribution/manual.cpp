/*
 * Joins the manual's parts into one document once the first and last part are found and the output
 * drive has room. The free space decides between joining and telling the user how to do it by
 * hand, and a failed join gives similar advice. Each of these paths ends with the same closing
 * message, and nothing is returned to the caller.
 */
#include "installer/distribution/manual.h"

#include "installer/distribution/install_file.h"
#include "installer/files/manual_join.h"
#include "installer/state/install_state.h"
#include "installer/status/status_messages.h"
#include "platform/dos/dos_files.h"
#include "platform/pc/clock.h"
#include "textwin/textwin.h"

namespace {

// The joined manual needs this much room and a little more.
constexpr int32_t MANUAL_ROOM = 750000;

// The name carries no path, so the current directory is searched; directories do not count as a
// match.
bool found(const char* name) {
  return plat::dos::find_first(name, plat::dos::ATTR_ANY & ~plat::dos::ATTR_DIRECTORY).has_value();
}

}  // namespace

void combine_manual() {
  if (!found("MAN01.DOC")) return;
  if (!found("MAN11.DOC")) return;

  show_message(0, "Combining individual Manual Parts into QUREL.DOC (the Qurel Manual)...",
               DELAY_KEEP, MSG_INFO);
  plat::delay_ms(5000);

  int32_t free_bytes = bytes_free_on_drive(drive_number(install_state.output_drive));
  // Exactly 750000 free bytes are not enough. An invalid drive reports -1 and so takes the branch
  // without joining.
  if (free_bytes > MANUAL_ROOM) {
    if (!join_manual_parts("QUREL.DOC")) {
      show_message(0, "Hmmmm, there's something wrong with that combining operation.", DELAY_KEEP,
                   MSG_WARNING);
      show_message(1, "It's not important now so I'll leave the manual in its small parts.",
                   DELAY_KEEP, MSG_WARNING);
      show_message(2, "You can combine the parts with: COPY MAN01.DOC+MAN02.DOC..(etc) QUREL.DOC",
                   DELAY_KEY_PAUSE, MSG_ERROR);
    }
    // After a good join this removes the "Combining" message; after a failed one the key pause has
    // already let the user read the advice.
    hide_window(WIN_STATUS);
  } else {
    show_message(0, "There is insufficient disk space to combine the individual DOC files.",
                 DELAY_KEEP, MSG_WARNING);
    show_message(1, "You can do it later (if you wish) using the COPY command, eg:", DELAY_KEEP,
                 MSG_WARNING);
    show_message(2, "COPY MAN01.DOC+MAN02.DOC+MAN03.DOC...(etc) QUREL.DOC", DELAY_KEY_PAUSE,
                 MSG_ERROR);
  }

  show_message(0, "The individual MANnn.DOC files have been left on the disk to", DELAY_KEEP,
               MSG_INFO);
  show_message(1, "make it easier for you to print the Manual in separate sections.", DELAY_KEEP,
               MSG_INFO);
  show_message(2, "Eg:  VELDRO MAN01.DOC.   You can delete those later if you wish.",
               DELAY_KEY_PAUSE, MSG_INFO);
}
