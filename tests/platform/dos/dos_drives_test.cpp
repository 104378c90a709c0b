// DOS paths over host folders: lookup without case, the drive's root as the limit, invisible
// host names, current directories per drive, files and the directory search.
#include <gtest/gtest.h>

#include <fstream>

#include "platform/dos/dos_drives.h"
#include "platform/dos/dos_files.h"
#include "platform/dos/file_faults.h"
#include "testing/file_helpers.h"
#include "testing/test_drives.h"

namespace {

namespace fs = std::filesystem;
using namespace plat::dos;
using plat::headless::TestDrives;
using testing_files::put_sized;

// Drive A: over a folder as a FAT diskette mounted on the host shows it, with a few host
// names that DOS could not have.
class Drives : public ::testing::Test {
 protected:
  void SetUp() override {
    a_ = s_.drive('A');
    put_sized(a_ / "Kit" / "Install.Exe", 10);
    put_sized(a_ / "readme.txt", 20);
    put_sized(a_ / "long_name_file.txt", 1);
    put_sized(a_ / "bad name.txt", 1);
    put_sized(a_ / "Kit" / "sub" / "deep.doc", 3);
    c_ = s_.drive('C');
    fs::create_directories(c_ / "QUREL");
    put_sized(c_ / "QUREL" / "QUREL.CFG", 5);
  }
  TestDrives s_;
  fs::path a_, c_;
};

TEST_F(Drives, ResolvesDosPaths) {
  struct Case {
    const char* path;
    const char* host;  // relative to A:'s folder, nullptr for not found
  };
  // A ".." at the root stays at the root: A:\KIT\..\..\..\KIT goes up once, stays there twice and
  // then enters Kit. README without an extension is another name than readme.txt, no ~1 short
  // names are made up for long host names, and a device name such as CON is refused in a
  // subdirectory or with an extension too. A:KIT\INSTALL.EXE has no leading backslash and counts
  // from A:'s current directory, here still the root.
  const Case cases[] = {
      {"A:\\KIT\\INSTALL.EXE", "Kit/Install.Exe"},
      {"a:\\kit\\install.exe", "Kit/Install.Exe"},
      {"A:/Kit/Install.Exe", "Kit/Install.Exe"},
      {"A:\\KIT\\SUB\\DEEP.DOC", "Kit/sub/deep.doc"},
      {"A:\\KIT\\..\\README.TXT", "readme.txt"},
      {"A:\\KIT\\.\\SUB\\..\\INSTALL.EXE", "Kit/Install.Exe"},
      {"A:\\..\\..\\README.TXT", "readme.txt"},
      {"A:\\KIT\\..\\..\\..\\KIT", "Kit"},
      {"A:\\", ""},
      {"A:\\..", ""},
      {"A:\\README.", nullptr},
      {"A:\\README", nullptr},
      {"A:\\LONG_NAME_FILE.TXT", nullptr},
      {"A:\\LONG_N~1.TXT", nullptr},
      {"A:\\BAD NAME.TXT", nullptr},
      {"A:\\NUL", nullptr},
      {"A:\\KIT\\CON", nullptr},
      {"A:\\CON.TXT", nullptr},
      {"A:\\LPT1.DOC", nullptr},
      {"A:KIT\\INSTALL.EXE", "Kit/Install.Exe"},
      {"A:\\KIT\\INSTALL.EXE\\X", nullptr},
      {"A:\\KIT\\*.EXE", nullptr},
      {"A:\\MISSING.TXT", nullptr},
      {"B:\\README.TXT", nullptr},
      {"1:\\README.TXT", nullptr},
      {"", nullptr},
  };
  for (const Case& c : cases) {
    auto found = resolve_existing(c.path);
    if (c.host == nullptr) {
      EXPECT_EQ(found, std::nullopt) << c.path;
    } else {
      // The assertion guards the dereference below; a failure ends the test, so the remaining
      // cases are not tried.
      ASSERT_TRUE(found) << c.path;
      // For the root cases c.host is empty and a_ / "" ends in a separator; the canonical form of
      // both sides drops that difference.
      EXPECT_EQ(fs::weakly_canonical(*found), fs::weakly_canonical(a_ / c.host)) << c.path;
    }
  }
}

// The dot with nothing after it means an empty extension, so it matches NOEXT, while the same
// spelling of readme.txt finds nothing.
TEST_F(Drives, NameWithATrailingDotIsTheNameWithoutExtension) {
  put_sized(a_ / "NOEXT", 1);
  EXPECT_EQ(resolve_existing("A:\\NOEXT."), a_ / "NOEXT");
}

// Drives are numbered from 0 here (A: is 0, C: is 2), unlike disk_free() and media_descriptor(),
// where 0 is the current drive and A: is 1. The steps build on each other: the directory set for
// C: first is used again by the last line.
TEST_F(Drives, CurrentDirectoryPerDrive) {
  ASSERT_TRUE(set_current_drive(0));
  EXPECT_TRUE(change_directory("C:\\QUREL"));
  // Changing C:'s directory leaves the current drive alone.
  EXPECT_EQ(current_drive(), 0);
  EXPECT_EQ(current_directory(2), "\\QUREL");
  EXPECT_EQ(current_directory(0), "\\");
  EXPECT_EQ(resolve_existing("C:QUREL.CFG"), c_ / "QUREL" / "QUREL.CFG");

  // Without a drive letter the path applies to the current drive, A:. The directory is reported in
  // upper case although both the argument and the host folder are spelt otherwise.
  EXPECT_TRUE(change_directory("kit\\sub"));
  EXPECT_EQ(current_directory(0), "\\KIT\\SUB");
  EXPECT_EQ(resolve_existing("DEEP.DOC"), a_ / "Kit" / "sub" / "deep.doc");
  EXPECT_EQ(resolve_existing("..\\INSTALL.EXE"), a_ / "Kit" / "Install.Exe");
  EXPECT_EQ(resolve_existing("\\README.TXT"), a_ / "readme.txt");
  EXPECT_TRUE(change_directory(".."));
  EXPECT_EQ(current_directory(0), "\\KIT");
  EXPECT_TRUE(change_directory("\\"));
  EXPECT_EQ(current_directory(0), "\\");

  // A file, a missing folder and a drive that is not set up are each refused, and the current
  // directory stays as it was.
  EXPECT_FALSE(change_directory("A:\\README.TXT"));
  EXPECT_FALSE(change_directory("A:\\NOWHERE"));
  EXPECT_FALSE(change_directory("B:\\"));
  EXPECT_EQ(current_directory(0), "\\");

  EXPECT_FALSE(set_current_drive(1));
  EXPECT_EQ(current_drive(), 0);
  EXPECT_TRUE(set_current_drive(2));
  // C: still has \QUREL as its directory, set while A: was current, so the bare name is found
  // there.
  EXPECT_EQ(resolve_existing("QUREL.CFG"), c_ / "QUREL" / "QUREL.CFG");
}

// The way back from host to DOS has no answer when a part of the path is no DOS name or when the
// path lies outside the drives' folders.
TEST_F(Drives, DosPathOfAHostPath) {
  EXPECT_EQ(dos_path_of(a_ / "Kit" / "sub"), "A:\\KIT\\SUB");
  EXPECT_EQ(dos_path_of(a_), "A:\\");
  EXPECT_EQ(dos_path_of(c_ / "QUREL" / "QUREL.CFG"), "C:\\QUREL\\QUREL.CFG");
  EXPECT_EQ(dos_path_of(a_ / "long_name_file.txt"), std::nullopt);
  EXPECT_EQ(dos_path_of(a_.parent_path()), std::nullopt);
  // Entering a host folder sets the drive and its directory together; a folder that no drive
  // covers is refused.
  EXPECT_TRUE(enter_host_directory(a_ / "Kit"));
  EXPECT_EQ(current_drive(), 0);
  EXPECT_EQ(current_directory(0), "\\KIT");
  EXPECT_FALSE(enter_host_directory("/"));
}

// Only the last part of the path may be missing. An existing file keeps its host spelling, so
// readme.txt is written in place and gets no upper-case twin. LONGNAME1 has nine characters and is
// refused, not cut to eight.
TEST_F(Drives, NewFilesGetUpperCaseNames) {
  EXPECT_EQ(resolve_for_create("a:\\kit\\new.cfg"), a_ / "Kit" / "NEW.CFG");
  EXPECT_EQ(resolve_for_create("A:\\README.TXT"), a_ / "readme.txt");
  EXPECT_EQ(resolve_for_create("A:\\NODIR\\NEW.CFG"), std::nullopt);
  EXPECT_EQ(resolve_for_create("A:\\README.TXT\\NEW.CFG"), std::nullopt);
  EXPECT_EQ(resolve_for_create("A:\\LONGNAME1.CFG"), std::nullopt);
  EXPECT_EQ(resolve_for_create("A:\\..\\ESCAPE.TXT"), a_ / "ESCAPE.TXT");
  EXPECT_EQ(resolve_for_create("A:\\"), std::nullopt);
}

TEST_F(Drives, FileServices) {
  auto f = create_file("a:\\kit\\qurel.cfg");
  ASSERT_TRUE(f);
  EXPECT_EQ(f->write("A\r\nB\n", 5), 5);
  EXPECT_TRUE(f->close());
  EXPECT_TRUE(fs::exists(a_ / "Kit" / "QUREL.CFG"));

  auto r = open_file("A:\\KIT\\QUREL.CFG");
  ASSERT_TRUE(r);
  char buf[16] = {};
  EXPECT_EQ(r->read(buf, sizeof buf), 5);
  EXPECT_EQ(std::string(buf, 5), "A\r\nB\n");
  EXPECT_EQ(r->read(buf, sizeof buf), 0);

  // Create truncates an existing file, under its own host name.
  auto t = create_file("A:\\README.TXT");
  ASSERT_TRUE(t);
  EXPECT_TRUE(t->close());
  EXPECT_EQ(fs::file_size(a_ / "readme.txt"), 0u);

  EXPECT_FALSE(open_file("A:\\KIT"));
  EXPECT_FALSE(create_file("A:\\KIT"));
  EXPECT_FALSE(open_file("A:\\MISSING"));

  EXPECT_TRUE(rename_file("A:\\KIT\\QUREL.CFG", "A:\\KIT\\old.cfg"));
  EXPECT_TRUE(fs::exists(a_ / "Kit" / "OLD.CFG"));
  EXPECT_FALSE(rename_file("A:\\KIT\\OLD.CFG", "A:\\README.TXT"));
  EXPECT_FALSE(rename_file("A:\\KIT\\OLD.CFG", "C:\\OLD.CFG"));
  // Replacing takes the existing file's place under its own host name, in one step.
  EXPECT_TRUE(replace_file("A:\\KIT\\OLD.CFG", "A:\\README.TXT"));
  EXPECT_FALSE(fs::exists(a_ / "Kit" / "OLD.CFG"));
  EXPECT_EQ(fs::file_size(a_ / "readme.txt"), 5u);
  EXPECT_FALSE(fs::exists(a_ / "README.TXT"));
  EXPECT_FALSE(replace_file("A:\\README.TXT", "A:\\KIT"));  // never over a directory
  EXPECT_TRUE(rename_file("A:\\README.TXT", "A:\\KIT\\OLD.CFG"));
  EXPECT_TRUE(delete_file("A:\\KIT\\OLD.CFG"));
  EXPECT_FALSE(delete_file("A:\\KIT\\OLD.CFG"));
  EXPECT_FALSE(delete_file("A:\\KIT"));

  EXPECT_TRUE(make_directory("a:\\kit\\new"));
  EXPECT_TRUE(fs::is_directory(a_ / "Kit" / "NEW"));
  EXPECT_FALSE(make_directory("A:\\KIT\\NEW"));
  EXPECT_TRUE(sync_directory("A:\\KIT\\NEW"));
}

TEST_F(Drives, ProgramNamesAreRunnableOnTheHost) {
  const auto runnable = [](const fs::path& p) {
    return (fs::status(p).permissions() & fs::perms::owner_exec) != fs::perms::none;
  };
  ASSERT_TRUE(create_file("A:\\TOOL.EXE"));
  ASSERT_TRUE(create_file("A:\\NOTES.TXT"));
  EXPECT_TRUE(runnable(a_ / "TOOL.EXE"));
  EXPECT_FALSE(runnable(a_ / "NOTES.TXT"));
  // An extracted program arrives under a temporary name and gets its own by a rename.
  ASSERT_TRUE(create_file("A:\\STAGED.TMP"));
  EXPECT_FALSE(runnable(a_ / "STAGED.TMP"));
  ASSERT_TRUE(rename_file("A:\\STAGED.TMP", "A:\\LIST.COM"));
  EXPECT_TRUE(runnable(a_ / "LIST.COM"));
  // NOTES.TXT was not runnable, so merely moving it over TOOL.EXE would take the permission away;
  // the new name has to grant it again.
  ASSERT_TRUE(replace_file("A:\\NOTES.TXT", "A:\\TOOL.EXE"));
  EXPECT_TRUE(runnable(a_ / "TOOL.EXE"));
}

// Someone who swaps a link to their victim's file in under the staged name just before the
// rename never gets the victim's file made runnable: the mode goes through the staged file's
// own descriptor, not through a name.
TEST_F(Drives, TheProgramModeNeverReachesThroughALink) {
  const fs::path victim = s_.folder("elsewhere") / "victim.sh";
  testing_files::put_file(victim, std::vector<uint8_t>(10, 0x76));
  fs::permissions(victim, fs::perms::owner_read | fs::perms::owner_write);
  for (const bool replace : {false, true}) {
    SCOPED_TRACE(replace ? "replacing" : "renaming");
    ASSERT_TRUE(create_file("A:\\STAGED.TMP"));
    if (replace) {
      ASSERT_TRUE(create_file("A:\\TOOL.EXE"));
    }
    set_fault_hook([&](FileChange change) {
      if (change == FileChange::Rename) {
        fs::remove(a_ / "STAGED.TMP");
        fs::create_symlink(victim, a_ / "STAGED.TMP");
      }
      return true;
    });
    // Whether the name is taken or refused, the file behind the link is what must not change.
    if (replace) {
      (void)replace_file("A:\\STAGED.TMP", "A:\\TOOL.EXE");
    } else {
      (void)rename_file("A:\\STAGED.TMP", "A:\\TOOL.EXE");
    }
    set_fault_hook({});
    EXPECT_EQ(fs::status(victim).permissions(), fs::perms::owner_read | fs::perms::owner_write);
    fs::remove(a_ / "STAGED.TMP");
    fs::remove(a_ / "TOOL.EXE");
  }
}

TEST_F(Drives, FindSeesOnlyDosNames) {
  struct Case {
    const char* pattern;
    uint8_t attrib;
    std::vector<std::string> names;
  };
  const Case cases[] = {
      {"A:\\*.*", ATTR_ANY, {"KIT", "README.TXT"}},
      {"A:\\*.*", 0, {"README.TXT"}},
      {"A:\\*.TXT", ATTR_ANY, {"README.TXT"}},
      {"A:\\KIT", ATTR_ANY, {"KIT"}},
      {"A:\\KIT", 0, {}},
      {"A:\\KIT\\*.*", ATTR_ANY, {"INSTALL.EXE", "SUB"}},
      {"a:\\kit\\install.exe", ATTR_ANY, {"INSTALL.EXE"}},
      {"A:\\KIT\\SUB\\*.DOC", ATTR_ANY, {"DEEP.DOC"}},
      {"A:\\*.EXE", ATTR_ANY, {}},
      {"A:\\", ATTR_ANY, {}},
      {"A:\\NOWHERE\\*.*", ATTR_ANY, {}},
      {"B:\\*.*", ATTR_ANY, {}},
  };
  for (const Case& c : cases) {
    std::vector<std::string> names;
    for (const FindResult& r : find_all(c.pattern, c.attrib)) names.push_back(r.name);
    EXPECT_EQ(names, c.names) << c.pattern;
  }
  auto kit = find_first("A:\\KIT");
  ASSERT_TRUE(kit);
  EXPECT_TRUE(kit->attrib & ATTR_DIRECTORY);
  auto readme = find_first("A:\\README.TXT");
  ASSERT_TRUE(readme);
  EXPECT_EQ(readme->size, 20u);
  EXPECT_FALSE(readme->attrib & ATTR_DIRECTORY);
}

// On a case-sensitive host readme.txt (20 bytes) and README.TXT (7 bytes) lie side by side but are
// one name to DOS; the search and the lookup must pick the same one.
TEST_F(Drives, OneEntryPerDosName) {
  put_sized(a_ / "README.TXT", 7);
  const auto all = find_all("A:\\README.*");
  ASSERT_EQ(all.size(), 1u);
  EXPECT_EQ(all[0].size, 7u);  // the entry spelt as DOS spells it
  EXPECT_EQ(resolve_existing("a:\\readme.txt"), a_ / "README.TXT");
}

TEST(Changer, CtrlF4CyclesEveryChanger) {
  TestDrives s;
  const fs::path d1 = s.folder("disk1"), d2 = s.folder("disk2"), d3 = s.folder("disk3");
  const fs::path b1 = s.folder("b1"), b2 = s.folder("b2");
  const fs::path hard = s.folder("hard");
  put_sized(d2 / "QUREL.EXE", 1);
  configure_drive('A', {{d1, d2, d3}, DiskType::D1440, {}});
  configure_drive('B', {{b1, b2}, DiskType::D720, {}});
  configure_drive('C', {{hard}, DiskType::Hard, {}});
  fs::create_directories(d1 / "SUB");
  ASSERT_TRUE(change_directory("A:\\SUB"));

  EXPECT_EQ(drive_root(0), d1);
  EXPECT_FALSE(resolve_existing("A:\\QUREL.EXE"));
  change_diskettes();
  EXPECT_EQ(drive_root(0), d2);
  EXPECT_EQ(drive_root(1), b2);
  EXPECT_EQ(drive_root(2), hard);
  EXPECT_EQ(current_directory(0), "\\");
  EXPECT_TRUE(resolve_existing("A:\\QUREL.EXE"));
  change_diskettes();
  EXPECT_EQ(drive_root(0), d3);
  EXPECT_EQ(drive_root(1), b1);
  change_diskettes();
  EXPECT_EQ(drive_root(0), d1);
  EXPECT_EQ(drive_root(1), b2);
}

}  // namespace

// A folder's names are read once and then followed: whatever another program does to the folder
// since it was read, and whatever the program itself makes, renames and removes, is what a lookup
// sees.
TEST_F(Drives, LookupsFollowChangesOfOthersAndOfTheProgram) {
  const fs::path q = c_ / "QUREL";
  EXPECT_FALSE(path_exists("C:\\QUREL\\NEW.TXT"));  // the folder is read here
  put_sized(q / "new.txt", 1);                      // others make names
  put_sized(q / "Other.Doc", 2);
  put_sized(q / "OTHER.DOC", 3);
  EXPECT_EQ(resolve_existing("C:\\QUREL\\NEW.TXT"), q / "new.txt");
  fs::remove(q / "new.txt");
  EXPECT_FALSE(path_exists("C:\\QUREL\\NEW.TXT"));
  // Of two spellings the one DOS writes wins, and the other is found once it is alone.
  EXPECT_EQ(resolve_existing("C:\\QUREL\\OTHER.DOC"), q / "OTHER.DOC");
  ASSERT_TRUE(delete_file("C:\\QUREL\\OTHER.DOC"));
  EXPECT_EQ(resolve_existing("C:\\QUREL\\OTHER.DOC"), q / "Other.Doc");

  ASSERT_TRUE(create_file("C:\\QUREL\\MINE.TMP").has_value());
  EXPECT_TRUE(path_exists("C:\\QUREL\\MINE.TMP"));
  ASSERT_TRUE(rename_file("C:\\QUREL\\MINE.TMP", "C:\\QUREL\\MINE.DOC"));
  EXPECT_FALSE(path_exists("C:\\QUREL\\MINE.TMP"));
  EXPECT_EQ(resolve_existing("C:\\QUREL\\MINE.DOC"), q / "MINE.DOC");
  ASSERT_TRUE(delete_file("C:\\QUREL\\MINE.DOC"));
  EXPECT_FALSE(path_exists("C:\\QUREL\\MINE.DOC"));

  // Into another folder: both folders follow the one rename.
  ASSERT_TRUE(make_directory("C:\\QUREL\\SUB"));
  ASSERT_TRUE(create_file("C:\\QUREL\\MOVE.TMP").has_value());
  ASSERT_TRUE(rename_file("C:\\QUREL\\MOVE.TMP", "C:\\QUREL\\SUB\\MOVED.DOC"));
  EXPECT_FALSE(path_exists("C:\\QUREL\\MOVE.TMP"));
  EXPECT_EQ(resolve_existing("C:\\QUREL\\SUB\\MOVED.DOC"), q / "SUB" / "MOVED.DOC");
  // A file is no folder: nothing is found or made below it.
  EXPECT_FALSE(path_exists("C:\\QUREL\\SUB\\MOVED.DOC\\X.TXT"));
  EXPECT_FALSE(create_file("C:\\QUREL\\SUB\\MOVED.DOC\\X.TXT").has_value());
  EXPECT_FALSE(fs::exists(q / "SUB" / "MOVED.DOC" / "X.TXT"));
}
