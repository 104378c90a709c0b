// What the kit's front commands and the sample kit's LIST.COM need of the host: their own
// program file, running a program in the foreground with some settings changed and waiting for
// its exit code, a private scratch folder, and whether the user's terminal takes UTF-8.
// While it runs, Ctrl-C and Ctrl-\ are the program's alone, and a hang-up or a termination
// request that reaches the front command is passed on to it, so that the front command still
// ends in order and cleans up after it. A request noted before the program is started ends the
// front command instead (check_ending_requested, ending_watch.h): none is lost in between.
#pragma once

#include <filesystem>
#include <map>
#include <optional>
#include <string>
#include <string_view>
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
  bool search_path = false;  // program is a name looked for along PATH, as a shell would
  bool quiet = false;        // its standard output and error go to /dev/null
};

// The program's exit code, or 128 + the signal that ended it. Throws SetupError
// when the program cannot be started.
int run_host_command(const HostCommand& command);

// A new folder that only this user can enter, under the temporary folder, its name starting
// with prefix; nullopt when none can be made.
std::optional<std::filesystem::path> make_private_folder(std::string_view prefix);

// Whether the user's locale (from the environment) writes its characters as UTF-8.
bool locale_is_utf8();

}  // namespace plat
