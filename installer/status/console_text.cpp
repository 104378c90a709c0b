// Plain console output of the installer.
#include "installer/status/console_text.h"

#include <string_view>

#include "installer/dialog/dialog.h"
#include "platform/pc/console.h"

namespace {

// Without the screens a console text is a line of its own; its line breaks are said by the
// presentation.
bool said(std::string_view text) {
  if (dialog().on_screen()) return false;
  while (!text.empty() && (text.back() == '\n' || text.back() == '\r')) text.remove_suffix(1);
  while (!text.empty() && (text.front() == '\n' || text.front() == '\t')) text.remove_prefix(1);
  dialog().say(text);
  return true;
}

}  // namespace

void write_line(const char* text) {
  if (said(text)) return;
  plat::console_write(text);
  plat::console_write("\n");
}

void write_announcement(const char* text) {
  if (said(text)) return;
  plat::console_write("\n\n\n\n\n\n\n\n\n\n\t\t\t");
  plat::console_write(text);
  plat::console_write("\n\n");
}

int read_console_character() {
  for (;;) {
    const int ch = plat::console_read_key();
    if (ch != 0) return ch;
    // Zero means a second read is due; the loop then waits again.
    plat::console_read_key();
  }
}
