// Free space and allocation information: diskettes fill up as their FAT geometry says, hard
// disks never report more than 32 bits can hold, and a fixed amount is reported exactly.
#include <gtest/gtest.h>

#include <fstream>

#include "platform/dos/dos_drives.h"
#include "platform/dos/dos_files.h"
#include "testing/file_helpers.h"
#include "testing/test_drives.h"

namespace {

namespace fs = std::filesystem;
using namespace plat::dos;
using plat::headless::TestDrives;
using testing_files::put_sized;

uint64_t bytes_free(const DiskFree& f) {
  return uint64_t{f.avail_clusters} * f.sectors_per_cluster * f.bytes_per_sector;
}

struct DisketteCase {
  const char* name;
  DiskType type;
  uint8_t media;
  uint32_t sectors_per_cluster;
  uint32_t clusters;
  // Clusters taken by the filled folder: files of 1 and 1025 bytes in the root, a subdirectory
  // holding a file of 600 bytes, and a subdirectory of 40 empty files.
  uint32_t filled_used;
};

void PrintTo(const DisketteCase& c, std::ostream* os) {
  *os << c.name;
}

class Diskette : public ::testing::TestWithParam<DisketteCase> {};

TEST_P(Diskette, EmptyDisketteHasItsWholeCapacity) {
  const DisketteCase& c = GetParam();
  TestDrives s;
  s.drive('A', c.type);
  const DiskFree f = disk_free(1);
  EXPECT_EQ(f.bytes_per_sector, 512u);
  EXPECT_EQ(f.sectors_per_cluster, c.sectors_per_cluster);
  EXPECT_EQ(f.total_clusters, c.clusters);
  EXPECT_EQ(f.avail_clusters, c.clusters);
  EXPECT_EQ(media_descriptor(1), c.media);
}

TEST_P(Diskette, FilesTakeWholeClusters) {
  const DisketteCase& c = GetParam();
  TestDrives s;
  const fs::path a = s.drive('A', c.type);
  put_sized(a / "ONE.BYT", 1);
  put_sized(a / "K.BYT", 1025);
  put_sized(a / "SUB" / "FILE.DAT", 600);
  for (int i = 0; i < 40; ++i)
    put_sized(a / "BIG" / (std::string(1, 'F').append(std::to_string(i))), 0);
  EXPECT_EQ(disk_free(1).avail_clusters, c.clusters - c.filled_used);
}

TEST_P(Diskette, OverfullDisketteHasNoSpaceLeft) {
  const DisketteCase& c = GetParam();
  TestDrives s;
  const fs::path a = s.drive('A', c.type);
  put_sized(a / "HUGE.DAT", std::size_t{c.clusters} * c.sectors_per_cluster * 512 + 1);
  EXPECT_EQ(disk_free(1).avail_clusters, 0u);
}

// A folder of a diskette kind takes no more than the diskette would: a write that does not fit
// ends short at the last free cluster, and the root directory's entries run out.
TEST_P(Diskette, WritesStopWhereTheDisketteIsFull) {
  const DisketteCase& c = GetParam();
  TestDrives s;
  const fs::path a = s.drive('A', c.type);
  put_sized(a / "OLD.DAT", 1500);  // two clusters of 1024 bytes, three of 512
  const std::size_t cluster = std::size_t{c.sectors_per_cluster} * 512;
  const std::size_t room = std::size_t{disk_free(1).avail_clusters} * cluster;
  const std::string data(room + 3000, 'q');
  {
    auto f = create_file("A:\\BIG.DAT");
    ASSERT_TRUE(f);
    EXPECT_EQ(f->write(data.data(), cluster / 2), static_cast<long>(cluster / 2));
    EXPECT_EQ(f->write(data.data(), data.size()), static_cast<long>(room - cluster / 2));
    EXPECT_EQ(f->write(data.data(), 1), 0);
  }
  EXPECT_EQ(fs::file_size(a / "BIG.DAT"), room);
  EXPECT_EQ(disk_free(1).avail_clusters, 0u);
  // Emptying a file gives its clusters back.
  ASSERT_TRUE(create_file("A:\\BIG.DAT"));
  EXPECT_EQ(std::size_t{disk_free(1).avail_clusters} * cluster, room);

  const std::size_t root_entries = c.clusters < 1000 ? 112 : 224;
  for (std::size_t i = 2; i < root_entries; ++i) {
    ASSERT_TRUE(create_file("A:\\E" + std::to_string(i))) << i;
  }
  EXPECT_FALSE(create_file("A:\\ONEMORE"));
  EXPECT_FALSE(make_directory("A:\\DIR"));
  EXPECT_TRUE(create_file("A:\\E2"));  // an existing entry is still there to be written
}

// A fixed free space is what the drive reports; what it takes is still what the kind holds.
TEST(DiskFree, AFixedFreeSpaceIsOnlyWhatTheDriveReports) {
  TestDrives s;
  s.drive('A', DiskType::D360, 1000000);
  const std::string data(400000, 'q');
  auto f = create_file("A:\\BIG.DAT");
  ASSERT_TRUE(f);
  EXPECT_EQ(f->write(data.data(), data.size()), 354 * 1024);
  EXPECT_EQ(bytes_free(disk_free(1)), 1000000u);
}

// 1024-byte clusters: 1 + 2 + (1 for SUB + 1) + (2 for BIG's 42 entries); 512-byte clusters:
// 1 + 3 + (1 + 2) + 3.
INSTANTIATE_TEST_SUITE_P(
    Types, Diskette,
    ::testing::Values(DisketteCase{"d360", DiskType::D360, 0xFD, 2, 354, 7},
                      DisketteCase{"d720", DiskType::D720, 0xF9, 2, 713, 7},
                      DisketteCase{"d1200", DiskType::D1200, 0xF9, 1, 2371, 10},
                      DisketteCase{"d1440", DiskType::D1440, 0xF0, 1, 2847, 10}),
    [](const auto& case_info) { return std::string(case_info.param.name); });

TEST(DiskFree, HardDiskFitsIn31Bits) {
  TestDrives s;
  s.drive('C');
  const DiskFree f = disk_free(3);
  EXPECT_NE(f.sectors_per_cluster, 0xFFFFu);
  EXPECT_LE(bytes_free(f), 0x7FFFFFFFu);
  EXPECT_GT(bytes_free(f), 0u);
  EXPECT_EQ(media_descriptor(3), 0xF8);
}

TEST(DiskFree, FixedFreeSpaceIsExact) {
  for (uint32_t bytes : {0u, 1u, 12345u, 750000u, 0x7FFFFFFFu}) {
    TestDrives s;
    const fs::path a = s.drive('A', DiskType::D360, bytes);
    put_sized(a / "FILE.DAT", 5000);
    EXPECT_EQ(bytes_free(disk_free(1)), bytes);
    EXPECT_EQ(media_descriptor(1), 0xFD);
  }
}

TEST(DiskFree, InvalidAndCurrentDrives) {
  TestDrives s;
  s.drive('B', DiskType::D720);
  EXPECT_EQ(disk_free(1).sectors_per_cluster, 0xFFFFu);
  EXPECT_EQ(disk_free(27).sectors_per_cluster, 0xFFFFu);
  EXPECT_EQ(media_descriptor(1), std::nullopt);
  // Drive number 0 is the current drive.
  EXPECT_EQ(media_descriptor(0), 0xF9);
  EXPECT_EQ(disk_free(0).total_clusters, 713u);
}

}  // namespace
