// The terminal's line discipline: raw input for the PC keyboard (no echo, no line editing, Ctrl-C
// and Ctrl-Z arriving as keys, Ctrl-\ the quit signal), and the user's own mode put back.
#pragma once

#include <termios.h>

namespace plat::term {

class TtyMode {
 public:
  explicit TtyMode(int fd);  // remembers the current mode
  ~TtyMode();
  TtyMode(const TtyMode&) = delete;
  TtyMode& operator=(const TtyMode&) = delete;

  void enter_raw();
  void restore();  // the mode as it was found

 private:
  int fd_;
  termios saved_{};
  bool have_saved_ = false;
  bool raw_ = false;
};

}  // namespace plat::term
