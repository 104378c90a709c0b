#include "installer/sequence/locations.h"

#include <cstdio>
#include <cstring>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "installer/dialog/dialog.h"
#include "installer/distribution/tnc_help.h"
#include "installer/files/output_dir.h"
#include "installer/files/staged_file.h"
#include "installer/state/exit_codes.h"
#include "installer/state/exit_paths.h"
#include "installer/state/install_state.h"
#include "installer/state/results.h"
#include "installer/state/screen_constants.h"
#include "installer/state/upper_case.h"
#include "installer/status/status_messages.h"
#include "platform/dos/dos_drives.h"
#include "platform/dos/dos_files.h"
#include "platform/dos/dos_path.h"
#include "platform/dos/output_lock.h"
#include "platform/pc/console.h"
#include "textwin/textwin.h"

namespace {

// Paths are built from the locations into texts of fixed room: a source or target path holds
// 59 characters (drive, directory and a 12-character name); the configuration's paths 49, and
// the longest name it appends to the output path has 12 (AUTOEXEC.BAT in SCRIPTFILE). The
// directory of a location must leave room for them.
constexpr std::size_t PATH_ROOM = 59;
constexpr std::size_t CONFIG_PATH_ROOM = 49;
constexpr std::size_t LONGEST_NAME = 12;
constexpr std::size_t DRIVE_LENGTH = 2;
constexpr std::size_t INPUT_DIR_ROOM = PATH_ROOM - DRIVE_LENGTH - LONGEST_NAME;
constexpr std::size_t OUTPUT_DIR_ROOM = CONFIG_PATH_ROOM - DRIVE_LENGTH - LONGEST_NAME;
static_assert(OUTPUT_DIR_ROOM <= INPUT_DIR_ROOM &&
              INPUT_DIR_ROOM < sizeof InstallState{}.input_dir);

constexpr uint8_t LABEL_ATTR_COLOUR = ATTR_LIGHT_GREEN;
constexpr uint8_t LABEL_ATTR_MONO = ATTR_LIGHT_GREY;
constexpr uint8_t VALUE_ATTR = ATTR_BRIGHT_WHITE;
constexpr int CTRL_C = 3;

struct Answer {
  std::string drive;
  std::string dir;
};

// The typed answer in message_text, upper case, ending with a backslash, split into drive and
// directory.
Answer read_answer() {
  upper_case_in_place(message_text);
  for (char* p = message_text; *p; ++p) {
    if (*p == '/') *p = '\\';
  }
  std::size_t len = std::strlen(message_text);
  if ((len == 0 || message_text[len - 1] != '\\') && len + 1 < sizeof message_text) {
    message_text[len] = '\\';
    message_text[len + 1] = '\0';
  }
  plat::dos::PathParts parts = plat::dos::split_path(message_text);
  // A final name part is part of the directory: "C:\QUREL" was made "C:\QUREL\" above.
  return {parts.drive, parts.dir + parts.name + parts.ext};
}

constexpr const char NOT_A_LOCATION[] = "That is not a valid drive and directory";

bool drive_letter_valid(const std::string& drive) {
  return drive.size() == 2 && drive[1] == ':' && drive[0] >= 'A' && drive[0] <= 'Z';
}

// DOS takes a directory that does not begin with a backslash as relative to the drive's current
// directory, and "." and ".." as the folder itself and the one above; the location is made
// absolute the same way, so that every path built from it names the folder the user meant.
// false when ".." climbs above the root. A drive that does not exist is left as it is: the
// drive check refuses it.
bool make_absolute(Answer& a) {
  if (!drive_letter_valid(a.drive)) return true;
  const int drive = plat::dos::drive_index(a.drive[0]);
  if (!plat::dos::drive_valid(drive)) return true;
  std::string dir = a.dir;
  if (dir.empty() || dir.front() != '\\') {
    std::string current = plat::dos::current_directory(drive);
    if (current.empty() || current.back() != '\\') current += '\\';
    dir = current + dir;
  }
  std::vector<std::string> folders;
  std::size_t start = 0;
  while (start < dir.size()) {
    std::size_t end = dir.find('\\', start);
    if (end == std::string::npos) end = dir.size();
    const std::string part = dir.substr(start, end - start);
    start = end + 1;
    if (part.empty() || part == ".") continue;
    if (part == "..") {
      if (folders.empty()) return false;
      folders.pop_back();
      continue;
    }
    folders.push_back(part);
  }
  std::string absolute(1, '\\');
  for (const std::string& f : folders) {
    absolute += f;
    absolute += '\\';
  }
  a.dir = std::move(absolute);
  return true;
}

// Why DOS would not take the location, or nullptr when it would.
const char* location_fault(const Answer& a, std::size_t dir_room, char* why, std::size_t why_size) {
  if (!a.drive.empty() && !drive_letter_valid(a.drive)) return NOT_A_LOCATION;
  std::size_t start = 0;
  const std::string& d = a.dir;
  if (!d.empty() && d.front() == '\\') start = 1;
  while (start < d.size()) {
    std::size_t end = d.find('\\', start);
    if (end == std::string::npos) end = d.size();
    std::string part = d.substr(start, end - start);
    if (part != "." && part != ".." && !plat::dos::valid_name(part)) return NOT_A_LOCATION;
    start = end + 1;
  }
  if (d.size() > dir_room) {
    std::snprintf(why, why_size, "Please use a shorter directory (up to %zu characters)", dir_room);
    return why;
  }
  return nullptr;
}

// A file (not a directory) that stands where a directory of the location must be: the
// installation could not create its output directory there, and every file would fail.
bool file_in_the_way(const Answer& a) {
  const std::string& d = a.dir;
  std::size_t end = (!d.empty() && d.front() == '\\') ? 1 : 0;
  while ((end = d.find('\\', end)) != std::string::npos) {
    if (end > 0) {
      const auto found = plat::dos::find_first(a.drive + d.substr(0, end), plat::dos::ATTR_ANY);
      if (!found) return false;  // nothing deeper exists yet
      if (!(found->attrib & plat::dos::ATTR_DIRECTORY)) return true;
    }
    ++end;
  }
  return false;
}

// Whether a file can be made where the output goes: in its directory, or, when that is still
// to be made, in the nearest one above it that exists. A test file is made and removed again,
// so that a location nothing can be written in is said once here, not by every file.
bool location_writable(const Answer& a) {
  std::string dir = a.drive + a.dir;
  while (!output_directory_exists(dir)) {
    const std::size_t up = dir.rfind('\\', dir.size() - 2);
    if (up == std::string::npos || dir.size() <= 3) return false;
    dir.erase(up + 1);
  }
  // What a stopped run left goes first: on a nearly full diskette it may hold the very room
  // that the test write needs.
  remove_leftover_staging(dir);
  StagedFile probe(dir);
  return probe.is_open() && probe.write("x", 1);
}

// The lock on the output drive, held from the accepted output location to the end of the run
// (the kernel gives it up however the run ends). A second location gives up the first.
plat::dos::OutputLock& output_lock() {
  static plat::dos::OutputLock lock;
  return lock;
}

// Why the output drive cannot be written by this run although its files could be: another
// installation writes there, or its disk is damaged. nullptr when it can.
const char* output_refusal(char letter, char (&why)[80]) {
  const int drive = plat::dos::drive_index(letter);
  if (plat::dos::lock_drive(drive, output_lock()) == plat::dos::LockResult::Busy) {
    return "Another installation is writing there: wait for it to end, then press Enter";
  }
  if (auto damage = plat::dos::drive_damage(drive)) {
    std::snprintf(why, sizeof why, "Disk damaged (%s): run fsck.fat -a", damage->c_str());
    return why;
  }
  return nullptr;
}

void refuse(const char* text) {
  show_message(0, "", DELAY_KEEP, MSG_DISPLAY);
  show_message(1, text, 3000, MSG_ERROR);
  beep(3);
}

// The typed location in message_text, from the screens' line editor or the presentation.
void ask_location_text(std::string_view key, const char* question, const std::string& default_text,
                       bool progress_hint) {
  static const std::vector<std::string> DISKETTE_HINT = {
      "If the input is on diskette,", "please insert the diskette before replying."};
  const DialogStep step{.key = key,
                        .text = progress_hint ? DISKETTE_HINT : std::vector<std::string>{},
                        .question = question,
                        .fallback = default_text,
                        .unanswered_exit = EXIT_LOCATION_ESC};
  const std::string typed = dialog().ask(step, [&] {
    if (progress_hint) {
      show_window(WIN_PROGRESS);
      window_center(WIN_PROGRESS, 0, step.text[0].c_str());
      window_center(WIN_PROGRESS, 1, step.text[1].c_str());
    }
    prompt_line(question, default_text.c_str());
    if (progress_hint) hide_window(WIN_PROGRESS);
    return std::string(message_text);
  });
  std::snprintf(message_text, sizeof message_text, "%s", typed.c_str());
}

// Asks one location question until the answer is a valid DOS location that fits its room; the
// answer comes back in its absolute form.
Answer ask_location(std::string_view key, const char* question, std::string& default_text,
                    std::size_t dir_room, bool progress_hint) {
  for (;;) {
    ask_location_text(key, question, default_text, progress_hint);
    Answer a = read_answer();
    // A refused answer is offered again, so that it can be mended rather than typed anew.
    const std::string typed = message_text;
    char why[80];
    const char* fault =
        make_absolute(a) ? location_fault(a, dir_room, why, sizeof why) : NOT_A_LOCATION;
    if (fault != nullptr) {
      default_text = typed;
      refuse(fault);
      continue;
    }
    return a;
  }
}

void store(char (&drive)[3], char (&dir)[50], const Answer& a) {
  std::snprintf(drive, sizeof drive, "%s", a.drive.c_str());
  std::snprintf(dir, sizeof dir, "%s", a.dir.c_str());
}

void write_location_line(const std::string& input, const char* output) {
  const uint8_t label = install_state.colour_display == 1 ? LABEL_ATTR_COLOUR : LABEL_ATTR_MONO;
  place_cursor(18, 18);
  plat::console_set_attr(label);
  plat::console_write("Installing from  ");
  plat::console_set_attr(VALUE_ATTR);
  plat::console_write(input);
  if (output != nullptr) {
    plat::console_set_attr(label);
    plat::console_write("  to  ");
    plat::console_set_attr(VALUE_ATTR);
    plat::console_write(output);
  }
  plat::console_clear_eol();
}

}  // namespace

std::optional<int> query_drive_allocation(int drive_number) {
  std::optional<uint8_t> descriptor = plat::dos::media_descriptor(drive_number);
  if (!descriptor) return std::nullopt;
  return *descriptor;
}

std::optional<int> classify_drive(char letter) {
  const int drive = plat::dos::drive_index(letter);
  if (drive < 0) return std::nullopt;
  std::optional<int> descriptor = query_drive_allocation(drive + 1);
  if (!descriptor) return std::nullopt;
  switch (*descriptor) {
    case 0xFC:
    case 0xFD:
    case 0xFE:
    case 0xFF:
      return KIND_360;
    case 0xF9:
      return KIND_720;
    case 0xF0:
      return KIND_144;
    default:
      return KIND_HARD;
  }
}

namespace {

void ask_input_location(InstallState& st) {
  std::string default_text = std::string(st.input_drive) + st.input_dir;
  upper_case_in_place(default_text.data());
  for (;;) {
    Answer a = ask_location("INPUT", "Where can I find the Input files? (Drive and directory)",
                            default_text, INPUT_DIR_ROOM, true);
    store(st.input_drive, st.input_dir, a);
    default_text = a.drive + a.dir;
    if (a.drive.empty()) {
      refuse("No drive specified");
      continue;
    }
    place_cursor(1, 19);
    std::optional<int> kind = classify_drive(a.drive[0]);
    if (!kind) continue;
    st.input_kind = static_cast<int16_t>(*kind);
    return;
  }
}

// The output diskette put in; Ctrl-C ends the run.
void ask_for_output_diskette(const InstallState& st) {
  char place[80];
  std::snprintf(place, sizeof place, "Place Output diskette in %.2s", st.output_drive);
  if (!dialog().on_screen()) {
    dialog().say(place);
    dialog().pause();
    return;
  }
  show_window(WIN_PROGRESS);
  window_center(WIN_PROGRESS, 0, place);
  window_center(WIN_PROGRESS, 1, "Press any key when ready...");
  int ch = plat::console_read_stdin_char();
  hide_window(WIN_PROGRESS);
  clear_status_area();
  if (ch == CTRL_C) leave_program(EXIT_QUESTION_ESC);
}

// Whether the output location cannot be taken as it is (the user was told why).
bool output_location_refused(InstallState& st, const Answer& a) {
  if (a.drive.empty()) {
    refuse("No drive specified");
    return true;
  }
  if (st.output_drive[0] == st.input_drive[0] && st.input_kind != KIND_HARD) {
    show_message(0, "You cannot use this program to Install to the same diskete drive.", DELAY_KEEP,
                 MSG_ERROR);
    show_message(1, "If you have only one drive (and no Hard Disk), please refer to", DELAY_KEEP,
                 MSG_ERROR);
    show_message(2, "the INSTALL.DOC file for manual installation instructions.", DELAY_KEY_PAUSE,
                 MSG_ERROR);
    return true;
  }
  if (st.output_drive[0] < 'C' && std::strcmp(st.output_drive, st.input_drive) != 0)
    ask_for_output_diskette(st);
  place_cursor(1, 19);
  std::optional<int> kind = classify_drive(st.output_drive[0]);
  if (!kind) {
    beep(3);
    return true;
  }
  if (file_in_the_way(a)) {
    refuse("There is a file of that name there: please choose another directory");
    return true;
  }
  char why[80];
  if (const char* refusal = output_refusal(st.output_drive[0], why)) {
    refuse(refusal);
    return true;
  }
  if (!location_writable(a)) {
    refuse("Files cannot be written there: please choose another directory");
    return true;
  }
  st.output_kind = static_cast<int16_t>(*kind);
  return false;
}

std::string ask_output_location(InstallState& st) {
  // A hard disk C: is the natural home of the program.
  std::optional<int> c_descriptor = query_drive_allocation(3);
  const bool hard_disk_default = c_descriptor && *c_descriptor == 0xF8;
  std::snprintf(st.output_drive, sizeof st.output_drive, "%.2s",
                hard_disk_default ? "C:" : st.input_drive);
  for (;;) {
    std::string out_default =
        std::string(st.output_drive) + "\\" + (hard_disk_default ? "QUREL\\" : "");
    Answer a = ask_location("OUTPUT", "Where shall I put the Output files? (Drive and directory)",
                            out_default, OUTPUT_DIR_ROOM, false);
    store(st.output_drive, st.output_dir, a);
    if (!output_location_refused(st, a)) return a.drive + a.dir;
  }
}

}  // namespace

int ask_locations() {
  InstallState& st = install_state;
  ask_input_location(st);

  // The accepted input location stands on row 18 from now on.
  clear_status_area();
  const std::string input_location = std::string(st.input_drive) + st.input_dir;
  write_location_line(input_location, nullptr);

  const std::string output_location = ask_output_location(st);

  // Both locations on row 18.
  clear_status_area();
  write_location_line(input_location, output_location.c_str());

  choose_tnc_help();
  return RESULT_DONE;
}
