// The release-5 reader and converter over any QUREL.CFG after its first line, and the writer
// of the release-6 file after it. Oracle: no value ends up longer than its key's capacity and
// every section line keeps its terminator; the file written over the old one holds the 72 key
// lines in their order with the values converted, then the four section headers in theirs,
// every line ended by CR LF and none broken by a line feed of its own, and it is taken as a
// release-6 file when it is read again.
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>

#include "fuzz/fuzz_input.h"
#include "installer/config/config_convert.h"
#include "installer/config/config_values.h"
#include "installer/config/config_writer.h"
#include "installer/state/install_state.h"
#include "installer/state/window_set.h"
#include "installer/status/status_messages.h"
#include "platform/dos/dos_drives.h"
#include "testing/file_helpers.h"
#include "testing/headless_face.h"
#include "textwin/textwin.h"

namespace {

template <std::size_t LINES>
void check_lines(const char (&lines)[LINES][SECTION_LINE_ROOM], const char* section) {
  for (const char* line : lines) {
    if (std::memchr(line, '\0', SECTION_LINE_ROOM) == nullptr)
      qurel_fuzz::fail(std::string("a line of ") + section + " has no terminator");
  }
}

void check_values() {
  for (const ConfigKeyInfo& info : CONFIG_TABLE) {
    const std::size_t length = std::strlen(config_value(info.key));
    if (length > static_cast<std::size_t>(info.capacity)) {
      qurel_fuzz::fail(std::string(info.name) + " holds " + std::to_string(length) +
                       " characters, room for " + std::to_string(info.capacity));
    }
  }
  check_lines(config_sections.macro_lines, "the macros");
  check_lines(config_sections.beginning_commands, "the beginning commands");
  check_lines(config_sections.ending_commands, "the ending commands");
  check_lines(config_sections.alerts, "the alerts");
}

const char* written_value(const ConfigKeyInfo& info) {
  const char* v = config_value(info.key);
  if (info.key == ConfigKey::HSHAKE) return v[0] == 'H' ? "HW" : "SW";
  if (info.key == ConfigKey::DOUBLE) {
    return v[0] == 'Y' || std::strncmp(v, "ON", 2) == 0 ? "ON" : "OFF";
  }
  return v;
}

void check_written(const std::string& text) {
  if (text.size() < 2 || text.compare(text.size() - 2, 2, "\r\n") != 0)
    qurel_fuzz::fail("the written file does not end with CR LF");
  std::vector<std::string> lines;
  for (std::size_t at = 0; at < text.size();) {
    const std::size_t end = text.find("\r\n", at);
    lines.push_back(text.substr(at, end - at));
    at = end + 2;
  }
  for (const std::string& line : lines) {
    if (line.find('\n') != std::string::npos) qurel_fuzz::fail("a written line holds a line feed");
  }
  std::size_t i = 0;
  for (const ConfigKeyInfo& info : CONFIG_TABLE) {
    if (i >= lines.size() || lines[i] != std::string(info.name) + "=" + written_value(info))
      qurel_fuzz::fail(std::string("the key line of ") + info.name + " is not its value");
    ++i;
  }
  constexpr const char* HEADERS[] = {"*** Start of Keyboard Macros",
                                     "*** Start of Beginning Auto Commands",
                                     "*** Start of Ending Auto Commands", "*** Start of Alerts"};
  constexpr std::size_t MOST_LINES[] = {MACRO_LINES, SECTION_LINES, SECTION_LINES, SECTION_LINES};
  for (std::size_t h = 0; h < std::size(HEADERS); ++h) {
    if (i >= lines.size() || lines[i] != HEADERS[h])
      qurel_fuzz::fail(std::string("no section header ") + HEADERS[h] + " in its place");
    ++i;
    std::size_t count = 0;
    while (i < lines.size() && (h + 1 == std::size(HEADERS) || lines[i] != HEADERS[h + 1])) {
      ++i;
      ++count;
    }
    if (count > MOST_LINES[h]) qurel_fuzz::fail(std::string("too many lines after ") + HEADERS[h]);
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size) {
  const std::string old_file =
      "Qurel 5\r\n" + std::string(reinterpret_cast<const char*>(data), size);

  plat::headless::Session session;
  const std::filesystem::path out = session.drive('C') / "QUREL";
  std::filesystem::create_directory(out);
  std::ofstream(out / "QUREL.CFG", std::ios::binary) << old_file;
  reset_install_state();
  set_program_hooks(installer_hooks());
  reset_config_values();
  set_config_defaults();
  std::strcpy(install_state.output_drive, "C:");
  std::strcpy(install_state.output_dir, "\\QUREL\\");
  install_state.output_kind = KIND_HARD;
  install_state.colour_display = 1;
  plat::dos::enter_host_directory(out);
  screen_memory = detect_screen_memory();
  define_windows();
  // Whoever reads a "Too many" message goes on with a key.
  for (int i = 0; i < 8; ++i) session.key_at_wait(key_word_for_char('x'));

  try {
    session.run([] { convert_old_config(); });
  } catch (const plat::headless::KeysExhausted&) {
  }
  check_values();

  // The converted values through the writer, over the old file.
  testing_files::put_text(out / "QUREL.EXE", "program");
  int written = -2;
  try {
    session.run([&written] { written = write_config_file(); });
  } catch (const plat::headless::KeysExhausted&) {
  }
  if (written != 0) qurel_fuzz::fail("the converted configuration was not written");
  check_written(testing_files::file_text(out / "QUREL.CFG"));
  reset_install_state();
  std::strcpy(install_state.output_drive, "C:");
  std::strcpy(install_state.output_dir, "\\QUREL\\");
  int again = -2;
  try {
    session.run([&again] { again = convert_old_config(); });
  } catch (const plat::headless::KeysExhausted&) {
  }
  if (again != CONVERT_KEPT) qurel_fuzz::fail("the written file is not taken as release 6");
  for (int id = 0; id < WINDOW_SLOTS; ++id) release_save_buffer(id);
  return 0;
}
