// The QUREL_* setting parsers over any value: the first byte chooses the setting. Oracle: a
// value that is refused gives a one-line message without a control byte in it, so that the
// message neither breaks its line nor sends the terminal an escape sequence.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <string>

#include "fuzz/fuzz_input.h"
#include "platform/dos/dos_drives.h"
#include "platform/pc/clock.h"
#include "platform/pc/screen.h"
#include "platform/printer/printer.h"
#include "platform/settings/setup_error.h"
#include "platform/terminal/term_caps.h"

namespace {

// The drive settings come from the environment; a program file in the temporary folder is
// where the program's own folder lands.
void drive_settings(const char* suffix, const std::string& value) {
  static const std::filesystem::path program = std::filesystem::temp_directory_path() / "INSTALL";
  for (const char* s : {"", "_TYPE", "_FREE"}) unsetenv((std::string("QUREL_DRIVE_D") + s).c_str());
  if (suffix[0] != '\0') setenv("QUREL_DRIVE_D", "/", 1);
  setenv((std::string("QUREL_DRIVE_D") + suffix).c_str(), value.c_str(), 1);
  plat::dos::configure_drives_from_environment(program);
}

void parse(uint8_t setting, const std::string& value) {
  switch (setting % 7) {
    case 0:
      plat::parse_pace(value);
      break;
    case 1:
      plat::video_mode_from_setting(value);
      break;
    case 2:
      plat::term::bell_silenced(value);
      break;
    case 3:
      plat::parse_printer_setting(value);
      break;
    case 4:
      drive_settings("", value);
      break;
    case 5:
      drive_settings("_TYPE", value);
      break;
    default:
      drive_settings("_FREE", value);
      break;
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size) {
  qurel_fuzz::FuzzInput in(data, size);
  const uint8_t setting = in.byte();
  const std::string value(in.rest());
  try {
    parse(setting, value);
  } catch (const plat::SetupError& e) {
    for (const char c : std::string(e.what())) {
      const auto byte = static_cast<unsigned char>(c);
      if (byte < 0x20 || byte == 0x7F)
        qurel_fuzz::fail(std::string("control byte in: ") + e.what());
    }
  }
  return 0;
}
