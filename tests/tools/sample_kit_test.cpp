// The sample kit and the tables it is made from: every row is where its disk says, installs
// to the size the table gives, and every TNC menu choice has its help file in the table.
#include <gtest/gtest.h>

#include <cstring>
#include <fstream>
#include <optional>
#include <set>

#include "installer/distribution/tnc_help.h"
#include "installer/files/dist_files.h"
#include "installer/files/lha_extract.h"
#include "testing/file_helpers.h"
#include "testing/temp_folder.h"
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

// Programs standing in for the archivers of the search path: one that makes the archive it is
// asked for, and one that only extracts (it refuses the create command, as lhasa does).
constexpr const char* CREATING_ARCHIVER = "#!/bin/sh\nprintf 'lzh' > \"$2\"\n";
constexpr const char* EXTRACTING_ARCHIVER =
    "#!/bin/sh\necho 'usage: lha x archive' >&2\nexit 255\n";

struct ArchiverCase {
  const char* jlha;  // the program called jlha on the path, or nullptr
  const char* lha;   // the program called lha, or nullptr
  const char* found;
};

// The archiver is jlha by its own name wherever it is, else an lha that makes archives; an lha
// that only extracts is never used, and then the kit is laid out with stored archives.
TEST(SampleKit, TakesTheArchiverThatMakesArchivesAndOtherwiseStoresThem) {
  constexpr ArchiverCase CASES[] = {
      {CREATING_ARCHIVER, EXTRACTING_ARCHIVER, "jlha"},
      {nullptr, CREATING_ARCHIVER, "lha"},
      {nullptr, EXTRACTING_ARCHIVER, nullptr},
      {nullptr, nullptr, nullptr},
  };
  const char* old_path = std::getenv("PATH");
  const std::string saved = old_path ? old_path : "";
  for (const ArchiverCase& c : CASES) {
    SCOPED_TRACE(std::string(c.jlha ? "jlha " : "") + (c.lha == EXTRACTING_ARCHIVER
                                                           ? "extracting lha"
                                                       : c.lha ? "creating lha"
                                                               : "no lha"));
    plat::testing::TempFolder bin("sample-kit-path");
    for (const auto& [name, script] : {std::pair{"jlha", c.jlha}, std::pair{"lha", c.lha}}) {
      if (script == nullptr) continue;
      ASSERT_TRUE(testing_files::put_text(bin / name, script));
      fs::permissions(bin / name, fs::perms::owner_all);
    }
    ::setenv("PATH", bin.path().c_str(), 1);
    const std::optional<fs::path> found = kit::find_archiver();
    plat::testing::TempFolder out("sample-kit-out");
    kit::KitOptions options;
    options.out = out.path();
    options.single_folder = true;
    std::optional<kit::KitReport> report;
    if (!c.found) report = kit::build_sample_kit(options);
    ::setenv("PATH", saved.c_str(), 1);
    if (c.found) {
      EXPECT_EQ(found, bin / c.found);
      continue;
    }
    EXPECT_FALSE(found.has_value());
    ASSERT_TRUE(report.has_value());
    EXPECT_FALSE(report->compressed);
    for (const DistFileEntry& row : DIST_FILES) {
      EXPECT_TRUE(fs::exists(out / row.archive_name)) << row.archive_name;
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
