// qurel-kit with a hard-disk image as drive C:: the sample kit from three diskette images into
// a partitioned FAT16 image that sfdisk and mkfs.fat made, read back by mtools and checked by
// fsck.fat, the image found through a DOSBox configuration, and an image or configuration it
// cannot use refused with one line before anything is shown.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "kit_fixture.h"
#include "testing/dosbox_run.h"
#include "testing/file_helpers.h"
#include "testing/hard_disk_images.h"

namespace kit_test {
namespace {

using namespace hard_disk_images;

// The files of a listing, "NAME.EXT size" a line, sorted: from DOS's DIR ("QUREL    CFG  ...
// 1234 04-01-2027  2:45") or mtools' mdir ("QUREL    CFG      1234 2027-01-04   2:45").
std::set<std::string> files_listed(const std::string& listing) {
  std::set<std::string> files;
  std::istringstream in(listing);
  for (std::string line; std::getline(in, line);) {
    // A file row has the base name in columns 0 to 7, a space in column 8 and the extension in
    // columns 9 to 11. The length test comes first, so line[8] and substr(12) stay within the
    // string.
    if (line.size() < 13 || line[0] == ' ' || line[8] != ' ') continue;
    std::istringstream words(line.substr(12));
    std::string size;
    words >> size;
    // The word after the name must be a number, which drops directories and lines of other text
    // that got past the column test.
    if (size.empty() || size == "<DIR>" ||
        size.find_first_not_of("0123456789,") != std::string::npos)
      continue;
    // One listing may group digits where the other does not: "1,234" and "1234" both have to
    // become "QUREL.CFG 1234".
    size.erase(std::remove(size.begin(), size.end(), ','), size.end());
    std::string base = line.substr(0, 8);
    std::string ext = line.substr(9, 3);
    // For a field of blanks find_last_not_of gives npos, and npos + 1 is 0, so the whole field is
    // erased; a file without an extension then gets no dot.
    base.erase(base.find_last_not_of(' ') + 1);
    ext.erase(ext.find_last_not_of(' ') + 1);
    std::string file = base;
    if (!ext.empty()) file += "." + ext;
    file += " ";
    file += size;
    files.insert(file);
  }
  return files;
}

class KitDiskImage : public KitFolder {
 protected:
  // OnTerminal also picks HOME out of this list, so said() shortens paths by the same home folder
  // the command is given.
  std::vector<std::string> env() const {
    return {"TERM=xterm-256color", "QUREL_PACE=0",           "PAGER=cat",
            "PATH=/usr/bin:/bin",  "HOME=" + home_.string(), "TMPDIR=" + tmp_.string()};
  }
};

TEST_F(KitDiskImage, InstallsTheSampleKitIntoAPartitionedFat16Image) {
  std::vector<fs::path> images;
  if (!sample_images(images)) GTEST_SKIP() << "mtools or lha missing: no sample images";
  const HardDisk disk = make_hard_disk(root_ / "disk.img", 64, "6", 16);
  ASSERT_EQ(disk.made.status, 0) << disk.made.output;
  // With -i, mtools takes the given image as the drive "::", so no mtools configuration is needed.
  ASSERT_EQ(run_tool("mmd -i " + shell_quoted(disk.mtools_image()) + " ::DOS").status, 0);

  OnTerminal t(
      QUREL_KIT,
      {"--to", disk.image.string(), images[0].string(), images[1].string(), images[2].string()},
      env());
  take_every_default(t, 3);
  // An ASSERT inside take_every_default() only leaves that helper, so the test has to stop itself
  // here.
  if (HasFatalFailure()) return;
  EXPECT_EQ(t.exit_code(), 0) << t.screen();
  const std::string& out = t.output();
  // said() needs this exact part of the line to know which words are the path it may shorten.
  const std::string place = disk.image.string() + " (C:\\QUREL\\)";
  // On failure the last 400 bytes are shown. The size is tested first because the subtraction is
  // unsigned: with 100 bytes of output it would wrap, and substr would throw.
  EXPECT_TRUE(t.said("Qurel is now in " + place + "; INSTALL ended with exit code 0.", place))
      << out.substr(out.size() > 400 ? out.size() - 400 : 0);

  const std::string listed = listing(disk, "QUREL");
  for (const char* file : {"QUREL.CFG", "QUREL.DOC", "QUREL.EXE"}) {
    EXPECT_NE(listed.find(std::string("QUREL/") + file), std::string::npos) << listed;
  }
  EXPECT_NE(read_back(disk, "QUREL/QUREL.CFG").find("COM"), std::string::npos);
  // Files can read back well while the file system around them is inconsistent, so the image is
  // also checked as a whole.
  const ToolResult r = check(disk);
  EXPECT_EQ(r.status, 0) << r.output;
  EXPECT_EQ(left_in_tmp(), std::vector<std::string>{});

  // A second DOS lists the same files, and reads the configuration as mtools does.
  const fs::path dos_out = root_ / "dos-out";
  fs::create_directories(dos_out);
  // D: is dos_out as DOS sees it, which is how the redirected listings come back to be read below.
  const auto dos =
      dosbox_run::run(disk.image, fs::file_size(disk.image), dos_out,
                      {"DIR C:\\QUREL > D:\\DIR.TXT", "TYPE C:\\QUREL\\QUREL.CFG > D:\\CFG.TXT"});
  // The checks above have run by now; only the comparison with DOS is skipped.
  if (!dos.ran) GTEST_SKIP() << "DOSBox cannot run here: " << dos.log;
  const std::string dos_dir = testing_files::file_text(dos_out / "DIR.TXT");
  const std::string mdir =
      run_tool("mdir -i " + shell_quoted(disk.mtools_image()) + " ::QUREL").output;
  // Without this lower bound two listings that yielded no files would compare as equal.
  EXPECT_GE(files_listed(mdir).size(), 3u) << mdir;
  EXPECT_EQ(files_listed(dos_dir), files_listed(mdir))
      << dos_dir << testing_files::file_text(dos_out / "MOUNT.TXT");
  EXPECT_EQ(testing_files::file_text(dos_out / "CFG.TXT"), read_back(disk, "QUREL/QUREL.CFG"));
}

// An image that cannot be drive C: is one line and code 2, before anything is shown.
TEST_F(KitDiskImage, AnImageItCannotUseIsOneLineAndCodeTwo) {
  const fs::path folder = sample_folder();
  testing_files::put_text(root_ / "notes.txt", std::string(4096, 'n'));
  const HardDisk fat32 = make_hard_disk(root_ / "fat32.img", 40, "c", 32);
  ASSERT_EQ(fat32.made.status, 0) << fat32.made.output;
  const HardDisk busy = make_hard_disk(root_ / "busy.img", 20, "6", 16);
  ASSERT_EQ(busy.made.status, 0) << busy.made.output;
  // Another installation writing the image holds its lock.
  const int held = ::open(busy.image.c_str(), O_RDONLY | O_CLOEXEC);
  ASSERT_GE(held, 0);
  // LOCK_NB makes the test fail at once instead of hanging if the lock cannot be had.
  ASSERT_EQ(::flock(held, LOCK_EX | LOCK_NB), 0);
  struct Case {
    fs::path image;
    std::string line;
  };
  const Case cases[] = {
      {root_ / "notes.txt", "notes.txt: no diskette parameters"},
      {fat32.image, "fat32.img: a FAT32 partition"},
      {busy.image, "busy.img is being written by another installation"},
  };
  for (const Case& c : cases) {
    // run() is used here rather than OnTerminal because it keeps standard output and errors apart.
    const auto result = run(QUREL_KIT, {"--to", c.image.string(), folder.string()});
    EXPECT_EQ(result.exit_code, 2) << c.line;
    EXPECT_EQ(result.output, "") << c.line;
    EXPECT_NE(result.errors.find(c.line), std::string::npos) << result.errors;
    // The first newline being the last character proves there is exactly one line. The text check
    // before it rules out an empty string, for which both sides would be npos.
    EXPECT_EQ(result.errors.find('\n'), result.errors.size() - 1) << result.errors;
    EXPECT_EQ(left_in_tmp(), std::vector<std::string>{}) << c.line;
  }
  ::close(held);
}

// The newest DOSBox configuration of the home folder names the image; the last lines say what
// to type in DOSBox.
TEST_F(KitDiskImage, DosboxConfigurationNamesDriveC) {
  const HardDisk disk = make_hard_disk(root_ / "c.img", 20, "e", 16);
  ASSERT_EQ(disk.made.status, 0) << disk.made.output;
  const fs::path confs = home_ / ".dosbox";
  fs::create_directories(confs);
  testing_files::put_text(confs / "dosbox-0.74-2.conf", "[autoexec]\nmount c /nowhere\n");
  // Both files are written within moments of each other, so this one is set back a day to make the
  // order certain. It mounts another C:, so choosing it would not lead to the image.
  fs::last_write_time(confs / "dosbox-0.74-2.conf",
                      fs::file_time_type::clock::now() - std::chrono::hours(24));
  testing_files::put_text(confs / "dosbox-0.74-3.conf",
                          "[sdl]\nfullscreen=false\n[autoexec]\n# the club's disk\nimgmount c \"" +
                              disk.image.string() + "\" -t hdd\nc:\n");

  // No configuration is named after --dosbox, only the kit folder, so the command has to look in
  // HOME.
  OnTerminal t(QUREL_KIT, {"--dosbox", sample_folder().string()}, env());
  // The whole kit is in one folder, so with 1 no diskette prompt is waited for.
  take_every_default(t, 1);
  if (HasFatalFailure()) return;
  EXPECT_EQ(t.exit_code(), 0) << t.screen();
  const std::string& out = t.output();
  const std::string tail = out.substr(out.size() > 300 ? out.size() - 300 : 0);
  const std::string place = disk.image.string() + " (C:\\QUREL\\)";
  EXPECT_TRUE(t.said("Qurel is now in " + place + "; INSTALL ended with exit code 0.", place))
      << tail;
  const std::size_t steps = out.rfind("type in the emulator:");
  ASSERT_NE(steps, std::string::npos) << tail;
  // The comparison runs to the end of the output, so nothing may follow these steps. Line ends are
  // "\r\n" because the output comes through a terminal.
  EXPECT_EQ(out.substr(steps), "type in the emulator:\r\n    C:\r\n    CD \\QUREL\r\n    QUREL\r\n")
      << tail;
  EXPECT_NE(listing(disk, "QUREL").find("QUREL/QUREL.EXE"), std::string::npos);
  const ToolResult r = check(disk);
  EXPECT_EQ(r.status, 0) << r.output;
}

TEST_F(KitDiskImage, ADosboxConfigurationWithoutDriveCSaysWhichLineToAdd) {
  const fs::path conf = root_ / "club.conf";
  testing_files::put_text(conf, "[autoexec]\nmount d /cdrom\n");
  const auto result = run(QUREL_KIT, {"--dosbox", conf.string(), sample_folder().string()});
  EXPECT_EQ(result.exit_code, 2);
  EXPECT_EQ(result.output, "");
  // The text stops inside the suggested line, which leaves the folder it proposes open.
  EXPECT_NE(result.errors.find("club.conf mounts no drive C:; add a line such as \"mount c "),
            std::string::npos)
      << result.errors;
  EXPECT_NE(result.errors.find("to its [autoexec] section"), std::string::npos) << result.errors;
  EXPECT_EQ(result.errors.find('\n'), result.errors.size() - 1) << result.errors;
}

}  // namespace
}  // namespace kit_test
