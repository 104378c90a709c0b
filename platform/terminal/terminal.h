// The real terminal face: the cell memory drawn in the top left corner of any terminal that
// terminfo describes, the terminal's keys decoded into BIOS key words, the terminal handed to
// child programs and restored on every way out.
#pragma once

#include <memory>

#include "platform/face.h"

namespace plat {

// Throws SetupError when standard input or output is not a terminal or the terminal is
// smaller than 80 x 25.
std::unique_ptr<Face> make_terminal_face();

}  // namespace plat
