// The release-5 reader and converter over any QUREL.CFG after its first line. Oracle: no value
// ends up longer than its key's capacity and every section line keeps its terminator.
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>

#include "fuzz/fuzz_input.h"
#include "installer/config/config_convert.h"
#include "installer/config/config_values.h"
#include "installer/state/install_state.h"
#include "installer/state/window_set.h"
#include "platform/dos/dos_drives.h"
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

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size) {
  const std::string old_file =
      "Qurel 5\r\n" + std::string(reinterpret_cast<const char*>(data), size);

  plat::headless::Session session;
  const std::filesystem::path out = session.drive('C') / "QUREL";
  std::filesystem::create_directory(out);
  std::ofstream(out / "QUREL.CFG", std::ios::binary) << old_file;
  reset_install_state();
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
  for (int id = 0; id < WINDOW_SLOTS; ++id) release_save_buffer(id);
  return 0;
}
