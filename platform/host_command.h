// What the kit's front commands need of the host: their own program file, and running one of
// the kit's programs in the foreground with some settings changed, waiting for its exit code.
// While it runs, Ctrl-C and Ctrl-\ are the program's alone, and a hang-up or a termination
// request that reaches the front command is passed on to it, so that the front command still
// ends in order and cleans up after it.
#pragma once

#include <filesystem>
#include <map>
#include <string>
#include <vector>

namespace plat {

// The running program's own file (its real path).
std::filesystem::path own_program_file();

struct HostCommand {
  std::filesystem::path program;
  std::vector<std::string> args;  // after the program name, which is the program's file name
  std::map<std::string, std::string> settings;  // environment variables set
  std::vector<std::string> cleared;             // environment variables taken away
  std::filesystem::path folder;                 // the folder it starts in (empty: this one)
};

// The program's exit code, or 128 + the signal that ended it. Throws std::runtime_error
// when the program cannot be started.
int run_host_command(const HostCommand& command);

}  // namespace plat
