// The standard options of the kit's programs.
#include "platform/command_line.h"

#include <cstdio>
#include <string>

#include "kit_version.h"
#include "platform/settings/quoted_setting.h"

namespace plat {

namespace {

constexpr std::string_view HELP_OPTIONS[] = {"--help", "-h", "/?"};

void print_all(std::FILE* to, std::string_view text) {
  // Written by length, since a string_view need not end in a null character.
  std::fwrite(text.data(), 1, text.size(), to);
}

}  // namespace

bool is_option(std::string_view arg) {
  // A lone "-" is an ordinary argument, and "/?" is the only option with a slash, so an absolute
  // host path such as "/tmp/a" is not taken for one.
  return (arg.size() > 1 && arg[0] == '-') || arg == "/?";
}

std::optional<int> answer_standard_option(std::string_view arg, const CommandUsage& usage) {
  for (std::string_view help : HELP_OPTIONS) {
    if (arg == help) {
      print_all(stdout, usage.text);
      std::fflush(stdout);
      return 0;
    }
  }
  if (arg == "--version") {
    std::printf("%.*s (Qurel installation kit) %s\n", static_cast<int>(usage.name.size()),
                usage.name.data(), QUREL_KIT_VERSION);
    std::fflush(stdout);
    return 0;
  }
  return std::nullopt;
}

int refuse_option(std::string_view arg, const CommandUsage& usage) {
  const std::string name(usage.name);
  std::fprintf(stderr, "%s: unknown option %s (%s --help lists them)\n", name.c_str(),
               escaped_setting(arg).c_str(), name.c_str());
  return EXIT_USAGE;
}

std::optional<int> answer_command_line(int argc, char** argv, const CommandUsage& usage) {
  // Two passes let a standard option win wherever it stands: "--other --help" prints the usage and
  // gives 0, where a single pass would refuse "--other" first. "--" has no special meaning here
  // and is refused as unknown.
  for (int i = 1; i < argc; ++i) {
    const std::string_view arg = argv[i];
    if (auto code = answer_standard_option(arg, usage)) return code;
  }
  for (int i = 1; i < argc; ++i) {
    const std::string_view arg = argv[i];
    if (is_option(arg)) return refuse_option(arg, usage);
  }
  return std::nullopt;
}

}  // namespace plat
