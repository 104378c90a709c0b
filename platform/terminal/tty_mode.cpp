#include "platform/terminal/tty_mode.h"

#include <unistd.h>

namespace plat::term {
namespace {

constexpr cc_t QUIT_KEY = 0x1C;  // Ctrl-backslash

}  // namespace

TtyMode::TtyMode(int fd) : fd_(fd) {
  have_saved_ = tcgetattr(fd_, &saved_) == 0;
}

TtyMode::~TtyMode() {
  restore();
}

void TtyMode::enter_raw() {
  if (!have_saved_) return;
  termios t = saved_;
  // A break condition still interrupts (BRKINT, even without ISIG): it is what Ctrl-Break sends
  // on the Linux console and on a serial line, and it ends the program like Ctrl-\.
  t.c_iflag &=
      ~static_cast<tcflag_t>(IXON | IXOFF | ICRNL | INLCR | IGNCR | ISTRIP | INPCK | IGNBRK);
  t.c_iflag |= BRKINT;
  // Of the signal keys only Ctrl-\ (the PC's Ctrl-Break) stays one, so that it ends the program
  // at once, also while it pauses and leaves the typed keys in the terminal for later; Ctrl-C
  // and Ctrl-Z are keys.
  t.c_lflag &= ~static_cast<tcflag_t>(ICANON | ECHO | ECHONL | IEXTEN);
  t.c_lflag |= ISIG;
  t.c_cc[VINTR] = _POSIX_VDISABLE;
  t.c_cc[VSUSP] = _POSIX_VDISABLE;
  t.c_cc[VQUIT] = QUIT_KEY;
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
