// The diskette prompt's note on the progress window.
#include "installer/distribution/diskette_note.h"

#include <cstdio>

#include "installer/dialog/dialog.h"
#include "installer/state/install_state.h"
#include "platform/dos/dos_drives.h"
#include "platform/dos/dos_path.h"
#include "textwin/textwin.h"

namespace {

// Tells the user, on one row of the progress window, which diskette the drive's changer holds or
// which key puts in the next. The constructor asks for the diskette, writes the first note and
// sets a listener that rewrites it after later changes; the destructor takes the listener away.
constexpr int NOTE_LINE = 1;

void write_note(const char* text) {
  window_goto(WIN_PROGRESS, NOTE_LINE, 0);
  // The row is cleared first, because a shorter centred text would leave the ends of a longer one
  // standing.
  window_clear_eol(WIN_PROGRESS);
  window_center(WIN_PROGRESS, NOTE_LINE, text);
  dialog().say(text);
}

void confirm_diskette(int drive, bool by_key) {
  const std::optional<plat::dos::ChangerState> changer = plat::dos::changer_state(drive);
  if (!changer) return;
  char text[80];
  std::snprintf(text, sizeof text,
                by_key ? "Disk %zu is now in drive %c: (<Ctrl-F4> for the next)"
                       : "Disk %zu is now in drive %c:",
                changer->inserted, plat::dos::drive_letter(drive));
  write_note(text);
}

}  // namespace

DisketteNote::DisketteNote(int drive, int disk) : drive_(drive) {
  switch (plat::dos::request_diskette(drive, disk)) {
    case plat::dos::DisketteRequest::PutIn:
      put_in_ = true;
      confirm_diskette(drive, false);
      break;
    case plat::dos::DisketteRequest::ByKey: {
      char text[80];
      std::snprintf(text, sizeof text, "Press <Ctrl-F4> to put the next diskette in drive %c:",
                    plat::dos::drive_letter(drive));
      write_note(text);
      break;
    }
    case plat::dos::DisketteRequest::NoChanger:
      // Returns before the listener is set; without a changer no note is written.
      return;
  }
  // Captures the drive number by value and not this, so the callback does not depend on the
  // object's address.
  plat::dos::set_diskette_change_listener([drive] { confirm_diskette(drive, true); });
}

DisketteNote::~DisketteNote() {
  plat::dos::set_diskette_change_listener({});
}

void DisketteNote::clear() {
  // Without a changer the row is left alone, as this class wrote nothing there.
  if (plat::dos::changer_state(drive_)) {
    window_goto(WIN_PROGRESS, NOTE_LINE, 0);
    window_clear_eol(WIN_PROGRESS);
  }
}
