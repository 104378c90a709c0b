// Laying out the drives from the environment: mapped folders, changers, the home folder as C:,
// and where the program's folder and the starting directory land.
#include <gtest/gtest.h>

#include <unistd.h>

#include <cstdlib>
#include <fstream>

#include "platform/dos/dos_drives.h"
#include "platform/dos/dos_files.h"
#include "platform/settings/setup_error.h"
#include "testing/fat_images.h"
#include "testing/test_drives.h"

namespace {

namespace fs = std::filesystem;
using namespace plat::dos;
using fat_images::make_image;
using fat_images::put;
using plat::headless::TestDrives;

class DriveSetup : public ::testing::Test {
 protected:
  void SetUp() override {
    for (char l = 'A'; l <= 'Z'; ++l) {
      const std::string var = std::string("QUREL_DRIVE_") + l;
      for (const std::string& v :
           {var, var + "_TYPE", var + "_FREE", var + "_PROGRAMS", var + "_CHANGER"}) {
        unsetenv(v.c_str());
      }
    }
    if (const char* home = std::getenv("HOME")) saved_home_ = home;
    saved_cwd_ = fs::current_path();
    home_ = s_.folder("home");
    setenv("HOME", home_.c_str(), 1);
  }
  void TearDown() override {
    fs::current_path(saved_cwd_);
    if (saved_home_) {
      setenv("HOME", saved_home_->c_str(), 1);
    } else {
      unsetenv("HOME");
    }
    for (char l = 'A'; l <= 'Z'; ++l) {
      const std::string var = std::string("QUREL_DRIVE_") + l;
      for (const std::string& v :
           {var, var + "_TYPE", var + "_FREE", var + "_PROGRAMS", var + "_CHANGER"}) {
        unsetenv(v.c_str());
      }
    }
  }
  fs::path program_in(const fs::path& folder, const char* name = "install") {
    fs::create_directories(folder);
    std::ofstream(folder / name) << "x";
    return folder / name;
  }
  std::string current() {
    const int d = current_drive();
    return std::string(1, static_cast<char>('A' + d)) + ":" + current_directory(d);
  }

  TestDrives s_;
  fs::path home_;
  std::optional<std::string> saved_home_;
  fs::path saved_cwd_;
};

TEST_F(DriveSetup, NothingSet) {
  const fs::path kit = s_.folder("kit");
  const fs::path work = s_.folder("work");
  fs::current_path(work);
  configure_drives_from_environment(program_in(kit));
  EXPECT_EQ(drive_root(2), fs::weakly_canonical(home_));
  // The program's folder becomes A:, the starting directory the next free letter.
  EXPECT_EQ(drive_root(0), fs::weakly_canonical(kit));
  EXPECT_EQ(program_path(), "A:\\INSTALL");
  EXPECT_EQ(drive_root(1), fs::weakly_canonical(work));
  EXPECT_EQ(current(), "B:\\");
  EXPECT_EQ(media_descriptor(3), 0xF8);
}

TEST_F(DriveSetup, ProgramAndStartingDirectoryOnMappedDrives) {
  const fs::path disk = s_.folder("disk");
  setenv("QUREL_DRIVE_A", disk.c_str(), 1);
  setenv("QUREL_DRIVE_A_TYPE", "360", 1);
  fs::create_directories(home_ / "Projects" / "Radio");
  fs::current_path(home_ / "Projects" / "Radio");
  configure_drives_from_environment(program_in(disk / "Kit", "INSTALL.EXE"));
  EXPECT_EQ(program_path(), "A:\\KIT\\INSTALL.EXE");
  EXPECT_EQ(current(), "C:\\PROJECTS\\RADIO");
  EXPECT_EQ(media_descriptor(1), 0xFD);
  EXPECT_FALSE(drive_valid(1));
}

TEST_F(DriveSetup, FolderWithANameDosCannotHaveGetsADriveOfItsOwn) {
  const fs::path build = home_ / "build" / "RelWithDebInfo";
  fs::current_path(home_);
  configure_drives_from_environment(program_in(build, "qurel-install"));
  EXPECT_EQ(drive_root(0), fs::weakly_canonical(build));
  EXPECT_EQ(program_path(), "A:\\QUREL-IN");
  EXPECT_EQ(current(), "C:\\");
}

TEST_F(DriveSetup, ChangerAndFixedFreeSpace) {
  const fs::path d1 = s_.folder("d1"), d2 = s_.folder("d2");
  const std::string list = d1.string() + ":" + d2.string();
  setenv("QUREL_DRIVE_B", list.c_str(), 1);
  setenv("QUREL_DRIVE_B_TYPE", "1200", 1);
  setenv("QUREL_DRIVE_C_FREE", "1000", 1);
  fs::current_path(d2);
  configure_drives_from_environment(program_in(d1));
  EXPECT_EQ(program_path(), "B:\\INSTALL");
  EXPECT_EQ(drive_root(1), fs::weakly_canonical(d1));
  // The starting directory is on the second diskette, not in the drive: it gets a drive.
  EXPECT_EQ(current(), "A:\\");
  EXPECT_EQ(drive_root(0), fs::weakly_canonical(d2));
  change_diskettes();
  EXPECT_EQ(drive_root(1), fs::weakly_canonical(d2));
  EXPECT_EQ(media_descriptor(2), 0xF9);
  const DiskFree c = disk_free(3);
  EXPECT_EQ(c.avail_clusters * c.sectors_per_cluster * c.bytes_per_sector, 1000u);
}

// A changer of two images and a folder: the drive's kind is the first image's, each diskette
// is read as what it is, and a damaged image stops the set-up only as the first diskette.
TEST_F(DriveSetup, ImagesAndAFolderInOneChanger) {
  const fs::path work = s_.folder("work");
  const fs::path one = make_image(work / "disk1.img", "720");
  const fs::path two = make_image(work / "disk2.ima", "360");
  std::ofstream(work / "a.txt") << "one";
  put(one, work / "a.txt", "ONE.TXT");
  put(two, work / "a.txt", "TWO.TXT");
  const fs::path folder = s_.folder("disk3");
  std::ofstream(folder / "THREE.TXT") << "three";
  const std::string list = one.string() + ":" + two.string() + ":" + folder.string();
  setenv("QUREL_DRIVE_A", list.c_str(), 1);
  configure_drives_from_environment(program_in(s_.folder("program")));
  EXPECT_EQ(drive_type(0), DiskType::D720);
  const char* seen[] = {"A:\\ONE.TXT", "A:\\TWO.TXT", "A:\\THREE.TXT", "A:\\ONE.TXT"};
  for (const char* name : seen) {
    EXPECT_TRUE(find_first(name)) << name;
    change_diskettes();
  }

  const fs::path bad = work / "bad.dsk";
  std::ofstream(bad) << "not a diskette";
  const std::string bad_last = one.string() + ":" + bad.string();
  setenv("QUREL_DRIVE_A", bad_last.c_str(), 1);
  EXPECT_NO_THROW(configure_drives_from_environment(program_in(s_.folder("program"))));
  const std::string bad_first = bad.string() + ":" + one.string();
  setenv("QUREL_DRIVE_A", bad_first.c_str(), 1);
  EXPECT_THROW(configure_drives_from_environment(program_in(s_.folder("program"))),
               plat::SetupError);
}

TEST_F(DriveSetup, BadSettings) {
  const fs::path disk = s_.folder("disk");
  struct Case {
    const char* var;
    std::string value;
  };
  const Case cases[] = {
      {"QUREL_DRIVE_A", (disk / "missing").string()},
      {"QUREL_DRIVE_A", ":::"},
      {"QUREL_DRIVE_C_TYPE", "hard"},
      {"QUREL_DRIVE_C_FREE", "-1"},
      {"QUREL_DRIVE_C_FREE", "2147483648"},
      {"QUREL_DRIVE_C_FREE", "10k"},
      {"QUREL_DRIVE_E_FREE", "100"},
      {"QUREL_DRIVE_A", (disk / "x\n\x1b[2J").string()},
      {"QUREL_DRIVE_C_TYPE", "hd\r\n"},
      {"QUREL_DRIVE_C_FREE", "1\x1b[31m"},
  };
  for (const Case& c : cases) {
    setenv(c.var, c.value.c_str(), 1);
    try {
      configure_drives_from_environment(program_in(disk));
      ADD_FAILURE() << "accepted " << c.var << "=" << c.value;
    } catch (const plat::SetupError& e) {
      // One line, and nothing of the value that a terminal would act on.
      for (const char ch : std::string(e.what())) EXPECT_FALSE(ch >= 0 && ch < 0x20) << e.what();
    }
    unsetenv(c.var);
  }
}

// A kit's drive whose programs come from a host folder: the program started there is seen as
// started from the drive's root, as from the kit's first diskette, and so is the folder it
// starts in.
TEST_F(DriveSetup, AProgramFolderStandsInForTheDrivesRoot) {
  const fs::path kit = s_.folder("kit");
  const fs::path programs = s_.folder("programs");
  setenv("QUREL_DRIVE_A", kit.c_str(), 1);
  setenv("QUREL_DRIVE_A_PROGRAMS", programs.c_str(), 1);
  fs::current_path(programs);
  configure_drives_from_environment(program_in(programs, "INSTALL.EXE"));
  EXPECT_EQ(program_path(), "A:\\INSTALL.EXE");
  EXPECT_EQ(current(), "A:\\");
  EXPECT_EQ(drive_programs(0), fs::weakly_canonical(programs));
  EXPECT_EQ(drive_root(0), fs::weakly_canonical(kit));
  EXPECT_FALSE(drive_valid(1));  // no drive was made for the program folder
}

// The program folder may hold links to the programs installed elsewhere (the system names a
// program by the file a link leads to): a linked program is placed in the folder all the same,
// and a program the folder holds no link to is not.
TEST_F(DriveSetup, ALinkInTheProgramFolderPlacesTheProgramThere) {
  const fs::path kit = s_.folder("kit");
  const fs::path programs = s_.folder("programs");
  const fs::path installed = program_in(s_.folder("installed"), "INSTALL.EXE");
  const fs::path other = program_in(s_.folder("other"), "INSTALL.EXE");
  fs::create_symlink(installed, programs / "INSTALL.EXE");
  setenv("QUREL_DRIVE_A", kit.c_str(), 1);
  setenv("QUREL_DRIVE_A_PROGRAMS", programs.c_str(), 1);
  configure_drives_from_environment(fs::canonical(programs / "INSTALL.EXE"));
  EXPECT_EQ(program_path(), "A:\\INSTALL.EXE");
  configure_drives_from_environment(other);
  EXPECT_NE(program_path(), "A:\\INSTALL.EXE");
}

TEST_F(DriveSetup, ChangerSettingsThatCannotBeUsed) {
  const fs::path kit = s_.folder("kit");
  struct Case {
    const char* setting;
    const char* value;
    const char* words;
  };
  const Case cases[] = {
      {"QUREL_DRIVE_A_CHANGER", "sometimes", "QUREL_DRIVE_A_CHANGER must be auto or key"},
      {"QUREL_DRIVE_A_PROGRAMS", "/no/such/folder", "is not a folder"},
      {"QUREL_DRIVE_B_CHANGER", "auto", "QUREL_DRIVE_B is not"},
  };
  for (const Case& c : cases) {
    setenv("QUREL_DRIVE_A", kit.c_str(), 1);
    setenv(c.setting, c.value, 1);
    try {
      configure_drives_from_environment(program_in(s_.folder("program")));
      ADD_FAILURE() << c.setting << "=" << c.value << " was taken";
    } catch (const plat::SetupError& e) {
      EXPECT_NE(std::string(e.what()).find(c.words), std::string::npos) << e.what();
    }
    unsetenv(c.setting);
  }
}

// Asked for a diskette, a changer that puts in the named one does so; one changed by hand says
// that a key is needed; a drive without a changer has nothing to change. Ctrl-F4 is heard.
TEST_F(DriveSetup, AskingForADiskette) {
  const fs::path d1 = s_.folder("d1"), d2 = s_.folder("d2"), d3 = s_.folder("d3");
  std::ofstream(d3 / "THREE.TXT") << "3";
  const std::string list = d1.string() + ":" + d2.string() + ":" + d3.string();
  setenv("QUREL_DRIVE_A", list.c_str(), 1);
  setenv("QUREL_DRIVE_A_CHANGER", "auto", 1);
  setenv("QUREL_DRIVE_B", list.c_str(), 1);
  setenv("QUREL_DRIVE_D", d1.c_str(), 1);
  configure_drives_from_environment(program_in(s_.folder("program")));

  EXPECT_EQ(request_diskette(0, 3), DisketteRequest::PutIn);
  EXPECT_TRUE(find_first("A:\\THREE.TXT"));
  EXPECT_EQ(changer_state(0)->inserted, 3u);
  EXPECT_EQ(changer_state(0)->count, 3u);
  EXPECT_EQ(request_diskette(0, 4), DisketteRequest::ByKey);  // no such diskette: by hand
  EXPECT_EQ(changer_state(0)->inserted, 3u);
  EXPECT_EQ(request_diskette(1, 3), DisketteRequest::ByKey);
  EXPECT_EQ(changer_state(1)->inserted, 1u);
  EXPECT_EQ(request_diskette(3, 1), DisketteRequest::NoChanger);
  EXPECT_FALSE(changer_state(3));

  int heard = 0;
  set_diskette_change_listener([&heard] { ++heard; });
  change_diskettes();
  EXPECT_EQ(heard, 1);
  EXPECT_EQ(changer_state(0)->inserted, 1u);  // round the list
  EXPECT_EQ(changer_state(1)->inserted, 2u);
  set_diskette_change_listener({});
  change_diskettes();
  EXPECT_EQ(heard, 1);
}

}  // namespace
