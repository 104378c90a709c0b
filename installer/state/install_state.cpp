// The one installation state of the run and the work text in which messages and command lines
// are composed.
#include "installer/state/install_state.h"

#include <cstring>

InstallState install_state{};
char message_text[MESSAGE_TEXT_SIZE]{};

std::string output_path() {
  return std::string(install_state.output_drive) + install_state.output_dir;
}

void reset_install_state() {
  install_state = InstallState{};
  std::memset(message_text, 0, sizeof message_text);
}
