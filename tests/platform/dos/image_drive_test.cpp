// Drives over diskette images that mtools made and filled: the DOS services read what a real
// FAT implementation wrote, write what fsck.fat finds clean and mtools reads back, fill up as
// the FAT says, never touch an input image, and meet damaged images with an error.
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <algorithm>
#include <set>

#include "platform/dos/dos_drives.h"
#include "platform/dos/dos_files.h"
#include "platform/dos/file_faults.h"
#include "platform/settings/setup_error.h"
#include "testing/fat_images.h"
#include "testing/file_helpers.h"
#include "testing/test_drives.h"

namespace {

namespace fs = std::filesystem;
using namespace plat::dos;
using namespace fat_images;
using plat::headless::TestDrives;
using testing_files::file_bytes;
using testing_files::put_file;

std::vector<uint8_t> read_all(std::string_view path) {
  std::vector<uint8_t> data;
  auto f = open_file(path);
  if (!f) return data;
  uint8_t buffer[700];  // not a cluster's size: reads cross cluster ends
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

std::set<std::string> names_of(const std::vector<FindResult>& found) {
  std::set<std::string> names;
  for (const FindResult& r : found) names.insert(r.name);
  return names;
}

std::string as_text(const std::vector<uint8_t>& data) {
  return std::string(data.begin(), data.end());
}

class ImageDrive : public ::testing::Test {
 protected:
  // An image as drive A: (its kind its own) or as a changer of several.
  void map(char letter, std::vector<fs::path> images) {
    configure_drive(letter, DriveMapping{std::move(images), {}, {}});
  }
  fs::path host_file(const std::string& name, const std::vector<uint8_t>& data) {
    fs::path p = work_ / name;
    put_file(p, data);
    return p;
  }

  TestDrives s_;
  fs::path work_ = s_.folder("work");
};

// A diskette as a user of the field has it: upper- and lower-case names, long names, a
// subdirectory, a hidden file and a volume label.
TEST_F(ImageDrive, ReadsWhatMtoolsWrote) {
  const fs::path img = make_image(work_ / "disk1.img", "720");
  run_tool("mlabel -i " + shell_quoted(img.string()) + " ::QUREL6");
  const auto readme = pattern(321, 1);
  const auto lower = pattern(2048, 2);
  const auto long_one = pattern(5000, 3);
  const auto deep = pattern(70000, 4);
  ASSERT_EQ(put(img, host_file("a", readme), "READ.ME").status, 0);
  ASSERT_EQ(put(img, host_file("b", lower), "readme.txt").status, 0);
  ASSERT_EQ(put(img, host_file("c", long_one), "Long File Name.text").status, 0);
  ASSERT_EQ(make_dir(img, "Kit").status, 0);
  ASSERT_EQ(put(img, host_file("d", deep), "Kit/deep.doc").status, 0);
  ASSERT_EQ(put(img, host_file("e", {1, 2, 3}), "SECRET.SYS").status, 0);
  run_tool("mattrib -i " + shell_quoted(img.string()) + " +h ::SECRET.SYS");
  // Some systems wrote the short name itself in lower case.
  auto raw = file_bytes(img);
  const std::string upper_entry = "READ    ME ";
  auto at = std::search(raw.begin(), raw.end(), upper_entry.begin(), upper_entry.end());
  ASSERT_NE(at, raw.end());
  for (const char ch : std::string("read    me ")) *at++ = static_cast<uint8_t>(ch);
  put_file(img, raw);
  const auto before = file_bytes(img);
  map('A', {img});

  // Long-name parts and the label are no DOS names; hidden files and directories are found
  // when asked for.
  EXPECT_EQ(names_of(find_all("A:\\*.*")),
            (std::set<std::string>{"READ.ME", "README.TXT", "LONGFI~1.TEX", "KIT", "SECRET.SYS"}));
  EXPECT_EQ(names_of(find_all("A:\\*.*", 0)),
            (std::set<std::string>{"READ.ME", "README.TXT", "LONGFI~1.TEX"}));
  EXPECT_EQ(names_of(find_all("a:\\read*.*", ATTR_ANY)),
            (std::set<std::string>{"READ.ME", "README.TXT"}));
  EXPECT_EQ(names_of(find_all("A:\\KIT\\*.*")), (std::set<std::string>{"DEEP.DOC"}));
  auto found = find_first("A:\\LONGFI~1.TEX");
  ASSERT_TRUE(found);
  EXPECT_EQ(found->size, 5000u);
  EXPECT_EQ(find_first("A:\\KIT")->attrib & ATTR_DIRECTORY, ATTR_DIRECTORY);

  EXPECT_EQ(read_all("A:\\READ.ME"), readme);
  EXPECT_EQ(read_all("a:\\ReadMe.Txt"), lower);
  EXPECT_EQ(read_all("A:\\LONGFI~1.TEX"), long_one);
  EXPECT_FALSE(open_file("A:\\Long File Name.text"));
  EXPECT_FALSE(open_file("A:\\KIT"));
  EXPECT_FALSE(open_file("A:\\MISSING.TXT"));
  ASSERT_TRUE(change_directory("A:\\kit"));
  EXPECT_EQ(current_directory(0), "\\KIT");
  EXPECT_EQ(read_all("A:DEEP.DOC"), deep);
  EXPECT_EQ(read_all("A:..\\READ.ME"), readme);
  {
    // A second handle reads from any place and outlives the first; an image file has no host
    // descriptor to copy from.
    auto first = open_file("A:\\KIT\\DEEP.DOC");
    ASSERT_TRUE(first);
    auto second = first->duplicate();
    EXPECT_TRUE(first->close());
    ASSERT_TRUE(second);
    std::vector<uint8_t> part(3000);
    ASSERT_EQ(second->read_at(part.data(), part.size(), 65000), 3000);
    EXPECT_TRUE(std::equal(part.begin(), part.end(), deep.begin() + 65000));
    EXPECT_EQ(second->read_at(part.data(), part.size(), 69000), 1000);
    EXPECT_EQ(second->read_at(part.data(), part.size(), 80000), 0);
    EXPECT_EQ(second->native_handle(), -1);
  }
  EXPECT_TRUE(path_exists("A:\\KIT\\DEEP.DOC"));
  EXPECT_TRUE(same_file("A:\\KIT\\DEEP.DOC", "a:deep.doc"));
  EXPECT_FALSE(same_file("A:\\KIT\\DEEP.DOC", "A:\\READ.ME"));
  // A drive over an image has no host folder.
  EXPECT_FALSE(drive_root(0));
  EXPECT_FALSE(resolve_existing("A:\\READ.ME"));

  // Reading never writes: the input image is the same byte for byte.
  EXPECT_EQ(file_bytes(img), before);
}

struct KindCase {
  const char* kind;
  DiskType type;
  uint8_t media;
  uint32_t sectors_per_cluster;
  uint32_t clusters;
};

void PrintTo(const KindCase& c, std::ostream* os) {
  *os << c.kind;
}

class ImageKind : public ImageDrive, public ::testing::WithParamInterface<KindCase> {};

TEST_P(ImageKind, KindMediaAndExactFreeSpaceComeFromTheImage) {
  const KindCase& c = GetParam();
  const fs::path img = make_image(work_ / "disk.img", c.kind);
  put(img, host_file("f", pattern(5000, 9)), "FILE.DAT");
  map('B', {img});
  EXPECT_EQ(drive_type(1), c.type);
  EXPECT_EQ(media_descriptor(2), c.media);
  const DiskFree f = disk_free(2);
  EXPECT_EQ(f.bytes_per_sector, 512u);
  EXPECT_EQ(f.sectors_per_cluster, c.sectors_per_cluster);
  EXPECT_EQ(f.total_clusters, c.clusters);
  const long long free_bytes =
      static_cast<long long>(f.avail_clusters) * f.sectors_per_cluster * f.bytes_per_sector;
  EXPECT_EQ(free_bytes, mdir_free(img));

  // The drive's kind can still be set; the media byte follows it.
  configure_drive('B', DriveMapping{{img}, DiskType::Hard, {}});
  EXPECT_EQ(drive_type(1), DiskType::Hard);
  EXPECT_EQ(media_descriptor(2), 0xF8);
}

INSTANTIATE_TEST_SUITE_P(Kinds, ImageKind,
                         ::testing::Values(KindCase{"360", DiskType::D360, 0xFD, 2, 354},
                                           KindCase{"720", DiskType::D720, 0xF9, 2, 713},
                                           KindCase{"1200", DiskType::D1200, 0xF9, 1, 2371},
                                           KindCase{"1440", DiskType::D1440, 0xF0, 1, 2847}),
                         [](const auto& case_info) {
                           return std::string("D") + case_info.param.kind;
                         });

// mkfs.fat lays a diskette out its own way (its boot sector, one FAT sector more or less): the
// drive goes by the parameters the image states.
TEST_F(ImageDrive, AnImageThatMkfsFatMadeIsReadAndWrittenAsMkfsFatLaidItOut) {
  const fs::path img = work_ / "mkfs.img";
  ASSERT_EQ(run_tool("mkfs.fat -C " + shell_quoted(img.string()) + " 1440").status, 0);
  ASSERT_EQ(put(img, host_file("f", pattern(40000, 70)), "given.dat").status, 0);
  map('B', {img});
  EXPECT_EQ(drive_type(1), DiskType::D1440);
  EXPECT_EQ(read_all("B:\\GIVEN.DAT"), pattern(40000, 70));
  ASSERT_TRUE(make_directory("B:\\QUREL"));
  ASSERT_TRUE(write_all("B:\\QUREL\\NEW.DAT", pattern(100000, 71)));
  EXPECT_EQ(read_back(img, "QUREL/NEW.DAT"), as_text(pattern(100000, 71)));
  const DiskFree f = disk_free(2);
  EXPECT_EQ(static_cast<long long>(f.avail_clusters) * f.sectors_per_cluster * f.bytes_per_sector,
            mdir_free(img));
  const auto r = check(img);
  EXPECT_EQ(r.status, 0) << r.output;
}

TEST_F(ImageDrive, AnImageWithoutDiskParametersIsKnownByItsSize) {
  const fs::path img = make_image(work_ / "old.img", "720");
  put(img, host_file("f", pattern(3000, 5)), "OLD.TXT");
  auto bytes = file_bytes(img);
  std::fill(bytes.begin(), bytes.begin() + 64, uint8_t{0});  // no jump, no parameters
  put_file(img, bytes);
  map('A', {img});
  EXPECT_EQ(drive_type(0), DiskType::D720);
  EXPECT_EQ(read_all("A:\\OLD.TXT"), pattern(3000, 5));
}

TEST_F(ImageDrive, WritesAreWhatMtoolsReadsBackAndFsckFindsClean) {
  const fs::path img = make_image(work_ / "out.img", "360");
  put(img, host_file("old", pattern(4000, 6)), "OLD.DOC");
  put(img, host_file("lfn", pattern(1500, 7)), "A long name.doc");
  put(img, host_file("lfn2", pattern(800, 8)), "Replaced by name.exe");
  map('B', {img});

  const auto one = pattern(3000, 10);
  ASSERT_TRUE(write_all("B:\\NEW.TXT", one));
  ASSERT_TRUE(make_directory("B:\\QUREL"));
  // Forty files: the subdirectory grows past its first cluster of 32 entries.
  for (int i = 0; i < 40; ++i) {
    ASSERT_TRUE(write_all("B:\\QUREL\\F" + std::to_string(i) + ".DAT",
                          pattern(static_cast<std::size_t>(100 * i), static_cast<uint32_t>(i))))
        << i;
  }
  ASSERT_TRUE(write_all("B:\\QUREL\\STAGED.TMP", pattern(9000, 11)));
  ASSERT_TRUE(write_all("B:\\QUREL\\TARGET.EXE", pattern(20000, 12)));
  EXPECT_FALSE(rename_file("B:\\QUREL\\STAGED.TMP", "B:\\QUREL\\TARGET.EXE"));
  ASSERT_TRUE(replace_file("B:\\QUREL\\STAGED.TMP", "B:\\QUREL\\TARGET.EXE"));
  ASSERT_TRUE(rename_file("B:\\NEW.TXT", "B:\\QUREL\\MOVED.TXT"));
  ASSERT_TRUE(rename_file("B:\\ALONGN~1.DOC", "B:\\SHORT.DOC"));
  ASSERT_TRUE(write_all("B:\\NEW.EXE", pattern(5000, 14)));
  ASSERT_TRUE(replace_file("B:\\NEW.EXE", "B:\\REPLAC~1.EXE"));
  ASSERT_TRUE(delete_file("B:\\OLD.DOC"));
  EXPECT_FALSE(delete_file("B:\\OLD.DOC"));
  // Emptied by create and written again.
  ASSERT_TRUE(write_all("B:\\QUREL\\F3.DAT", pattern(2500, 13)));

  const auto check_result = check(img);
  EXPECT_EQ(check_result.status, 0) << check_result.output;
  EXPECT_EQ(read_back(img, "QUREL/MOVED.TXT"), as_text(one));
  EXPECT_EQ(read_back(img, "QUREL/TARGET.EXE"), as_text(pattern(9000, 11)));
  EXPECT_EQ(read_back(img, "QUREL/F39.DAT"), as_text(pattern(3900, 39)));
  EXPECT_EQ(read_back(img, "QUREL/F3.DAT"), as_text(pattern(2500, 13)));
  EXPECT_EQ(read_back(img, "SHORT.DOC"), as_text(pattern(1500, 7)));
  EXPECT_EQ(read_back(img, "REPLAC~1.EXE"), as_text(pattern(5000, 14)));
  EXPECT_EQ(run_tool("mdir -i " + shell_quoted(img.string()) + " ::OLD.DOC").status, 1);
  const DiskFree f = disk_free(2);
  EXPECT_EQ(static_cast<long long>(f.avail_clusters) * 1024, mdir_free(img));
}

TEST_F(ImageDrive, AFullImageEndsTheWriteShortAndStaysConsistent) {
  const fs::path img = make_image(work_ / "small.img", "360");
  map('B', {img});
  const DiskFree empty = disk_free(2);
  const std::size_t room = std::size_t{empty.avail_clusters} * 1024;
  const auto big = pattern(room + 5000, 20);
  {
    auto f = create_file("B:\\BIG.DAT");
    ASSERT_TRUE(f);
    EXPECT_EQ(f->write(big.data(), 100000), 100000);
    EXPECT_EQ(f->write(big.data() + 100000, big.size() - 100000), static_cast<long>(room - 100000));
    EXPECT_EQ(f->write(big.data(), 10), 0);  // the disk is full
  }
  EXPECT_EQ(disk_free(2).avail_clusters, 0u);
  EXPECT_EQ(find_first("B:\\BIG.DAT")->size, room);
  auto r = check(img);
  EXPECT_EQ(r.status, 0) << r.output;
  EXPECT_EQ(read_back(img, "BIG.DAT"),
            as_text(std::vector<uint8_t>(big.begin(), big.begin() + static_cast<long>(room))));
  ASSERT_TRUE(delete_file("B:\\BIG.DAT"));
  EXPECT_EQ(disk_free(2).avail_clusters, empty.avail_clusters);

  // The root directory holds 112 entries, however much room is left.
  for (int i = 0; i < 112; ++i) ASSERT_TRUE(create_file("B:\\E" + std::to_string(i))) << i;
  EXPECT_FALSE(create_file("B:\\ONEMORE"));
  EXPECT_FALSE(make_directory("B:\\DIR"));
  r = check(img);
  EXPECT_EQ(r.status, 0) << r.output;
}

TEST_F(ImageDrive, AReadOnlyImageFileIsAWriteProtectedDiskette) {
  const fs::path img = make_image(work_ / "locked.img", "720");
  put(img, host_file("f", pattern(2000, 30)), "KEEP.TXT");
  fs::permissions(img, fs::perms::owner_read | fs::perms::group_read | fs::perms::others_read);
  const auto before = file_bytes(img);
  map('B', {img});
  EXPECT_FALSE(create_file("B:\\NEW.TXT"));
  EXPECT_FALSE(open_file("B:\\KEEP.TXT", OpenMode::ReadWrite));
  EXPECT_FALSE(delete_file("B:\\KEEP.TXT"));
  EXPECT_FALSE(rename_file("B:\\KEEP.TXT", "B:\\OTHER.TXT"));
  EXPECT_FALSE(make_directory("B:\\DIR"));
  EXPECT_EQ(read_all("B:\\KEEP.TXT"), pattern(2000, 30));
  EXPECT_EQ(file_bytes(img), before);
}

TEST_F(ImageDrive, AFileOpenOnOneDisketteStaysWithItWhenTheNextIsPutIn) {
  const fs::path one = make_image(work_ / "disk1.img", "720");
  const fs::path two = make_image(work_ / "disk2.img", "720");
  put(one, host_file("a", pattern(50000, 40)), "FIRST.DAT");
  put(two, host_file("b", pattern(3000, 41)), "SECOND.DAT");
  const fs::path out1 = make_image(work_ / "out1.img", "360");
  const fs::path out2 = make_image(work_ / "out2.img", "360");
  const auto out2_before = file_bytes(out2);
  map('A', {one, two});
  map('B', {out1, out2});

  auto in = open_file("A:\\FIRST.DAT");
  auto out = create_file("B:\\COPY.DAT");
  ASSERT_TRUE(in && out);
  std::vector<uint8_t> head(20000);
  ASSERT_EQ(in->read(head.data(), head.size()), 20000);
  ASSERT_EQ(out->write(head.data(), head.size()), 20000);

  change_diskettes();  // Ctrl-F4
  EXPECT_FALSE(find_first("A:\\FIRST.DAT"));
  EXPECT_EQ(read_all("A:\\SECOND.DAT"), pattern(3000, 41));
  EXPECT_TRUE(write_all("B:\\OTHER.DAT", pattern(700, 42)));
  std::vector<uint8_t> rest(40000);
  ASSERT_EQ(in->read(rest.data(), rest.size()), 30000);
  ASSERT_EQ(out->write(rest.data(), 30000), 30000);
  ASSERT_TRUE(out->close());
  EXPECT_TRUE(in->close());

  head.insert(head.end(), rest.begin(), rest.begin() + 30000);
  EXPECT_EQ(head, pattern(50000, 40));
  EXPECT_EQ(read_back(out1, "COPY.DAT"), as_text(head));
  EXPECT_EQ(read_back(out2, "OTHER.DAT"), as_text(pattern(700, 42)));
  for (const fs::path& img : {out1, out2}) {
    auto r = check(img);
    EXPECT_EQ(r.status, 0) << img << r.output;
  }
  change_diskettes();
  EXPECT_EQ(read_all("B:\\COPY.DAT"), head);
  EXPECT_NE(file_bytes(out2), out2_before);
}

// Damage a 720 KB image of one file in one way.
struct DamageCase {
  const char* name;
  std::size_t at;              // byte to change, or the length to cut the image to
  std::vector<uint8_t> bytes;  // written at at; empty: the image is cut
};

void PrintTo(const DamageCase& c, std::ostream* os) {
  *os << c.name;
}

class DamagedImage : public ImageDrive, public ::testing::WithParamInterface<DamageCase> {
 protected:
  fs::path damaged() {
    fs::path img = make_image(work_ / "bad.img", "720");
    put(img, host_file("f", pattern(3000, 50)), "FILE.DAT");
    auto data = file_bytes(img);
    const DamageCase& c = GetParam();
    if (c.bytes.empty()) {
      data.resize(c.at);
    } else {
      std::copy(c.bytes.begin(), c.bytes.end(), data.begin() + static_cast<long>(c.at));
    }
    put_file(img, data);
    return img;
  }
};

TEST_P(DamagedImage, IsAOneLineErrorFirstAndAReadErrorLater) {
  const fs::path bad = damaged();
  try {
    map('A', {bad});
    FAIL() << "a damaged first diskette was taken";
  } catch (const plat::SetupError& e) {
    const std::string text = e.what();
    EXPECT_NE(text.find("bad.img"), std::string::npos) << text;
    EXPECT_EQ(text.find('\n'), std::string::npos) << text;
  }

  const fs::path good = make_image(work_ / "good.img", "720");
  put(good, host_file("g", pattern(100, 51)), "GOOD.DAT");
  map('A', {good, bad});
  change_diskettes();
  EXPECT_FALSE(find_first("A:\\*.*"));
  EXPECT_FALSE(open_file("A:\\FILE.DAT"));
  EXPECT_FALSE(create_file("A:\\NEW.DAT"));
  EXPECT_FALSE(change_directory("A:\\"));
  EXPECT_EQ(disk_free(1).sectors_per_cluster, 0xFFFFu);
  change_diskettes();
  EXPECT_EQ(read_all("A:\\GOOD.DAT"), pattern(100, 51));
}

INSTANTIATE_TEST_SUITE_P(Damage, DamagedImage,
                         ::testing::Values(DamageCase{"Truncated", 300000, {}},
                                           DamageCase{"TooShortForABootSector", 100, {}},
                                           DamageCase{"NoReservedSector", 14, {0, 0}},
                                           DamageCase{"NoFatCopies", 16, {0}},
                                           DamageCase{"FatBeyondTheImage", 22, {0x60, 0xEA}},
                                           DamageCase{"TooManyClustersForFat12", 19, {0xFF, 0xFF}},
                                           DamageCase{"BadMediaByte", 21, {0x12}},
                                           // A boot sector with a jump but values no disk has
                                           // is damaged, not a disk of its size's format.
                                           DamageCase{"NoBytesPerSector", 11, {0, 0}},
                                           DamageCase{"BytesPerSector300", 11, {0x2C, 0x01}},
                                           DamageCase{"NoSectorsPerCluster", 13, {0}},
                                           DamageCase{"ThreeSectorsPerCluster", 13, {3}},
                                           DamageCase{"NoParametersAndNoFat", 0,
                                                      std::vector<uint8_t>(2048, 0)}),
                         [](const auto& case_info) { return std::string(case_info.param.name); });

TEST_F(ImageDrive, ABrokenClusterChainIsAReadErrorNotACrash) {
  const fs::path img = make_image(work_ / "chain.img", "720");
  put(img, host_file("f", pattern(5000, 60)), "LOOP.DAT");
  put(img, host_file("g", pattern(5000, 61)), "WILD.DAT");
  auto data = file_bytes(img);
  // 720 KB: one reserved sector, so the FAT starts at byte 512. LOOP.DAT has clusters 2-6 and
  // WILD.DAT 7-11: cluster 3 goes back to 2, cluster 8 points past the disk.
  auto set_fat = [&](uint32_t cluster, uint32_t value) {
    const std::size_t at = 512 + cluster + cluster / 2;
    uint32_t pair = static_cast<uint32_t>(data[at] | (data[at + 1] << 8));
    pair = (cluster & 1) ? (pair & 0x000F) | (value << 4) : (pair & 0xF000) | value;
    data[at] = static_cast<uint8_t>(pair);
    data[at + 1] = static_cast<uint8_t>(pair >> 8);
  };
  set_fat(3, 2);
  set_fat(8, 0xF00);
  put_file(img, data);
  map('B', {img});
  std::vector<uint8_t> buffer(8000);
  EXPECT_EQ(open_file("B:\\LOOP.DAT")->read(buffer.data(), buffer.size()), -1);
  EXPECT_EQ(open_file("B:\\WILD.DAT")->read(buffer.data(), buffer.size()), -1);
  // Nothing is written to a disk damaged so: a run that went on would take clusters a file
  // still holds and free them again through it. The damage is named, the image left alone.
  const uint32_t free_before = disk_free(2).avail_clusters;
  EXPECT_FALSE(delete_file("B:\\LOOP.DAT"));
  EXPECT_FALSE(write_all("B:\\WILD.DAT", pattern(3000, 62)));
  EXPECT_FALSE(write_all("B:\\NEW.DAT", pattern(3000, 62)));
  EXPECT_EQ(disk_free(2).avail_clusters, free_before);
  EXPECT_EQ(drive_damage(1), "LOOP.DAT's cluster chain is broken");
  EXPECT_EQ(file_bytes(img), data);
}

// Damage that no stopped run leaves, each named in the words the refusal shows, and a sound
// image or one with what a stop leaves (lost clusters) written as usual.
TEST_F(ImageDrive, ADamagedImageIsNamedAndNotWritten) {
  struct Case {
    const char* what;
    uint32_t cluster;  // of the FAT entry changed
    uint32_t value;
    std::optional<std::string> damage;
  };
  // A.DAT has clusters 2-4, B.DAT 5-7 (1024-byte clusters of a 720 KB disk).
  const Case cases[] = {
      {"sound", 0, 0, std::nullopt},
      {"a lost cluster", 100, 0xFFF, std::nullopt},
      {"two owners", 4, 6, "B.DAT shares clusters with A.DAT"},
      {"cut short", 3, 0xFFF, "A.DAT has fewer clusters than its size"},
      {"into a free cluster", 6, 0, "B.DAT's cluster chain is broken"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const fs::path img = make_image(work_ / (std::string(c.what) + ".img"), "720");
    put(img, host_file("a", pattern(3000, 1)), "A.DAT");
    put(img, host_file("b", pattern(3000, 2)), "B.DAT");
    auto data = file_bytes(img);
    if (c.cluster != 0) {
      const std::size_t at = 512 + c.cluster + c.cluster / 2;
      uint32_t pair = static_cast<uint32_t>(data[at] | (data[at + 1] << 8));
      pair = (c.cluster & 1) ? (pair & 0x000F) | (c.value << 4) : (pair & 0xF000) | c.value;
      data[at] = static_cast<uint8_t>(pair);
      data[at + 1] = static_cast<uint8_t>(pair >> 8);
    }
    put_file(img, data);
    map('B', {img});
    EXPECT_EQ(drive_damage(1), c.damage);
    EXPECT_EQ(write_all("B:\\NEW.DAT", pattern(100, 3)), !c.damage);
    if (c.damage) {
      EXPECT_EQ(file_bytes(img), data);
    }
    clear_drives();
  }
}

// Names as DOS lists them: code-page letters from 0x80, and a first byte 0x05 that stands for
// 0xE5 (which would otherwise mark the entry deleted).
TEST_F(ImageDrive, CodePageNamesAreListed) {
  const fs::path img = make_image(work_ / "names.img", "720");
  put(img, host_file("a", pattern(100, 1)), "CAFE.DAT");
  put(img, host_file("b", pattern(100, 2)), "XBC.DAT");
  auto data = file_bytes(img);
  auto rename_entry = [&](std::string_view from, std::string_view to) {
    auto at = std::search(data.begin(), data.end(), from.begin(), from.end());
    ASSERT_NE(at, data.end()) << from;
    std::copy(to.begin(), to.end(), at);
  };
  rename_entry("CAFE    DAT", "CAF\x90    DAT");
  rename_entry("XBC     DAT",
               "\x05"
               "BC     DAT");
  put_file(img, data);
  map('B', {img});
  EXPECT_EQ(names_of(find_all("B:\\*.*")), (std::set<std::string>{"CAF\x90.DAT",
                                                                  "\xE5"
                                                                  "BC.DAT"}));
}

// A new entry may need a cluster for its directory: the room a file takes counts it, and a full
// root directory takes no entry at all.
TEST_F(ImageDrive, ANewEntryCountsTheClusterItsDirectoryGrowsBy) {
  const fs::path img = make_image(work_ / "dirs.img", "720");
  ASSERT_EQ(make_dir(img, "SUB").status, 0);
  map('B', {img});
  EXPECT_EQ(entry_room("B:\\"), 0u);
  EXPECT_EQ(entry_room("B:\\SUB"), 0u);
  // 1024-byte clusters hold 32 entries: "." and ".." and 30 files fill the first one.
  for (int i = 0; i < 30; ++i) ASSERT_TRUE(create_file("B:\\SUB\\F" + std::to_string(i))) << i;
  EXPECT_EQ(entry_room("B:\\SUB"), 1024u);
  for (int i = 0; i < 111; ++i) ASSERT_TRUE(create_file("B:\\R" + std::to_string(i))) << i;
  EXPECT_EQ(entry_room("B:\\"), std::nullopt);
  EXPECT_EQ(entry_room("B:\\NONE"), std::nullopt);
}

// A file made only anew: a name that anything bears, in any case, is refused.
TEST_F(ImageDrive, AFileMadeAnewNeverTakesAnExistingName) {
  const fs::path img = make_image(work_ / "new.img", "720");
  put(img, host_file("a", pattern(300, 3)), "KEEP.DAT");
  ASSERT_EQ(make_dir(img, "DIR.TMP").status, 0);
  map('B', {img});
  EXPECT_FALSE(create_new_file("B:\\keep.dat"));
  EXPECT_FALSE(create_new_file("B:\\DIR.TMP"));
  EXPECT_EQ(read_all("B:\\KEEP.DAT"), pattern(300, 3));
  auto f = create_new_file("B:\\FRESH.DAT");
  ASSERT_TRUE(f);
  EXPECT_EQ(f->write("x", 1), 1);
  EXPECT_TRUE(f->close());
  EXPECT_EQ(check(img).status, 0);
}

// Files made anew on an image share one flush before they take their names: until then each
// keeps an empty entry on the disk and its bytes reach nothing there, so the image as written
// at that flush still holds every old file whole and no new one. Once named, each is whole
// under its name, and the room of the files they replaced comes back after one flush more.
TEST_F(ImageDrive, FilesStagedTogetherShareOneFlushBeforeTheirNames) {
  const fs::path img = make_image(work_ / "out.img", "1440");
  constexpr int FILES = 5;
  for (int i = 0; i < FILES; ++i) {
    put(img, host_file("old" + std::to_string(i), pattern(3000, static_cast<uint32_t>(i))),
        "F" + std::to_string(i) + ".DAT");
  }
  const long long free_before = mdir_free(img);
  map('B', {img});
  // The image file as it stands at each flush.
  std::vector<std::vector<uint8_t>> at_flush;
  set_image_io_hook([&](uint64_t, const uint8_t*, std::size_t count) {
    if (count == 0) at_flush.push_back(file_bytes(img));
  });
  std::vector<File> staged;
  for (int i = 0; i < FILES; ++i) {
    auto f = create_new_file("B:\\T" + std::to_string(i) + ".TMP");
    ASSERT_TRUE(f);
    const auto data = pattern(5000 + 700 * static_cast<std::size_t>(i), 100 + i);
    ASSERT_EQ(f->write(data.data(), data.size()), static_cast<long>(data.size()));
    staged.push_back(std::move(*f));
  }
  for (File& f : staged) ASSERT_TRUE(f.sync() && f.close());
  for (int i = 0; i < FILES; ++i) {
    const std::string n = std::to_string(i);
    ASSERT_TRUE(replace_file("B:\\T" + n + ".TMP", "B:\\F" + n + ".DAT"));
  }
  ASSERT_EQ(at_flush.size(), 1u);
  EXPECT_TRUE(release_replaced("B:\\"));
  set_image_io_hook({});
  ASSERT_EQ(at_flush.size(), 2u);

  const fs::path then = work_ / "then.img";
  put_file(then, at_flush[0]);
  for (int i = 0; i < FILES; ++i) {
    const std::string n = std::to_string(i);
    EXPECT_EQ(read_back(then, "F" + n + ".DAT"), as_text(pattern(3000, static_cast<uint32_t>(i))));
    EXPECT_EQ(read_back(then, "T" + n + ".TMP"), "");
    EXPECT_EQ(read_back(img, "F" + n + ".DAT"),
              as_text(pattern(5000 + 700 * static_cast<std::size_t>(i), 100 + i)));
  }
  const auto check_result = check(img);
  EXPECT_EQ(check_result.status, 0) << check_result.output;
  long long grown = 0;  // in clusters of 512 bytes, the new files beside the old ones' 6
  for (int i = 0; i < FILES; ++i) grown += (5000 + 700 * i + 511) / 512 - 6;
  EXPECT_EQ(mdir_free(img), free_before - grown * 512);
}

}  // namespace
