// How a program ends from anywhere in it: exit_program (platform/exit.h) throws ProgramExit, and
// run_program catches it once, restores the terminal and returns the code. It lives here, below
// every platform area, because a console that sees the program's ending signal throws it too.
#pragma once

namespace plat {

struct ProgramExit {
  int code;
  int signal = 0;  // set when a signal ended the program: it is raised again once the
                   // terminal is restored, so the parent sees how the program ended
};

}  // namespace plat
