// The one way out of a program. exit_program unwinds to run_program, which restores the
// terminal through the face and returns the exit code to main(); under the headless face the
// code goes back to the test instead. Setup errors (a bad environment setting, a terminal that
// cannot show the screen) print one line on standard error and end with code 1.
#pragma once

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "platform/settings/program_exit.h"
#include "platform/settings/setup_error.h"

namespace plat {

[[noreturn]] void exit_program(int code);

class Face;
using FaceFactory = std::function<std::unique_ptr<Face>()>;
using ProgramBody = std::function<int(const std::vector<std::string>& args)>;

// A program's main: sets up the platform (pace, video mode, drives from the environment), makes
// the face (an empty factory: the plain face of a line program), runs body with the program's
// arguments (args[0] is the program's own DOS path, the rest as given) and returns the exit
// code; a body that returns n ends with n & 0xFF (so -1 is 255). Every way out (return,
// exit_program, a signal, an uncaught exception) restores the terminal through the face.
int run_program(int argc, char** argv, const FaceFactory& make_face, const ProgramBody& body);

}  // namespace plat
