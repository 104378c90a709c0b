#include "textwin/fatal_error.h"

#include "platform/console.h"
#include "platform/exit.h"

void fatal_error(const char* message) {
  plat::console_write(message);
  plat::exit_program(1);
}
