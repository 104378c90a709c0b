// The writer of QUREL.CFG.
//
// The file is the terminal program's own: every user's QUREL.CFG depends on its layout, so it is
// written byte for byte as that program reads it. It is written under a temporary name beside
// the old file, which is replaced only when every byte of the new one has reached the disk: a
// full disk never leaves a cut-off configuration behind, nor takes away the file just converted.

#include "installer/config/config_writer.h"

#include <cstdio>
#include <cstring>
#include <optional>
#include <string>
#include <utility>

#include "installer/config/config_values.h"
#include "installer/config/program_file.h"
#include "installer/state/install_state.h"
#include "installer/state/results.h"
#include "installer/status/message_fit.h"
#include "installer/status/status_messages.h"
#include "platform/dos/dos_files.h"
#include "platform/pc/clock.h"
#include "platform/pc/ending_requests.h"
#include "textwin/textwin.h"

namespace {

using K = ConfigKey;

constexpr const char CONFIG_NAME[] = "QUREL.CFG";
// The new file is written here first, in the same directory, and renamed to QUREL.CFG once it
// is complete.
constexpr const char CONFIG_TEMP_NAME[] = "QUREL.$$$";

// "C:\QUREL\" names its directory as "C:\QUREL"; a root stays "C:\".
std::string without_final_backslash(std::string path) {
  if (path.size() > 3 && path.back() == '\\') path.pop_back();
  return path;
}

const char* written_hshake(const char* stored) {
  return stored[0] == 'H' ? "HW" : "SW";
}

const char* written_double(const char* stored) {
  return stored[0] == 'Y' || std::strncmp(stored, "ON", 2) == 0 ? "ON" : "OFF";
}

void write_section(std::string& config, const char* header, const char (*lines)[SECTION_LINE_ROOM],
                   int count) {
  write_config_line(config, nullptr, header);
  for (int i = 0; i < count; ++i) {
    if (lines[i][0] != '\0') write_config_line(config, nullptr, lines[i]);
  }
}

// Macro numbers in the order of macro_lines: 1-9, then 0, 11 and 12.
constexpr int MACRO_NUMBERS[MACRO_LINES] = {1, 2, 3, 4, 5, 6, 7, 8, 9, 0, 11, 12};

void write_macros(std::string& config) {
  write_config_line(config, nullptr, "*** Start of Keyboard Macros");
  char line[SECTION_LINE_ROOM + 4];
  for (int i = 0; i < MACRO_LINES; ++i) {
    if (config_sections.macro_lines[i][0] == '\0') continue;
    std::snprintf(line, sizeof line, "%d %s", MACRO_NUMBERS[i], config_sections.macro_lines[i]);
    write_config_line(config, nullptr, line);
  }
}

// The half-made file goes with a run that ends before it took its name (a termination request
// at the pause while it is written), so that no staging file is left behind.
class TempFileGuard {
 public:
  TempFileGuard(std::string path, std::optional<plat::dos::File>& file)
      : path_(std::move(path)), file_(file) {}
  ~TempFileGuard() {
    if (path_.empty()) return;
    if (file_) (void)file_->close();  // removed next
    plat::dos::delete_file(path_);
  }
  TempFileGuard(const TempFileGuard&) = delete;
  TempFileGuard& operator=(const TempFileGuard&) = delete;
  void release() { path_.clear(); }

 private:
  std::string path_;
  std::optional<plat::dos::File>& file_;
};

void report_cannot_create(const std::string& path) {
  compose_message(path, "I cannot create the new QUREL.CFG file on %s!", path.c_str());
  show_error_and_wait(message_text);
}

}  // namespace

void write_config_line(std::string& config, const char* key, const char* text) {
  if (key != nullptr) {
    config += key;
    config += '=';
  }
  config += text;
  config += "\r\n";
}

int write_config_file() {
  require_program_file();

  const std::string folder = output_path();
  const std::string path = folder + CONFIG_NAME;
  const std::string temp_path = folder + CONFIG_TEMP_NAME;

  // A leftover of an interrupted run goes first; the name is then only ever made anew, so that
  // nothing another user put there (a link to a file elsewhere) is written through.
  plat::dos::delete_file(temp_path);
  std::optional<plat::dos::File> file = plat::dos::create_new_file(temp_path);
  if (!file) {
    report_cannot_create(path);
    return RESULT_FAILED;
  }
  TempFileGuard guard(temp_path, file);

  show_message(0, "", DELAY_KEEP, MSG_DISPLAY);
  show_message(1, "Creating new configuration file - QUREL.CFG", DELAY_KEEP, MSG_DISPLAY);
  plat::delay_ms(2000);

  // The whole text is made first and written in one piece.
  std::string text;
  text.reserve(4096);
  for (const ConfigKeyInfo& info : CONFIG_TABLE) {
    const char* value = config_value(info.key);
    if (info.key == K::HSHAKE) value = written_hshake(value);
    if (info.key == K::DOUBLE) value = written_double(value);
    write_config_line(text, info.name, value);
  }
  write_macros(text);
  write_section(text, "*** Start of Beginning Auto Commands", config_sections.beginning_commands,
                SECTION_LINES);
  write_section(text, "*** Start of Ending Auto Commands", config_sections.ending_commands,
                SECTION_LINES);
  write_section(text, "*** Start of Alerts", config_sections.alerts, SECTION_LINES);

  // Only a file that is complete on the disk may take the old one's place.
  bool complete = file->write(text.data(), text.size()) == static_cast<long>(text.size());
  // A termination request that came while the file was written ends the run before the new
  // file takes the old one's name: the old file stays, the half-made one goes.
  plat::check_for_ending();
  complete = complete && file->sync();
  complete = file->close() && complete;
  // The new file takes the old one's name in one step, so a crash leaves one of the two whole.
  // A QUREL.CFG that is a link or no plain file is not replaced.
  const std::string directory = without_final_backslash(folder);
  if (complete) complete = plat::dos::replace_file(temp_path, path);
  guard.release();
  if (!complete) {
    plat::dos::delete_file(temp_path);
    report_cannot_create(path);
    return RESULT_FAILED;
  }
  // QUREL.CFG has its new contents under its name whatever the flush of the folder says.
  (void)plat::dos::sync_directory(directory);

  plat::delay_ms(1000);
  hide_window(WIN_STATUS);
  return RESULT_DONE;
}
