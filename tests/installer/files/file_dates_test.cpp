// Installed files carry the date and time of what they were made from, as DOS shows them: an
// archive member's stamp (the DOS words of header levels 0 and 1, the Unix time of level 2),
// a copied file its source's; on a diskette image (read back with mtools) and on a folder.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <time.h>

#include <cstdio>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "installer/files/file_copy.h"
#include "installer/files/lha_extract.h"
#include "platform/dos/dos_drives.h"
#include "testing/fat_images.h"
#include "testing/file_helpers.h"
#include "testing/test_drives.h"
#include "tools/kitbuilder/lzh_writer.h"

namespace {

namespace fs = std::filesystem;
using testing_files::file_bytes;
using testing_files::put_file;

const fs::path FIXTURES = FIXTURE_DIR;

enum class Source { StoredLevel0, FixtureLevel2, PlainFile };

struct DateCase {
  const char* label;
  Source source;
  bool on_image;
};

// The time a source should give, in UTC (the tests run with TZ=UTC).
std::tm expected_time(Source source) {
  std::tm tm{};
  if (source == Source::StoredLevel0) {  // the kit builder's members: 1 June 1994, 12:00:00
    tm.tm_year = 94;
    tm.tm_mon = 5;
    tm.tm_mday = 1;
    tm.tm_hour = 12;
  } else if (source == Source::FixtureLevel2) {
    const std::vector<uint8_t> lzh = file_bytes(FIXTURES / "LH5L2.LZH");
    const auto unix_time =
        static_cast<time_t>(lzh[15] | (lzh[16] << 8) | (lzh[17] << 16) | (uint32_t{lzh[18]} << 24));
    gmtime_r(&unix_time, &tm);
    tm.tm_sec &= ~1;  // DOS counts two-second steps
  } else {            // the plain file's, set below
    tm.tm_year = 101;
    tm.tm_mon = 1;
    tm.tm_mday = 3;
    tm.tm_hour = 4;
    tm.tm_min = 5;
    tm.tm_sec = 6;
  }
  return tm;
}

class FileDates : public ::testing::TestWithParam<DateCase> {
 protected:
  void SetUp() override {
    ::setenv("TZ", "UTC", 1);
    ::tzset();
  }
  plat::headless::TestDrives s;
};

TEST_P(FileDates, AreTheSourcesAsDosShowsThem) {
  const DateCase& c = GetParam();
  const fs::path in = s.drive('A');
  const std::tm want = expected_time(c.source);
  std::string name;
  switch (c.source) {
    case Source::StoredLevel0:
      put_file(in / "KIT@.EXE", kit::stored_archive({{"NOTES.TXT", {'n', 'o'}}}));
      name = "NOTES.TXT";
      break;
    case Source::FixtureLevel2:
      put_file(in / "KIT@.EXE", file_bytes(FIXTURES / "LH5L2.LZH"));
      name = "TEXT.DOC";
      break;
    case Source::PlainFile: {
      put_file(in / "PLAIN.TXT", {'p'});
      std::tm tm = want;
      const struct timespec times[2] = {{0, UTIME_OMIT}, {timegm(&tm), 0}};
      ASSERT_EQ(::utimensat(AT_FDCWD, (in / "PLAIN.TXT").c_str(), times, 0), 0);
      name = "PLAIN.TXT";
      break;
    }
  }
  fs::path image;
  fs::path out;
  if (c.on_image) {
    image = fat_images::make_image(s.folder("img") / "OUT.IMG", "720");
    plat::dos::configure_drive('B', plat::dos::DriveMapping{{image}, {}, {}});
  } else {
    out = s.drive('B');
  }
  if (c.source == Source::PlainFile) {
    ASSERT_EQ(copy_file("A:\\PLAIN.TXT", "B:\\", name), CopyStatus::Ok);
  } else {
    ASSERT_EQ(extract_members("A:\\KIT@.EXE", name, "B:\\").status, ExtractStatus::Ok);
  }

  if (c.on_image) {
    plat::dos::clear_drives();  // the image is read by mtools from here on
    char date[40];
    char time[24];
    std::snprintf(date, sizeof date, "%04d-%02d-%02d", want.tm_year + 1900, want.tm_mon + 1,
                  want.tm_mday);
    std::snprintf(time, sizeof time, "%2d:%02d", want.tm_hour, want.tm_min);
    const auto listed =
        fat_images::run_tool("mdir -i " + fat_images::shell_quoted(image.string()) + " ::" + name);
    EXPECT_NE(listed.output.find(std::string(date) + "  " + time), std::string::npos)
        << listed.output << " wants " << date << " " << time;
  } else {
    std::tm tm = want;
    struct stat st {};
    ASSERT_EQ(::stat((out / name).c_str(), &st), 0);
    EXPECT_EQ(st.st_mtim.tv_sec, timegm(&tm));
  }
}

INSTANTIATE_TEST_SUITE_P(
    Sources, FileDates,
    ::testing::Values(DateCase{"StoredMemberOnImage", Source::StoredLevel0, true},
                      DateCase{"Level2MemberOnImage", Source::FixtureLevel2, true},
                      DateCase{"PlainFileOnImage", Source::PlainFile, true},
                      DateCase{"StoredMemberOnFolder", Source::StoredLevel0, false},
                      DateCase{"PlainFileOnFolder", Source::PlainFile, false}),
    [](const auto& case_info) { return std::string(case_info.param.label); });

}  // namespace
