// A kit's diskettes put in the order their contents show, and a disk that none of them holds
// said before INSTALL starts.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "kit/diskette_order.h"
#include "kit_fixture.h"
#include "tools/kitbuilder/sample_kit.h"

namespace kit_test {
namespace {

class DisketteOrder : public KitFolder {};

TEST_F(DisketteOrder, DiskettesGoInTheOrderOfTheirDisksAndAMissingOneIsSaid) {
  kit::KitOptions options;
  options.out = root_ / "kit";
  options.stored_only = true;
  kit::build_sample_kit(options);
  const fs::path d1 = kit::disk_folder(options, 1);
  const fs::path d2 = kit::disk_folder(options, 2);
  const fs::path d3 = kit::disk_folder(options, 3);
  const fs::path blank = root_ / "blank";
  fs::create_directories(blank);
  struct Case {
    std::vector<fs::path> given;
    std::vector<fs::path> ordered;  // empty: refused with the line below
    std::string line;
  };
  const Case cases[] = {
      {{d1, d2, d3}, {d1, d2, d3}, ""},
      {{d3, d1, d2}, {d1, d2, d3}, ""},
      {{d2, d1, d3}, {d1, d2, d3}, ""},
      {{d1, d3}, {}, "diskette 2 of the kit is missing (none of those given holds CFGHELP@.EXE)"},
      {{d1, blank, d3}, {}, "diskette 2 of the kit is missing"},
      {{d1}, {}, "diskettes 2 and 3 of the kit are missing"},
      {{d2, d3}, {}, "diskette 1 of the kit is missing"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.line);
    const qurel_kit::DiskOrder order = qurel_kit::in_disk_order(c.given);
    if (c.line.empty()) {
      EXPECT_EQ(order.diskettes, c.ordered);
      EXPECT_EQ(order.missing, "");
    } else {
      EXPECT_NE(order.missing.find(c.line), std::string::npos) << order.missing;
    }
  }
  // qurel-kit says it in one line with code 2, before INSTALL starts.
  const auto result = run(QUREL_KIT, {"--to", home_.string(), d1.string(), d3.string()});
  EXPECT_EQ(result.exit_code, 2);
  EXPECT_EQ(result.output, "");
  EXPECT_EQ(result.errors,
            "qurel-kit: diskette 2 of the kit is missing (none of those given "
            "holds CFGHELP@.EXE)\n");
  EXPECT_EQ(left_in_tmp(), std::vector<std::string>{});
}

// A folder that holds the whole kit is all the diskettes at once.
TEST_F(DisketteOrder, AWholeKitInOneFolderIsEveryDisk) {
  const fs::path whole = sample_folder();
  const qurel_kit::DiskOrder order = qurel_kit::in_disk_order({whole});
  EXPECT_EQ(order.diskettes, std::vector<fs::path>{whole});
  EXPECT_EQ(order.missing, "");
}

}  // namespace
}  // namespace kit_test
