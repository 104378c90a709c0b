// The one way out of a program. exit_program unwinds to run_program, which restores the
// terminal through the face and returns the exit code to main(); under the headless face the
// code goes back to the test instead. Setup errors (a bad environment setting, a terminal that
// cannot show the screen) print one line on standard error and end with code 1.
#pragma once

#include <functional>
#include <stdexcept>
#include <string>
#include <vector>

namespace plat {

struct ProgramExit {
  int code;
};

struct SetupError : std::runtime_error {
  using std::runtime_error::runtime_error;
};

[[noreturn]] void exit_program(int code);

enum class FaceKind {
  Terminal,  // full screen: the cell memory drawn on the terminal, keys from the terminal
  Plain,     // a line program: standard input and output as they are
};

// A program's main: sets up the platform for the face (drives from the environment, pace,
// video mode), runs body with the program's arguments (args[0] is the program's own DOS path)
// and returns its exit code; a body that returns n ends with n & 0xFF (so -1 is 255).
using ProgramBody = std::function<int(const std::vector<std::string>& args)>;
int run_program(int argc, char** argv, FaceKind kind, const ProgramBody& body);

}  // namespace plat
