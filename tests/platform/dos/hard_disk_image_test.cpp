// Drives over hard-disk images as PC emulators keep them: a partition table that sfdisk wrote,
// a FAT16 (or FAT12) partition that mkfs.fat formatted and mtools filled. The drive reads what
// they wrote, writes what mtools reads back and fsck.fat finds clean, counts free space as
// mtools does, and refuses what it cannot use with one line.
#include <gtest/gtest.h>

#include <ctime>

#include "platform/dos/dos_drives.h"
#include "platform/dos/dos_files.h"
#include "platform/settings/setup_error.h"
#include "testing/fat_images.h"
#include "testing/file_helpers.h"
#include "testing/hard_disk_images.h"
#include "testing/test_drives.h"

namespace {

namespace fs = std::filesystem;
using namespace plat::dos;
using namespace hard_disk_images;
using fat_images::pattern;
using plat::headless::TestDrives;
using testing_files::file_bytes;
using testing_files::put_file;

std::vector<uint8_t> read_all(std::string_view path) {
  std::vector<uint8_t> data;
  auto f = open_file(path);
  if (!f) return data;
  uint8_t buffer[3000];  // not a cluster's size: reads cross cluster ends
  for (long n; (n = f->read(buffer, sizeof buffer)) > 0;)
    data.insert(data.end(), buffer, buffer + n);
  return data;
}

bool write_all(std::string_view path, const std::vector<uint8_t>& data) {
  auto f = create_file(path);
  if (!f) return false;
  const long n = f->write(data.data(), data.size());
  return n == static_cast<long>(data.size()) && f->close();
}

std::string as_text(const std::vector<uint8_t>& data) {
  return std::string(data.begin(), data.end());
}

std::string today() {
  const std::time_t t = std::time(nullptr);
  std::tm tm{};
  localtime_r(&t, &tm);
  char out[16];
  std::strftime(out, sizeof out, "%Y-%m-%d", &tm);
  return out;
}

long long free_of(int drive_number) {
  const DiskFree f = disk_free(drive_number);
  return static_cast<long long>(f.avail_clusters) * f.sectors_per_cluster * f.bytes_per_sector;
}

class HardDiskImage : public ::testing::Test {
 protected:
  void map_c(const fs::path& image) { configure_drive('C', DriveMapping{{image}, {}, {}}); }
  fs::path host_file(const std::string& name, const std::vector<uint8_t>& data) {
    fs::path p = work_ / name;
    put_file(p, data);
    return p;
  }

  TestDrives s_;
  fs::path work_ = s_.folder("work");
};

struct PartitionCase {
  const char* name;
  int megabytes;
  const char* type;
  int fat_bits;
  const char* options;
  uint32_t cluster_bytes;
  uint64_t first_sector = FIRST_SECTOR;
};

void PrintTo(const PartitionCase& c, std::ostream* os) {
  *os << c.name;
}

class PartitionKind : public HardDiskImage, public ::testing::WithParamInterface<PartitionCase> {};

TEST_P(PartitionKind, IsAHardDiskThatTheToolsAgreeWith) {
  const PartitionCase& c = GetParam();
  const HardDisk disk =
      make_hard_disk(work_ / "disk.img", c.megabytes, c.type, c.fat_bits, c.options);
  ASSERT_EQ(disk.made.status, 0) << disk.made.output;
  ASSERT_EQ(run_tool("mmd -i " + shell_quoted(disk.mtools_image()) + " ::Games").status, 0);
  ASSERT_EQ(put(disk, host_file("old", pattern(70000, 1)), "Games/An old game.exe").status, 0);
  map_c(disk.image);
  EXPECT_EQ(drive_type(2), DiskType::Hard);
  EXPECT_EQ(media_descriptor(3), 0xF8);
  EXPECT_EQ(disk_free(3).sectors_per_cluster * disk_free(3).bytes_per_sector, c.cluster_bytes);
  EXPECT_EQ(free_of(3), free_bytes(disk));
  // As DOS lists it: the short name mtools made for the long one.
  EXPECT_EQ(read_all("C:\\GAMES\\ANOLDG~1.EXE"), pattern(70000, 1));

  ASSERT_TRUE(make_directory("C:\\QUREL"));
  // Forty files: the subdirectory grows past its first cluster when clusters are small.
  for (int i = 0; i < 40; ++i) {
    ASSERT_TRUE(write_all("C:\\QUREL\\F" + std::to_string(i) + ".DAT",
                          pattern(static_cast<std::size_t>(997 * i), static_cast<uint32_t>(i))))
        << i;
  }
  ASSERT_TRUE(write_all("C:\\QUREL\\QUREL.EXE", pattern(361472, 99)));
  ASSERT_TRUE(replace_file("C:\\QUREL\\F1.DAT", "C:\\QUREL\\F2.DAT"));
  ASSERT_TRUE(delete_file("C:\\GAMES\\ANOLDG~1.EXE"));

  EXPECT_EQ(read_back(disk, "QUREL/QUREL.EXE"), as_text(pattern(361472, 99)));
  EXPECT_EQ(read_back(disk, "QUREL/F2.DAT"), as_text(pattern(997, 1)));
  EXPECT_EQ(read_back(disk, "QUREL/F39.DAT"), as_text(pattern(997 * 39, 39)));
  EXPECT_EQ(free_of(3), free_bytes(disk));
  const std::string dated =
      run_tool("mdir -i " + shell_quoted(disk.mtools_image()) + " ::QUREL/QUREL.EXE").output;
  EXPECT_NE(dated.find(today()), std::string::npos) << dated;
  const ToolResult r = check(disk);
  EXPECT_EQ(r.status, 0) << r.output;
}

INSTANTIATE_TEST_SUITE_P(
    Partitions, PartitionKind,
    ::testing::Values(PartitionCase{"Fat16", 64, "6", 16, "", 2048},
                      PartitionCase{"Fat16Below32MB", 20, "4", 16, "", 2048},
                      PartitionCase{"Fat16Lba32KClusters", 160, "e", 16, "-s 64", 32768},
                      PartitionCase{"Fat12", 8, "1", 12, "", 2048},
                      // The old tools' first partition, on the second track: not on a page.
                      PartitionCase{"Fat16OnTheSecondTrack", 40, "6", 16, "", 2048, 63}),
    [](const auto& case_info) { return std::string(case_info.param.name); });

TEST_F(HardDiskImage, AnImageWithoutAPartitionTableIsTakenWhole) {
  const HardDisk disk = make_whole_disk(work_ / "whole.img", 20);
  ASSERT_EQ(disk.made.status, 0) << disk.made.output;
  map_c(disk.image);
  EXPECT_EQ(drive_type(2), DiskType::Hard);
  ASSERT_TRUE(make_directory("C:\\QUREL"));
  ASSERT_TRUE(write_all("C:\\QUREL\\QUREL.DOC", pattern(50000, 3)));
  EXPECT_EQ(read_back(disk, "QUREL/QUREL.DOC"), as_text(pattern(50000, 3)));
  EXPECT_EQ(free_of(3), free_bytes(disk));
  const ToolResult r = check(disk);
  EXPECT_EQ(r.status, 0) << r.output;
}

// The root directory has a fixed number of entries: when they are taken, one more file is
// refused, and the room check is told so before anything is written.
TEST_F(HardDiskImage, TheFixedRootDirectoryFillsUp) {
  // mkfs.fat rounds 16 entries up to the 64 that fill its root sectors.
  const HardDisk disk = make_hard_disk(work_ / "disk.img", 20, "6", 16, "-r 16");
  ASSERT_EQ(disk.made.status, 0) << disk.made.output;
  map_c(disk.image);
  for (int i = 0; i < 64; ++i) ASSERT_TRUE(write_all("C:\\R" + std::to_string(i), {1})) << i;
  EXPECT_FALSE(entry_room("C:\\"));
  EXPECT_FALSE(create_file("C:\\ONE.MORE"));
  EXPECT_FALSE(make_directory("C:\\SUB"));
  const ToolResult r = check(disk);
  EXPECT_EQ(r.status, 0) << r.output;
}

struct RefusalCase {
  const char* name;
  const char* type;  // of the one partition; nullptr: a whole image
  int fat_bits;
  // Bytes put at an offset from the start of the FAT volume, or the image cut to its offset.
  uint64_t at;
  std::vector<uint8_t> bytes;
  bool cut;
  const char* reason;  // a part of the one line
};

void PrintTo(const RefusalCase& c, std::ostream* os) {
  *os << c.name;
}

class RefusedImage : public HardDiskImage, public ::testing::WithParamInterface<RefusalCase> {};

TEST_P(RefusedImage, IsOneLineNamingTheImage) {
  const RefusalCase& c = GetParam();
  const fs::path img = work_ / "bad.img";
  const HardDisk disk = c.type ? make_hard_disk(img, 40, c.type, c.fat_bits) : [&] {
    std::filesystem::remove(img);
    return HardDisk{img, 0,
                    run_tool("mkfs.fat -F " + std::to_string(c.fat_bits) + " -C " +
                             shell_quoted(img.string()) + " 40960")};
  }();
  ASSERT_EQ(disk.made.status, 0) << disk.made.output;
  auto data = file_bytes(img);
  if (c.cut) {
    data.resize(disk.offset + c.at);
  } else {
    std::copy(c.bytes.begin(), c.bytes.end(), data.begin() + static_cast<long>(disk.offset + c.at));
  }
  put_file(img, data);
  try {
    map_c(img);
    FAIL() << "the image was taken";
  } catch (const plat::SetupError& e) {
    const std::string text = e.what();
    EXPECT_NE(text.find("bad.img"), std::string::npos) << text;
    EXPECT_NE(text.find(c.reason), std::string::npos) << text;
    EXPECT_EQ(text.find('\n'), std::string::npos) << text;
  }
}

INSTANTIATE_TEST_SUITE_P(
    Refusals, RefusedImage,
    ::testing::Values(
        // sfdisk makes an extended partition without formatting it; a Linux one holds no FAT.
        RefusalCase{"OnlyAnExtendedPartition", "5", 16, 0, {}, false, "extended partitions"},
        RefusalCase{"NoFatPartition", "83", 16, 0, {}, false, "no FAT12 or FAT16 partition"},
        RefusalCase{"Fat32Partition", "c", 32, 0, {}, false, "FAT32"},
        RefusalCase{"Fat32Whole", nullptr, 32, 0, {}, false, "FAT32"},
        RefusalCase{"PartitionPastTheEnd", "6", 16, 20u << 20, {}, true, "past the end"},
        RefusalCase{"NoBytesPerSector", "6", 16, 11, {0, 0}, false, "damaged"},
        RefusalCase{"NoFatCopies", "6", 16, 16, {0}, false, "damaged"},
        RefusalCase{"ClustersOf64K", "6", 16, 13, {128}, false, "32 KB"},
        RefusalCase{"FatTooSmall", "6", 16, 22, {1, 0}, false, "FAT is too small"}),
    [](const auto& case_info) { return std::string(case_info.param.name); });

}  // namespace
