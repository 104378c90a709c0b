// The error of a program's set-up: a bad environment setting, a terminal that cannot show the
// screen, or a host program that cannot be started. The platform layer's one exception for the
// user: the program frame prints its text as one line on standard error and ends with code 1.
#pragma once

#include <stdexcept>

namespace plat {

struct SetupError : std::runtime_error {
  using std::runtime_error::runtime_error;
};

}  // namespace plat
