// The command-line habits every program of the kit keeps, answered before anything else is
// set up: --help, -h and the DOS /? print the usage on standard output, --version the kit's
// version, both with exit code 0; an option the program does not know is one line on standard
// error and exit code 2.
#pragma once

#include <optional>
#include <string_view>

namespace plat {

inline constexpr int EXIT_USAGE = 2;

struct CommandUsage {
  std::string_view name;  // as the program names itself in its lines: "INSTALL.EXE"
  std::string_view text;  // the usage, from its first line "Usage: ..." to the end
};

// Whether arg is an option (it starts with '-' and is more than "-"; or it is "/?").
bool is_option(std::string_view arg);

// The answer to one standard option: the exit code when arg was --help, -h, /? or --version
// (after printing), nullopt for any other argument.
std::optional<int> answer_standard_option(std::string_view arg, const CommandUsage& usage);

// "NAME: unknown option ARG (NAME --help lists them)" on standard error; returns EXIT_USAGE.
int refuse_option(std::string_view arg, const CommandUsage& usage);

// For a program whose only options are the standard ones: the exit code when an argument was
// one of them or an unknown option, nullopt when the program goes on with its arguments.
std::optional<int> answer_command_line(int argc, char** argv, const CommandUsage& usage);

}  // namespace plat
