// A kit the front command cannot use (a missing file, an image that is not FAT12, a zip
// without a kit): one line for the user, and the usage exit code, before the screen is taken.
#pragma once

#include <stdexcept>

namespace qurel_kit {

struct KitError : std::runtime_error {
  using std::runtime_error::runtime_error;
};

}  // namespace qurel_kit
