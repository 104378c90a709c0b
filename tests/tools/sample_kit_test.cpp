// The sample kit and the tables it is made from: every row is where its disk says, installs
// to the size the table gives, and every TNC menu choice has its help file in the table.
#include <gtest/gtest.h>

#include <cstring>
#include <fstream>
#include <set>

#include "installer/distribution/tnc_help.h"
#include "installer/files/dist_files.h"
#include "installer/files/lha_extract.h"
#include "tests/installer/installer_fixture.h"
#include "tools/kitbuilder/sample_kit.h"

namespace {

// With a size factor every sample file grows by it; a built program is taken as it is.
TEST(SampleKit, EveryRowInstallsToItsSizeTimesTheFactorFromItsDiskette) {
  for (int factor : {1, 3}) {
    SCOPED_TRACE(factor);
    plat::headless::Session s;
    const fs::path built = s.folder("built") / "VELDRO";
    {
      std::ofstream program(built, std::ios::binary);
      program << "a built program";
    }
    kit::KitOptions options;
    options.out = s.folder("kit");
    options.stored_only = true;
    options.size_factor = factor;
    options.veldro_exe = built;
    kit::build_sample_kit(options);
    fs::path out = s.drive('C');
    for (int i = 0; i < DIST_FILE_COUNT; ++i) {
      const DistFileEntry& row = DIST_FILES[i];
      fs::path disk = kit::disk_folder(options, row.disk);
      ASSERT_TRUE(fs::exists(disk / row.archive_name)) << row.archive_name;
      s.drive('A', plat::dos::DiskType::Hard, {}, disk);
      std::string installed = row.target_name;
      if (std::strcmp(row.archive_name, row.target_name) != 0) {
        ExtractResult r =
            extract_members(std::string("A:\\") + row.archive_name, row.target_name, "C:\\");
        ASSERT_EQ(r.status, ExtractStatus::Ok) << row.archive_name;
        ASSERT_EQ(r.installed, 1) << row.archive_name;
        if (installed.find('*') != std::string::npos) installed = "QURELCFG.HLP";
      } else {
        fs::copy_file(disk / row.archive_name, out / installed,
                      fs::copy_options::overwrite_existing);
      }
      const uintmax_t expected = installed == "VELDRO.EXE" ? fs::file_size(built)
                                                           : static_cast<uintmax_t>(row.size) *
                                                                 static_cast<uintmax_t>(factor);
      EXPECT_EQ(fs::file_size(out / installed), expected) << installed;
    }
  }
}

TEST(SampleKit, DocumentsEndTheirPagesWithFormFeeds) {
  std::vector<uint8_t> doc = kit::sample_contents("INSTALL.DOC", 31300);
  ASSERT_EQ(doc.size(), 31300u);
  EXPECT_EQ(doc.back(), '\f');
  EXPECT_GT(std::count(doc.begin(), doc.end(), '\f'), 3);
}

TEST(DistributionTable, EveryTncChoiceHasItsHelpFileAndTheDisksAreInOrder) {
  std::set<std::string> help_files;
  int last_disk = 1;
  for (const DistFileEntry& row : DIST_FILES) {
    help_files.insert(row.target_name);
    EXPECT_GE(row.disk, last_disk) << row.archive_name;
    last_disk = row.disk;
  }
  for (int i = 1; i < TNC_HELP_CHOICE_COUNT; ++i) {
    EXPECT_EQ(help_files.count(std::string(TNC_HELP_CHOICES[i].keys) + ".HLP"), 1u)
        << TNC_HELP_CHOICES[i].keys;
  }
}

}  // namespace
