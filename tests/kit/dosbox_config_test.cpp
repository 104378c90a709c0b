// Drive C: read out of DOSBox configurations as users write them.
#include "kit/dosbox_config.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>

namespace kit_test {
namespace {

namespace fs = std::filesystem;

struct ConfigCase {
  const char* name;
  const char* text;
  // Empty when the configuration mounts no drive C: in its autoexec section.
  std::optional<fs::path> drive_c;
};

// A failing case is shown by its name instead of by the bytes of the struct.
void PrintTo(const ConfigCase& c, std::ostream* os) {
  *os << c.name;
}

class DosboxConfig : public ::testing::TestWithParam<ConfigCase> {};

TEST_P(DosboxConfig, DriveCIsTheFirstMountOfCInAutoexec) {
  const ConfigCase& c = GetParam();
  // The second argument is the folder relative paths start from, the third the one "~" stands for:
  // disk.img becomes /work/disk.img, and ~/dosbox/c becomes /home/ham/dosbox/c.
  EXPECT_EQ(qurel_kit::dosbox_drive_c(c.text, "/work", "/home/ham"), c.drive_c) << c.text;
}

// Section names and commands match in either case, and CRLF line ends are accepted. In
// IndentedAfterOtherDrives, "mount c -u" unmounts and names no folder, so the search goes on to
// /dos; in FirstOfTwo the later mount is ignored. A mount before [autoexec] or after the next
// section header does not count.
INSTANTIATE_TEST_SUITE_P(
    Configs, DosboxConfig,
    ::testing::Values(
        ConfigCase{"HomeFolder", "[sdl]\nfullscreen=false\n[autoexec]\nmount c ~/dosbox/c\nc:\n",
                   fs::path("/home/ham/dosbox/c")},
        ConfigCase{"QuotedWithSpacesAndUpperCase",
                   "[AUTOEXEC]\r\nMOUNT C: \"/srv/dos box/c\" -freesize 100\r\n",
                   fs::path("/srv/dos box/c")},
        ConfigCase{"ImageNotEchoedRelative",
                   "[autoexec]\n@imgmount c disk.img -t hdd -size 512,63,16,142\n",
                   fs::path("/work/disk.img")},
        ConfigCase{"FirstOfTwo", "[autoexec]\nmount c /one\nmount c /two\n", fs::path("/one")},
        ConfigCase{"IndentedAfterOtherDrives",
                   "[autoexec]\n  mount a /floppy\n  mount c -u\n\tmount c /dos\n",
                   fs::path("/dos")},
        ConfigCase{"OutsideAutoexec", "[dosbox]\nmount c /not/here\n[autoexec]\nc:\n",
                   std::nullopt},
        ConfigCase{"AutoexecEndsAtTheNextSection",
                   "[autoexec]\nmount d /d\n[serial]\nmount c /late\n", std::nullopt},
        ConfigCase{"NoAutoexec", "[sdl]\nfullscreen=true\n", std::nullopt},
        ConfigCase{"CommentIsNoCommand", "[autoexec]\n# mount c /commented\n", std::nullopt}),
    [](const auto& case_info) { return std::string(case_info.param.name); });

}  // namespace
}  // namespace kit_test
