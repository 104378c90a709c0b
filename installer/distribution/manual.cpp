/*
 * Joins the installed manual parts into one document and tells the user how it went.
 * combine_manual gives up silently unless the first and last parts are present, then compares the
 * output drive's free space with a fixed minimum before starting the join. A failed join is
 * explained by report_failed_join, which takes its wording from part_fault. The file names carry
 * no path, so the output directory must already be the current one when combine_manual is called.
 */
#include "installer/distribution/manual.h"

#include <cstdio>

#include "installer/distribution/install_file.h"
#include "installer/files/manual_join.h"
#include "installer/files/staged_file.h"
#include "installer/state/install_state.h"
#include "installer/status/status_messages.h"
#include "platform/dos/dos_files.h"
#include "platform/pc/clock.h"
#include "platform/pc/ending_requests.h"
#include "textwin/textwin.h"

namespace {

// The joined manual needs this much room and a little more.
constexpr int32_t MANUAL_ROOM = 750000;

// A directory that happens to bear the name of a part does not count, because its attribute is
// masked out of the search.
bool found(const char* name) {
  return plat::dos::find_first(name, plat::dos::ATTR_ANY & ~plat::dos::ATTR_DIRECTORY).has_value();
}

// What is wrong with the part a failed join names, in the words of the status line.
const char* part_fault(JoinStatus status) {
  switch (status) {
    case JoinStatus::Missing:
      return "is missing";
    case JoinStatus::NotPlain:
      return "is a link, not a plain file";
    case JoinStatus::Old:
      return "is old: its archive failed";
    case JoinStatus::NotInstalled:
      return "is not the part installed";
    case JoinStatus::IsOutput:
      return "is the file being written";
    case JoinStatus::Changed:
      return "changed while it was read";
    case JoinStatus::ReadFailed:
      return "cannot be read";
    case JoinStatus::Ok:
    // Neither status puts the blame on a part, so both fall through to nullptr and the caller uses
    // its general wording.
    case JoinStatus::WriteFailed:
      break;
  }
  return nullptr;
}

// A failed join: the part to blame, when there is one, takes the second line, so that the
// user learns which part to look at; the manual stays in its parts either way.
void report_failed_join(const JoinResult& result) {
  show_message(0, "Hmmmm, there's something wrong with that combining operation.", DELAY_KEEP,
               MSG_WARNING);
  const char* fault = part_fault(result.status);
  // Both halves are needed: the sentence starts with the part's name and ends with its fault, as
  // in "MAN05.DOC is missing; the manual stays in its parts."
  if (fault != nullptr && !result.part.empty()) {
    std::snprintf(message_text, sizeof message_text, "%s %s; the manual stays in its parts.",
                  result.part.c_str(), fault);
    show_message(1, message_text, DELAY_KEEP, MSG_WARNING);
  } else {
    show_message(1, "It's not important now so I'll leave the manual in its small parts.",
                 DELAY_KEEP, MSG_WARNING);
  }
  show_message(2, "You can combine the parts with: COPY MAN01.DOC+MAN02.DOC..(etc) QUREL.DOC",
               DELAY_KEY_PAUSE, MSG_ERROR);
}

}  // namespace

void combine_manual() {
  if (!found("MAN01.DOC")) return;
  if (!found("MAN11.DOC")) return;

  show_message(0, "Combining individual Manual Parts into QUREL.DOC (the Qurel Manual)...",
               DELAY_KEEP, MSG_INFO);
  plat::delay_ms(5000);

  // An invalid drive yields FREE_SPACE_INVALID_DRIVE, which is -1 and so takes the branch for
  // insufficient space; exactly 750000 bytes free does too.
  int32_t free_bytes = bytes_free_on_drive(drive_number(install_state.output_drive));
  if (free_bytes > MANUAL_ROOM) {
    // The join is given the record that install_file keeps of the files it placed, which is what a
    // part can be checked against. The callback lets a request to end the program be noticed while
    // the join runs.
    const JoinResult joined =
        join_manual_parts("QUREL.DOC", install_state.placed, [] { plat::check_for_ending(); });
    if (joined.status == JoinStatus::Ok) bring_names_to_disk("");  // the output directory
    if (joined.status != JoinStatus::Ok) report_failed_join(joined);
    hide_window(WIN_STATUS);
  } else {
    show_message(0, "There is insufficient disk space to combine the individual DOC files.",
                 DELAY_KEEP, MSG_WARNING);
    show_message(1, "You can do it later (if you wish) using the COPY command, eg:", DELAY_KEEP,
                 MSG_WARNING);
    show_message(2, "COPY MAN01.DOC+MAN02.DOC+MAN03.DOC...(etc) QUREL.DOC", DELAY_KEY_PAUSE,
                 MSG_ERROR);
  }

  // Reached after a good join, a failed one and a lack of room alike, since no branch above
  // returns early or deletes a part.
  show_message(0, "The individual MANnn.DOC files have been left on the disk to", DELAY_KEEP,
               MSG_INFO);
  show_message(1, "make it easier for you to print the Manual in separate sections.", DELAY_KEEP,
               MSG_INFO);
  show_message(2, "Eg:  VELDRO MAN01.DOC.   You can delete those later if you wish.",
               DELAY_KEY_PAUSE, MSG_INFO);
}
