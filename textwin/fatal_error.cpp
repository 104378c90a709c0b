/*
 * Writes the message exactly as given, then exits; control never returns.
 */
#include "textwin/fatal_error.h"

#include "platform/exit.h"
#include "platform/pc/console.h"
#include "textwin/textwin.h"

void fatal_error(const char* message) {
  plat::console_write(message);
  plat::exit_program(EXIT_FATAL_ERROR);
}
