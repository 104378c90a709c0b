// Every program answers --help, -h, /? and --version before anything else (without a terminal,
// without a kit), and refuses an option it does not know with one line and exit code 2.
#include <gtest/gtest.h>

#include <string>

#include "kit_version.h"
#include "testing/program_host.h"

namespace {

struct Program {
  const char* name;  // as the program names itself
  const char* file;
};

const Program PROGRAMS[] = {
    {"INSTALL.EXE", INSTALL_EXE}, {"VELDRO.EXE", VELDRO_EXE}, {"kitbuilder", KITBUILDER},
    {"qurel-kit", QUREL_KIT},     {"veldro", VELDRO_COMMAND}, {"LIST.COM", LIST_COM},
};

plat::testing::ProgramRun run(const Program& p, const std::string& arg) {
  // Standard input is a pipe: a program that went on to take the terminal would fail.
  return plat::testing::run_with_input(p.file, {arg}, {{"QUREL_PACE", "0"}},
                                       std::filesystem::temp_directory_path(), "");
}

TEST(StandardOptions, HelpIsTheUsageOnStandardOutput) {
  for (const Program& p : PROGRAMS) {
    std::string first;
    for (const char* option : {"--help", "-h", "/?"}) {
      const auto result = run(p, option);
      EXPECT_EQ(result.exit_code, 0) << p.name << " " << option << ": " << result.errors;
      EXPECT_EQ(result.output.rfind(std::string("Usage: ") + p.name, 0), 0u)
          << p.name << " " << option << ": " << result.output;
      EXPECT_EQ(result.errors, "") << p.name << " " << option;
      if (first.empty()) first = result.output;
      EXPECT_EQ(result.output, first) << p.name << " " << option;
    }
  }
}

TEST(StandardOptions, VersionIsTheKitsOne) {
  for (const Program& p : PROGRAMS) {
    const auto result = run(p, "--version");
    EXPECT_EQ(result.exit_code, 0) << p.name;
    EXPECT_EQ(result.output,
              std::string(p.name) + " (Qurel installation kit) " QUREL_KIT_VERSION "\n");
  }
}

TEST(StandardOptions, AnUnknownOptionIsOneLineAndCodeTwo) {
  for (const Program& p : PROGRAMS) {
    for (const char* option : {"--frobnicate", "-x", "--help-me"}) {
      const auto result = run(p, option);
      EXPECT_EQ(result.exit_code, 2) << p.name << " " << option;
      EXPECT_EQ(result.output, "") << p.name << " " << option;
      EXPECT_EQ(result.errors, std::string(p.name) + ": unknown option " + option + " (" + p.name +
                                   " --help lists them)\n");
    }
  }
}

}  // namespace
