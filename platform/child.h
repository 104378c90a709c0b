// Child programs: a host program named by its DOS file name in the current DOS directory (no
// search along PATH), started with arguments and waited for. No command interpreter is ever
// involved. The face hands the terminal to the child and takes it back afterwards.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "platform/pc/start_result.h"

namespace plat {

// args[0] is the program name as the child sees it, the rest its arguments. The child's own
// exit status is not reported: only whether it could be started, and if not, why.
[[nodiscard]] StartResult start_program(std::string_view dos_name,
                                        const std::vector<std::string>& args);

}  // namespace plat
