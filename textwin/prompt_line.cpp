// A question in the status window with an editing field under it; the answer is left in the
// program's work text.
#include <cstring>

#include "textwin/textwin.h"

namespace {

constexpr int STATUS_WINDOW = 1;
constexpr int ANSWER_WIDTH = 65;

}  // namespace

int prompt_line(const char* question, const char* text) {
  const ProgramHooks& program = program_hooks();
  program.show_message(0, question, 0, 'D');
  window_goto(STATUS_WINDOW, 1, 2);
  window_puts(STATUS_WINDOW, "> ");

  // The text may be the work text itself.
  char answer[MESSAGE_TEXT_SIZE] = {};
  if (text != nullptr) std::strncpy(answer, text, sizeof answer - 1);
  std::memcpy(program.message_text, answer, sizeof answer);

  const WindowEntry& w = window_table[STATUS_WINDOW];
  const int result =
      edit_line(program.message_text, w.highlight_attr, ANSWER_WIDTH, w.top + 2, w.left + 5);
  hide_window(STATUS_WINDOW);
  if (result == EDIT_ESC) program.leave_program(EXIT_PROMPT_ESC);
  return 0;
}
