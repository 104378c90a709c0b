// Plain console output of the installer.
#include "installer/console_text.h"

#include "platform/console.h"

void write_line(const char* text) {
  plat::console_write(text);
  plat::console_write("\n");
}

void write_announcement(const char* text) {
  // Three tabs put the text at column 24 with eight-column tab stops, whatever its length.
  plat::console_write("\n\n\n\n\n\n\n\n\n\n\t\t\t");
  plat::console_write(text);
  plat::console_write("\n\n");
}
