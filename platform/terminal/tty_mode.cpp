#include "platform/terminal/tty_mode.h"

#include <unistd.h>

namespace plat::term {

TtyMode::TtyMode(int fd) : fd_(fd) {
  have_saved_ = tcgetattr(fd_, &saved_) == 0;
}

TtyMode::~TtyMode() {
  restore();
}

void TtyMode::enter_raw() {
  if (!have_saved_) return;
  termios t = saved_;
  // A break condition on a serial line still interrupts (BRKINT stays): it is the
  // Ctrl-Break of a terminal on a line.
  t.c_iflag &= ~static_cast<tcflag_t>(IXON | IXOFF | ICRNL | INLCR | IGNCR | ISTRIP | INPCK);
  t.c_lflag &= ~static_cast<tcflag_t>(ICANON | ECHO | ECHONL | ISIG | IEXTEN);
  t.c_cflag |= CS8;
  t.c_cc[VMIN] = 0;
  t.c_cc[VTIME] = 0;
  tcsetattr(fd_, TCSADRAIN, &t);
  raw_ = true;
}

void TtyMode::restore() {
  if (!raw_) return;
  tcsetattr(fd_, TCSADRAIN, &saved_);
  raw_ = false;
}

}  // namespace plat::term
