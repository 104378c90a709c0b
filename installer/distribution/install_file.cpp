// One row of the distribution table into the output directory, in named steps: the TNC help
// file rule, the announcement, waiting for the source, checking room, putting the row in place
// and, when that fails, telling the user why.
#include "installer/distribution/install_file.h"

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <cstring>
#include <optional>
#include <string>
#include <vector>

#include "installer/dialog/dialog.h"
#include "installer/distribution/diskette_note.h"
#include "installer/files/dist_files.h"
#include "installer/files/file_copy.h"
#include "installer/files/lha_extract.h"
#include "installer/files/output_dir.h"
#include "installer/files/staged_file.h"
#include "installer/state/exit_codes.h"
#include "installer/state/exit_paths.h"
#include "installer/state/install_state.h"
#include "installer/state/results.h"
#include "installer/status/key_wait.h"
#include "installer/status/message_fit.h"
#include "installer/status/status_messages.h"
#include "platform/dos/dos_drives.h"
#include "platform/dos/dos_files.h"
#include "platform/dos/dos_path.h"
#include "platform/pc/clock.h"
#include "platform/pc/console.h"
#include "platform/pc/ending_requests.h"
#include "textwin/textwin.h"

namespace {

constexpr int PROGRESS_MARKS = 40;
constexpr uint8_t ANY_FILE = plat::dos::ATTR_ANY & ~plat::dos::ATTR_DIRECTORY;

// The installer's own key checks wait until a key is there, then read it.
uint16_t wait_for_key() {
  wait_until_key_ready();
  uint16_t key = get_key();
  install_state.last_key = key;
  return key;
}

// The short progress line the archiver printed from row 18 while it worked: the member's name
// and a row of marks that grows with the bytes written.
class ProgressLine {
 public:
  ProgressLine(const char* working, const char* finished)
      : working_(working), finished_(finished) {}

  void operator()(std::string_view name, uint64_t done, uint64_t total) {
    int marks = total == 0 ? PROGRESS_MARKS : static_cast<int>(done * PROGRESS_MARKS / total);
    bool complete = done >= total;
    if (name == name_ && marks == marks_ && complete == complete_) return;
    const bool finished_now = complete && (!complete_ || name != name_);
    name_ = name;
    marks_ = marks;
    complete_ = complete;
    if (!dialog().on_screen()) {
      // Each installed file is one line, said when it is whole.
      if (finished_now) dialog().say(std::string(finished_) + "  " + name_);
      return;
    }
    char line[80];
    std::snprintf(line, sizeof line, "%s  %-12.12s  %.*s", complete ? finished_ : working_,
                  name_.c_str(), marks, "oooooooooooooooooooooooooooooooooooooooo");
    place_cursor(1, 18);
    plat::console_write(line);
    plat::console_clear_eol();
  }

 private:
  const char* working_;
  const char* finished_;
  std::string name_;
  int marks_ = -1;
  bool complete_ = false;
};

// The row's paths, built from the locations.
struct RowPaths {
  bool archive_row = false;  // extracted from an archive, not copied
  bool pattern = false;      // the target is a member pattern, naming no single file
  std::string out_dir;       // output drive and directory, ending with a backslash
  std::string source;
  std::string target;
  plat::dos::PathParts parts;  // of the target
};

RowPaths row_paths(const DistFileEntry& row) {
  const InstallState& st = install_state;
  RowPaths p;
  p.archive_row = std::strcmp(row.target_name, row.archive_name) != 0;
  p.out_dir = std::string(st.output_drive) + st.output_dir;
  p.source = std::string(st.input_drive) + st.input_dir + row.archive_name;
  p.target = p.out_dir + row.target_name;
  p.parts = plat::dos::split_path(p.target);
  p.pattern = (p.parts.flags & plat::dos::HAS_WILDCARDS) != 0;
  return p;
}

// Only the chosen TNC's help file is installed; its path becomes the TNCFILE value.
bool help_file_rule_admits(const RowPaths& p) {
  if (p.parts.ext != ".HLP" || p.parts.name == "REMOTE") return true;
  if (p.parts.name != install_state.chosen_tnc_help) return false;
  std::snprintf(install_state.tnc_help_path, sizeof install_state.tnc_help_path, "%s",
                p.target.c_str());
  return true;
}

void announce_row(const DistFileEntry& row, const RowPaths& p) {
  show_window(WIN_PROGRESS);
  std::snprintf(message_text, sizeof message_text,
                p.archive_row ? "Extracting %s..." : "Copying %s...", row.description);
  window_center(WIN_PROGRESS, 0, message_text);
  dialog().say(message_text);
  plat::delay_ms(2000);
}

// The diskette prompt: a key on the screens (Esc ends the run). Without them a changer that put
// the diskette in by itself needs no answer, and a diskette changed by hand cannot be had from a
// file.
void ask_for_diskette(const DisketteNote& note) {
  const DialogStep step{.question = "Change diskettes and press any key when ready",
                        .from_file = false,
                        .unanswered_exit = EXIT_USER_QUIT};
  if (dialog().on_screen()) {
    show_message(1, step.question.c_str(), DELAY_KEEP, MSG_DISPLAY);
    show_message(2, "(or press <Ctrl-Break> or <Esc> to Quit)", DELAY_KEEP, MSG_DISPLAY);
    if (wait_for_key() == KEY_ESC) leave_program(EXIT_USER_QUIT);
    return;
  }
  if (note.put_in()) return;
  dialog().ask(step, [] { return std::string(); });
}

// Looks for the source, asking for the row's diskette where the drive can change them. false
// when it is missing on a drive that cannot: the row is an installation error.
bool wait_for_source(const DistFileEntry& row, const RowPaths& p) {
  const InstallState& st = install_state;
  while (!plat::dos::find_first(p.source, ANY_FILE)) {
    if (st.input_kind != KIND_360 && st.input_kind != KIND_720) {
      compose_message(p.source, "I can't find %s", p.source.c_str());
      show_error_and_wait(message_text);
      install_state.install_errors = 1;
      if (!p.pattern) install_state.placed.failed(row.target_name);
      return false;
    }
    DisketteNote note(drive_number(st.input_drive) - 1, static_cast<int>(row.disk));
    compose_message(p.source, "I am looking for %s. It should be on Disk %d", p.source.c_str(),
                    static_cast<int>(row.disk));
    show_message(0, message_text, DELAY_KEEP, MSG_ERROR);
    plat::delay_ms(1000);
    ask_for_diskette(note);
    note.clear();
    clear_status_area();
  }
  return true;
}

// The old files a pattern row replaces: their room, and the largest of them.
struct OldFiles {
  int64_t bytes = 0;
  int64_t largest = 0;
};

OldFiles old_pattern_files(const RowPaths& p) {
  OldFiles old;
  if (!p.pattern) return old;
  for (const plat::dos::FindResult& f : plat::dos::find_all(p.target, ANY_FILE)) {
    old.bytes += f.size;
    old.largest = std::max<int64_t>(old.largest, f.size);
  }
  return old;
}

// The bytes the row's new file takes: a plain file its own size, an archive row the table's
// size; whole clusters of the output drive, and the cluster that the directory may need for
// the staging file's entry.
int64_t room_needed(const DistFileEntry& row, const RowPaths& p) {
  int64_t bytes = row.size;
  if (!p.archive_row) {
    if (auto found = plat::dos::find_first(p.source, ANY_FILE)) bytes = found->size;
  }
  const plat::dos::DiskFree info = plat::dos::disk_free(drive_number(install_state.output_drive));
  const int64_t cluster =
      info.sectors_per_cluster == 0xFFFF
          ? 1
          : std::max<int64_t>(1, int64_t{info.sectors_per_cluster} * info.bytes_per_sector);
  bytes = (bytes + cluster - 1) / cluster * cluster;
  return bytes + plat::dos::entry_room(p.out_dir).value_or(0);
}

// Abort, Retry or Skip after the room check. An answer file cannot give one: Retry would only
// find the same diskette again.
int ask_abort_retry_skip() {
  constexpr const char QUESTION[] = "A(bort), R(etry), S(kip) <R>  ";
  const DialogStep step{.question = QUESTION,
                        .choices = {{"A", "Abort"}, {"R", "Retry"}, {"S", "Skip"}},
                        .fallback = "R",
                        .from_file = false,
                        .unanswered_exit = EXIT_QUESTION_ESC};
  const std::string answer = dialog().ask(step, [&step] {
    show_message(2, step.question.c_str(), DELAY_KEEP, MSG_ERROR);
    const uint16_t key = wait_for_key();
    clear_status_area();
    if (key == KEY_ESC) leave_program(EXIT_QUESTION_ESC);
    return std::string(1, static_cast<char>(std::toupper(key & 0xFF)));
  });
  if (answer == "A") leave_program(EXIT_USER_ABORT);
  if (answer == "S") return RESULT_FAILED;
  return RESULT_AGAIN;
}

// Room for the row on the output drive. A new file is written beside the old one, which keeps
// its name until the new one replaces it whole, so the old file's room is not free; of the
// several old files of a pattern row all but the largest are replaced before the last new one
// is written. RESULT_DONE when the row fits; otherwise the user's answer on a diskette
// (RESULT_FAILED Skip, RESULT_AGAIN Retry), or the end of the run.
int check_room(const DistFileEntry& row, const RowPaths& p) {
  const InstallState& st = install_state;
  const int32_t free_bytes = bytes_free_on_drive(drive_number(st.output_drive));
  const OldFiles old = old_pattern_files(p);
  const int64_t room = static_cast<int64_t>(free_bytes) + old.bytes - old.largest;
  const int64_t needed = room_needed(row, p);
  if (room >= needed) return RESULT_DONE;

  std::snprintf(message_text, sizeof message_text,
                "Insufficient space on %.2s - %s requires %ld bytes.", st.output_drive,
                row.target_name, static_cast<long>(needed));
  show_message(0, message_text, DELAY_KEEP, MSG_ERROR);
  if (st.output_kind == KIND_HARD) {
    show_message(1, "Run the Installation again when space is available", DELAY_KEEP, MSG_ERROR);
    leave_program(EXIT_CANNOT_GO_ON);
  }
  show_message(1, "Change the diskette and Retry. Or Skip this file.", DELAY_KEEP, MSG_ERROR);
  return ask_abort_retry_skip();
}

// Why a row could not be put in place.
enum class Failure {
  None,
  Corrupt,      // a member's data is short or fails its CRC
  NotArchive,   // the archive cannot be read as one
  Unsafe,       // a member with a path, a link or a name that DOS cannot take
  NoMember,     // nothing in the archive matches the row
  DiskFull,     // the output disk filled up
  CannotWrite,  // the output directory refused the file
  CannotRead,   // the plain source could not be read
};

struct Outcome {
  Failure failure = Failure::None;
  std::string member;  // the member the failure speaks of, when the archive named one
};

Failure failure_of(ExtractStatus s) {
  switch (s) {
    case ExtractStatus::Ok:
      return Failure::None;
    case ExtractStatus::NoArchive:
      return Failure::NotArchive;
    case ExtractStatus::NoMember:
      return Failure::NoMember;
    case ExtractStatus::Refused:
      return Failure::Unsafe;
    case ExtractStatus::Corrupt:
      return Failure::Corrupt;
    case ExtractStatus::DiskFull:
      return Failure::DiskFull;
    case ExtractStatus::WriteFailed:
      return Failure::CannotWrite;
    case ExtractStatus::ReadFailed:
      return Failure::CannotRead;
  }
  return Failure::CannotWrite;
}

Failure failure_of(CopyStatus s) {
  switch (s) {
    case CopyStatus::Ok:
      return Failure::None;
    case CopyStatus::NoSource:
    case CopyStatus::ReadFailed:
      return Failure::CannotRead;
    case CopyStatus::DiskFull:
      return Failure::DiskFull;
    case CopyStatus::WriteFailed:
      return Failure::CannotWrite;
  }
  return Failure::CannotWrite;
}

// One extraction or copy, the progress line printed from row 18. A file that takes the
// target's name is complete: it is written under a staging name first.
Outcome extract_or_copy(const DistFileEntry& row, const RowPaths& p) {
  place_cursor(1, 18);
  if (p.archive_row) {
    ProgressLine line("Melting", "Melted ");
    ExtractResult result =
        extract_members(p.source, row.target_name, p.out_dir,
                        [&line](std::string_view name, uint64_t done, uint64_t total) {
                          plat::check_for_ending();
                          line(name, done, total);
                        });
    return {failure_of(result.status), result.member};
  }
  ProgressLine line("Copying", "Copied ");
  const CopyStatus status =
      copy_file(p.source, p.out_dir, row.target_name,
                [&line](std::string_view name, uint64_t done, uint64_t total) {
                  plat::check_for_ending();
                  line(name, done, total);
                });
  return {failure_of(status), {}};
}

// Puts the row in place. The output directory, with any missing folder above it, is made when
// the first file goes into it. An old file is never removed first: when the new one does not
// arrive whole, the old one stays as it was.
Outcome put_row_in_place(const DistFileEntry& row, const RowPaths& p) {
  Outcome out = extract_or_copy(row, p);
  if (out.failure == Failure::None) return out;
  if (!output_directory_exists(p.out_dir) && make_output_directory(p.out_dir)) {
    out = extract_or_copy(row, p);
  }
  return out;
}

// What the status line under "I couldn't install %s" says: the archive is named for an
// archive row.
void compose_reason(const DistFileEntry& row, const RowPaths& p, const Outcome& out) {
  const char* drive = install_state.output_drive;
  const char* archive = p.source.c_str();
  const char* member = out.member.empty() ? row.target_name : out.member.c_str();
  switch (out.failure) {
    case Failure::Corrupt:
      compose_message(p.source, "The archive %s is damaged: %s fails its CRC check", archive,
                      member);
      return;
    case Failure::NotArchive:
      compose_message(p.source, "The archive %s is damaged or is not an archive", archive);
      return;
    case Failure::Unsafe:
      compose_message(p.source, "The archive %s is damaged: %s has an unsafe name", archive,
                      member);
      return;
    case Failure::NoMember:
      if (p.pattern) {
        compose_message(p.source, "No file matching %s is in the archive %s", row.target_name,
                        archive);
      } else {
        compose_message(p.source, "%s is not in the archive %s", row.target_name, archive);
      }
      return;
    case Failure::DiskFull:
      if (p.archive_row) {
        compose_message(p.source, "The disk in %s is full (extracting from %s)", drive, archive);
      } else {
        std::snprintf(message_text, sizeof message_text, "The disk in %s is full", drive);
      }
      return;
    case Failure::CannotWrite:
      if (p.archive_row) {
        compose_message(p.source, "The file cannot be written on %s (extracting from %s)", drive,
                        archive);
      } else {
        std::snprintf(message_text, sizeof message_text, "The file cannot be written on %s", drive);
      }
      return;
    case Failure::CannotRead:
      compose_message(p.source, "%s cannot be read", archive);
      return;
    case Failure::None:
      break;
  }
  message_text[0] = '\0';
}

// A row that could not be installed: the user is told what and why, nothing partial is left
// under the target's name, and the closing screen will say that the installation may be
// incomplete. A pattern row is named by the member that failed, or by its description.
int report_failed_row(const DistFileEntry& row, const RowPaths& p, const Outcome& out) {
  const char* what = row.target_name;
  if (p.pattern) what = out.member.empty() ? row.description : out.member.c_str();
  std::snprintf(message_text, sizeof message_text, "I couldn't install %s", what);
  show_message(0, message_text, DELAY_KEEP, MSG_ERROR);
  compose_reason(row, p, out);
  if (!p.pattern) install_state.placed.failed(row.target_name);
  show_message(1, message_text, DELAY_KEY_PAUSE, MSG_ERROR);
  clear_status_area();
  install_state.install_errors = 1;
  return RESULT_FAILED;
}

// The file the row put in place, as it is now, so that a later step reads only that file
// under its name.
void note_placed(const DistFileEntry& row, const RowPaths& p) {
  if (p.pattern) return;
  std::optional<plat::dos::File> file = plat::dos::open_plain_file(p.target);
  install_state.placed.placed(row.target_name, file ? file->stamp() : std::nullopt);
}

// Time to read the progress line.
int row_done() {
  ++install_state.files_installed;
  plat::delay_ms(2000);
  clear_status_area();
  return RESULT_DONE;
}

}  // namespace

int drive_number(const char* drive) {
  return plat::dos::drive_index(drive[0]) + 1;
}

int32_t bytes_free_on_drive(int drive_number) {
  plat::dos::DiskFree info = plat::dos::disk_free(drive_number);
  if (info.sectors_per_cluster == 0xFFFF) return FREE_SPACE_INVALID_DRIVE;
  uint32_t bytes = info.avail_clusters * info.sectors_per_cluster * info.bytes_per_sector;
  return static_cast<int32_t>(bytes);
}

int install_file(int row_index) {
  const DistFileEntry& row = DIST_FILES[row_index];
  const RowPaths paths = row_paths(row);
  if (!help_file_rule_admits(paths)) return RESULT_DONE;

  announce_row(row, paths);
  if (!wait_for_source(row, paths)) return RESULT_FAILED;
  clear_status_area();
  plat::dos::set_current_drive(drive_number(install_state.input_drive) - 1);

  // A plain file whose source is already the target (the kit lies where Qurel goes) is in
  // place: replacing the target would destroy the only copy.
  if (!paths.archive_row && plat::dos::same_file(paths.source, paths.target)) return row_done();

  // What an interrupted run left under the staging names holds room that is free again.
  remove_leftover_staging(paths.out_dir);

  if (const int answer = check_room(row, paths); answer != RESULT_DONE) return answer;

  const Outcome out = put_row_in_place(row, paths);
  if (out.failure != Failure::None) return report_failed_row(row, paths, out);
  note_placed(row, paths);
  return row_done();
}
