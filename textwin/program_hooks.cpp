// The program's hooks, as the program filled them in.
#include "textwin/program_hooks.h"

#include "textwin/fatal_error.h"

namespace {

ProgramHooks g_hooks;

}  // namespace

void set_program_hooks(const ProgramHooks& hooks) {
  g_hooks = hooks;
}

const ProgramHooks& program_hooks() {
  if (g_hooks.show_message == nullptr || g_hooks.leave_program == nullptr ||
      g_hooks.place_cursor == nullptr || g_hooks.message_text == nullptr) {
    fatal_error("The program has not set the window library's hooks.\r\n");
  }
  return g_hooks;
}
