// The options qurel-kit passes on to INSTALL to choose its dialog: --answers FILE, --plain and
// --save-answers FILE. FILE is made absolute, because INSTALL runs in a folder of its own.
#pragma once

#include <optional>
#include <string>
#include <vector>

namespace qurel_kit {

// When argv[i] is one of the options: INSTALL's arguments for it appended to install_args, i
// moved past its value, and true. An option without its file is a line in error.
bool take_dialog_option(int argc, char** argv, int& i, std::vector<std::string>& install_args,
                        std::optional<std::string>& error);

}  // namespace qurel_kit
