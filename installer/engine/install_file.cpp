#include "installer/engine/install_file.h"

#include <cstdio>
#include <cstring>
#include <filesystem>
#include <optional>
#include <string>

#include "installer/files/dist_files.h"
#include "installer/files/file_copy.h"
#include "installer/files/lha_extract.h"
#include "installer/files/output_dir.h"
#include "installer/shared/exit_paths.h"
#include "installer/shared/install_state.h"
#include "installer/shared/key_wait.h"
#include "installer/shared/status_messages.h"
#include "platform/clock.h"
#include "platform/console.h"
#include "platform/dos_drives.h"
#include "platform/dos_files.h"
#include "platform/dos_path.h"
#include "textwin/textwin.h"

namespace {

constexpr int PROGRESS_MARKS = 40;

// The installer's own key checks wait until a key is there, then read it.
uint16_t wait_for_key() {
  wait_until_key_ready();
  uint16_t key = get_key();
  install_state.last_key = key;
  return key;
}

int drive_number(const char* drive) {
  char letter = drive[0];
  if (letter >= 'a' && letter <= 'z') letter = static_cast<char>(letter - 'a' + 'A');
  if (letter < 'A' || letter > 'Z') return 0;
  return letter - 'A' + 1;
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
    name_ = name;
    marks_ = marks;
    complete_ = complete;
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

// A row that could not be installed: the user is told, the partial file is already gone, and
// the closing screen will say that the installation may be incomplete.
int report_failed_row(const DistFileEntry& row) {
  std::snprintf(message_text, sizeof message_text, "I couldn't install %s", row.target_name);
  show_error_and_wait(message_text);
  clear_status_area();
  install_state.install_errors = 1;
  return -1;
}

bool put_row_in_place(const DistFileEntry& row, bool archive_row, const std::string& source,
                      const std::string& out_dir) {
  place_cursor(1, 18);
  if (archive_row) {
    ProgressLine line("Melting", "Melted ");
    ExtractResult result = extract_members(
        source, row.target_name, out_dir,
        [&line](std::string_view name, uint64_t done, uint64_t total) { line(name, done, total); });
    return result.status == ExtractStatus::Ok;
  }
  ProgressLine line("Copying", "Copied ");
  return copy_file(source, out_dir, row.target_name,
                   [&line](std::string_view name, uint64_t done, uint64_t total) {
                     line(name, done, total);
                   }) == CopyStatus::Ok;
}

}  // namespace

int32_t bytes_free_on_drive(int drive_number) {
  plat::dos::DiskFree info = plat::dos::disk_free(drive_number);
  if (info.sectors_per_cluster == 0xFFFF) return -1;
  uint32_t bytes = info.avail_clusters * info.sectors_per_cluster * info.bytes_per_sector;
  return static_cast<int32_t>(bytes);
}

int install_file(int row_index) {
  const DistFileEntry& row = DIST_FILES[row_index];
  InstallState& st = install_state;
  const bool archive_row = std::strcmp(row.target_name, row.archive_name) != 0;

  // The two paths of the row.
  std::string out_dir = std::string(st.output_drive) + st.output_dir;
  std::string source = std::string(st.input_drive) + st.input_dir + row.archive_name;
  std::string target = out_dir + row.target_name;
  plat::dos::PathParts parts = plat::dos::split_path(target);

  // Only the chosen TNC's help file is installed.
  if (parts.ext == ".HLP" && parts.name != "REMOTE") {
    if (parts.name != st.chosen_tnc_help) return 0;
    std::snprintf(st.tnc_help_path, sizeof st.tnc_help_path, "%s", target.c_str());
  }

  // The announcement.
  show_window(WIN_PROGRESS);
  std::snprintf(message_text, sizeof message_text,
                archive_row ? "Extracting %s..." : "Copying %s...", row.description);
  window_center(WIN_PROGRESS, 0, message_text);
  plat::delay_ms(2000);

  // The source, asking for the right diskette where the drive can change them.
  while (!plat::dos::find_first(source, plat::dos::ATTR_ANY & ~plat::dos::ATTR_DIRECTORY)) {
    if (st.input_kind == KIND_360 || st.input_kind == KIND_720) {
      std::snprintf(message_text, sizeof message_text,
                    "I am looking for %s. It should be on Disk %d", source.c_str(),
                    static_cast<int>(row.disk));
      show_message(0, message_text, DELAY_KEEP, 'E');
      plat::delay_ms(1000);
      show_message(1, "Change diskettes and press any key when ready", DELAY_KEEP, 'D');
      show_message(2, "(or press <Ctrl-Break> or <Esc> to Quit)", DELAY_KEEP, 'D');
      if (wait_for_key() == KEY_ESC) leave_program(7);
      clear_status_area();
    } else {
      std::snprintf(message_text, sizeof message_text, "I can't find %s", source.c_str());
      show_error_and_wait(message_text);
      st.install_errors = 1;
      return -1;
    }
  }

  // The old file goes first, so that the room it took counts as free.
  clear_status_area();
  plat::dos::set_current_drive(drive_number(st.input_drive) - 1);
  // A plain file whose source is already the target (the kit lies where Qurel goes) is in
  // place: deleting the target would delete the only copy.
  if (!archive_row && plat::dos::same_file(source, target)) {
    plat::delay_ms(2000);
    clear_status_area();
    return 0;
  }
  if (!(parts.flags & plat::dos::HAS_WILDCARDS)) plat::dos::delete_file(target);

  // Room for the row on the output drive.
  if (bytes_free_on_drive(drive_number(st.output_drive)) < row.size) {
    std::snprintf(message_text, sizeof message_text,
                  "Insufficient space on %s - %s requires %ld bytes.", st.output_drive,
                  row.target_name, static_cast<long>(row.size));
    show_message(0, message_text, DELAY_KEEP, 'E');
    if (st.output_kind == KIND_HARD) {
      show_message(1, "Run the Installation again when space is available", DELAY_KEEP, 'E');
      leave_program(4);
    }
    show_message(1, "Change the diskette and Retry. Or Skip this file.", DELAY_KEEP, 'E');
    show_message(2, "A(bort), R(etry), S(kip) <R>  ", DELAY_KEEP, 'E');
    uint16_t key = wait_for_key();
    clear_status_area();
    if (key == KEY_ESC) leave_program(3);
    char ch = static_cast<char>(key & 0xFF);
    if (ch == 'A' || ch == 'a') leave_program(9);
    if (ch == 'S' || ch == 's') return -1;
    return -2;
  }

  // The row is extracted or copied, the progress line printed from row 18; the output
  // directory, with any missing folder above it, is made when the first file goes into it.
  bool ok = put_row_in_place(row, archive_row, source, out_dir);
  if (!ok && !output_directory_exists(out_dir) && make_output_directory(out_dir)) {
    ok = put_row_in_place(row, archive_row, source, out_dir);
  }
  if (!ok) return report_failed_row(row);

  // Time to read the progress line.
  plat::delay_ms(2000);
  clear_status_area();
  return 0;
}
