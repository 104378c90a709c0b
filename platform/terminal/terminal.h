// The real terminal face: the cell memory drawn in the top left corner of any terminal that
// terminfo describes, the terminal's keys decoded into BIOS key words, the terminal handed to
// child programs and restored on every way out.
#pragma once

#include <memory>

#include "platform/pc/face.h"

namespace plat {

// Throws SetupError when standard input or output is not a terminal, the terminal is smaller
// than 80 x 25 (an xterm-like one is asked to grow first) or cannot place its cursor, or
// QUREL_SOUND is neither "on" nor "off". TERM names the terminfo entry; the locale (LC_ALL,
// LC_CTYPE, LANG) says whether the terminal shows UTF-8. SIGINT, SIGTERM, SIGHUP, Ctrl-\ and a
// break end the program at its next key check or pause, with the terminal restored; SIGTSTP
// stops it there with the terminal handed back, and it takes the terminal again when
// continued.
std::unique_ptr<Face> make_terminal_face();

}  // namespace plat
