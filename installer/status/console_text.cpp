// Plain console output of the installer.
#include "installer/status/console_text.h"

#include "platform/pc/console.h"

void write_line(const char* text) {
  plat::console_write(text);
  plat::console_write("\n");
}

void write_announcement(const char* text) {
  // With the cursor at the top left and eight-column tabs, text starts at column 24.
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
