// The location questions: answers as typed, drive classes, refusals, the diskette pause.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>

#include "installer/config/config_values.h"
#include "installer/distribution/tnc_help.h"
#include "installer/sequence/locations.h"
#include "installer/state/upper_case.h"
#include "platform/dos/output_lock.h"
#include "testing/fat_images.h"
#include "tests/installer/installer_fixture.h"

using plat::dos::DiskType;

namespace {

struct LocationCase {
  const char* label;
  DiskType a_type;
  const char* input;
  const char* output;
  const char* input_drive;
  const char* input_dir;
  // The kinds are numeric drive classes: 0 for a hard disk, 360 and 720 for those diskettes, and
  // 144, not 1440, for a 1.44 MB one. A 1.2 MB drive shares class 720, so a kind does not always
  // tell which drive was set up.
  int input_kind;
  const char* output_drive;
  const char* output_dir;
  int output_kind;
};

// GoogleTest finds this overload by argument-dependent lookup and prints the label when a case
// fails; without it the struct would be shown as raw bytes.
void PrintTo(const LocationCase& c, std::ostream* os) {
  *os << c.label;
}

class Locations : public InstallerTest, public ::testing::WithParamInterface<LocationCase> {};

TEST_P(Locations, AnswersAreStoredUpperCaseWithTheirDriveClass) {
  const LocationCase& c = GetParam();
  s.drive('A', c.a_type);
  s.drive('C', DiskType::Hard);
  answer(c.input);
  answer(c.output);
  s.key(KEY_ENTER);  // the TNC menu
  // run gives back nullopt when the function returned by itself, and the exit code when the
  // program ended inside it. The inner check covers the function's own return value, the outer one
  // that nothing ended the program early.
  EXPECT_EQ(s.run([] { EXPECT_EQ(ask_locations(), 0); }), std::nullopt);
  EXPECT_STREQ(install_state.input_drive, c.input_drive);
  EXPECT_STREQ(install_state.input_dir, c.input_dir);
  EXPECT_EQ(install_state.input_kind, c.input_kind);
  EXPECT_STREQ(install_state.output_drive, c.output_drive);
  EXPECT_STREQ(install_state.output_dir, c.output_dir);
  EXPECT_EQ(install_state.output_kind, c.output_kind);
  std::string line = std::string("Installing from  ") + c.input_drive + c.input_dir + "  to  " +
                     c.output_drive + c.output_dir;
  // The line is rebuilt from the expected values, not from install_state, so the screen is checked
  // independently of what was stored. It starts at row 18, column 18.
  EXPECT_EQ(s.text_at(18, 18, static_cast<int>(line.size())), line);
  // An empty key queue shows that every scripted answer was used up and no question was passed
  // over.
  EXPECT_EQ(s.keys_left(), 0u);
}

// The directory is stored in upper case and closed by a backslash: "c:\qurel" splits into "C:" and
// "\QUREL\", and a bare "a:" gets "\". HardDiskInputSameDrive has both locations on C, which is
// allowed because only a shared diskette drive is refused.
INSTANTIATE_TEST_SUITE_P(
    Answers, Locations,
    ::testing::Values(LocationCase{"DriveAlone", DiskType::D360, "a:", "c:\\qurel", "A:", "\\", 360,
                                   "C:", "\\QUREL\\", 0},
                      LocationCase{"Diskette720", DiskType::D720, "a:\\kit", "c:\\",
                                   "A:", "\\KIT\\", 720, "C:", "\\", 0},
                      LocationCase{"Diskette1200IsClass720", DiskType::D1200, "A:\\", "c:qurel",
                                   "A:", "\\", 720, "C:", "\\QUREL\\", 0},
                      LocationCase{"Diskette1440", DiskType::D1440, "a:", "c:\\q\\r\\", "A:", "\\",
                                   144, "C:", "\\Q\\R\\", 0},
                      LocationCase{"HardDiskInputSameDrive", DiskType::Hard, "c:\\kit", "c:\\qurel",
                                   "C:", "\\KIT\\", 0, "C:", "\\QUREL\\", 0},
                      LocationCase{"SlashesAreBackslashes", DiskType::D360, "a:/", "c:/qurel/six",
                                   "A:", "\\", 360, "C:", "\\QUREL\\SIX\\", 0}),
    [](const auto& case_info) { return std::string(case_info.param.label); });

// The first answer has no drive, so it is refused, but its directory is kept as the new default.
// Home and Ins then let "a:" go in front, which makes "a:\KIT\" without the directory being typed
// again.
TEST_F(InstallerTest, AnswerWithoutDriveIsAskedAgainWithTheDirectoryAsDefault) {
  s.drive('A', DiskType::D360);
  s.drive('C', DiskType::Hard);
  answer("\\kit");
  // The default now is "\KIT\": the drive is put in front of it.
  s.keys({KEY_HOME, KEY_INS});
  s.type("a:");
  s.key(KEY_ENTER);
  answer("c:\\qurel");
  s.key(KEY_ENTER);
  EXPECT_EQ(s.run([] { ask_locations(); }), std::nullopt);
  EXPECT_STREQ(install_state.input_drive, "A:");
  EXPECT_STREQ(install_state.input_dir, "\\KIT\\");
  const auto& p = s.pauses();
  // The 3000 pause and the sound are the signs of a refusal. Only the presence of the pause is
  // checked here; later tests count it to prove that there was exactly one refusal.
  EXPECT_NE(std::find(p.begin(), p.end(), 3000u), p.end());
  EXPECT_GE(s.sound_patterns(), 1);
}

// Unlike the input question, this one does not offer the refused directory again: after "\other"
// the default is "\QUREL\" once more. Taking that default with Enter is refused in turn, and the
// scripted keys run out at the third asking.
TEST_F(InstallerTest, OutputWithoutDriveOffersTheHardDiskDefaultAgain) {
  s.drive('A', DiskType::D360);
  s.drive('C', DiskType::Hard);
  answer("a:");
  answer("\\other");
  s.key(KEY_ENTER);  // the default again: "\QUREL\" has no drive either
  std::string screen = screen_at_key_wait([] { ask_locations(); });
  EXPECT_TRUE(contains(screen, "Where shall I put the Output files?"));
  // "\QUREL\" has seven characters, and the eighth cell must be blank. A longer text left in the
  // field, or a default with something after it, would therefore fail.
  EXPECT_EQ(s.text_at(21, 5, 8), "\\QUREL\\ ");
}

// No key follows the second answer, so the run stops at the refusal's own key wait while its text
// is still on the screen. The directories differ, "\" against "\QUREL\", yet the answer is refused
// because the comparison is by drive.
TEST_F(InstallerTest, SameDisketteDriveIsRefusedWithTheKeyPause) {
  s.drive('A', DiskType::D360);
  s.drive('C', DiskType::Hard);
  answer("a:");
  answer("a:\\qurel");
  std::string screen = screen_at_key_wait([] { ask_locations(); });
  EXPECT_TRUE(
      contains(screen, "You cannot use this program to Install to the same diskete drive."));
  EXPECT_TRUE(contains(screen, "If you have only one drive (and no Hard Disk), please refer to"));
  EXPECT_TRUE(contains(screen, "the INSTALL.DOC file for manual installation instructions."));
}

TEST_F(InstallerTest, SameDisketteDriveRefusalThenAnotherDrive) {
  s.drive('A', DiskType::D360);
  s.drive('C', DiskType::Hard);
  answer("a:");
  answer("a:\\qurel");
  // Any ordinary key leaves the refusal. Only an output answer follows it, which shows that the
  // input location is kept and not asked for again.
  s.key(key_word_for_char('x'));
  answer("c:\\qurel");
  s.key(KEY_ENTER);
  EXPECT_EQ(s.run([] { ask_locations(); }), std::nullopt);
  EXPECT_STREQ(install_state.output_drive, "C:");
}

// Each way of leaving has its own exit code: 1 for Esc in a location field, 2 for Esc at this
// refusal and 3 for Ctrl-C at the output diskette pause. Keep them apart when adding another way
// out.
TEST_F(InstallerTest, EscAtTheSameDriveRefusalEndsWithCode2) {
  s.drive('A', DiskType::D720);
  answer("a:");
  answer("a:\\");
  s.key(KEY_ESC);
  EXPECT_EQ(s.run([] { ask_locations(); }), 2);
}

// The pause comes when the output goes to a diskette drive other than the input drive. Here the
// input is on the hard disk, so the diskette in B: has to be asked for before anything can be
// written to it.
TEST_F(InstallerTest, OutputDisketteInAnotherDriveIsAskedFor) {
  s.drive('B', DiskType::D720);
  s.drive('C', DiskType::Hard);
  answer("c:\\kit");
  answer("b:\\");
  std::string screen = screen_at_key_wait([] { ask_locations(); });
  EXPECT_TRUE(contains(screen, "Place Output diskette in B:"));
  EXPECT_TRUE(contains(screen, "Press any key when ready..."));
}

TEST_F(InstallerTest, OutputDiskettePauseGoesOnOrEndsOnCtrlC) {
  struct Case {
    uint16_t key;
    std::optional<int> exit;
  };
  for (Case c : {Case{KEY_ENTER, std::nullopt}, Case{KEY_CTRL_C, 3}}) {
    // GoogleTest calls SetUp once before the test body, not once per pass of this loop. Calling it
    // again lets the Ctrl-C pass start from the fixture's state and not from what the Enter pass
    // left behind.
    SetUp();
    s.drive('B', DiskType::D720);
    s.drive('C', DiskType::Hard);
    answer("c:\\kit");
    answer("b:\\");
    s.key(c.key);
    // Only the Enter pass reaches this key. Ctrl-C ends the run before the menu and leaves it
    // unread, so this test does not check keys_left.
    s.key(KEY_ENTER);  // the TNC menu
    EXPECT_EQ(s.run([] { ask_locations(); }), c.exit);
    // The stored kind is checked only when the questions were completed; after Ctrl-C the exit
    // code is the whole result.
    if (!c.exit) {
      EXPECT_EQ(install_state.output_kind, 720);
    }
  }
}

// Drive Q is not set up, so each question refuses it once and then takes the next answer. The
// refusal of "q:\qurel" returns to the output question only: a fresh input question would have
// taken "c:\qurel" as its answer.
TEST_F(InstallerTest, InvalidDrivesAreAskedAgain) {
  s.drive('A', DiskType::D360);
  s.drive('C', DiskType::Hard);
  answer("q:");
  answer("a:");
  answer("q:\\qurel");
  answer("c:\\qurel");
  s.key(KEY_ENTER);
  EXPECT_EQ(s.run([] { ask_locations(); }), std::nullopt);
  EXPECT_STREQ(install_state.input_drive, "A:");
  EXPECT_STREQ(install_state.output_drive, "C:");
  EXPECT_EQ(s.keys_left(), 0u);
}

TEST_F(InstallerTest, EscInTheLocationFieldEndsWithCode1) {
  s.drive('A', DiskType::D360);
  s.key(KEY_ESC);
  EXPECT_EQ(s.run([] { ask_locations(); }), 1);
}

struct TypedLocation {
  const char* label;
  bool output;  // the output question, else the input question
  std::string answer;
  // False means the same question must come back, whichever rule refused the answer; the test does
  // not tell one reason from another.
  bool accepted;
};

void PrintTo(const TypedLocation& c, std::ostream* os) {
  *os << c.label;
}

class TypedLocations : public InstallerTest, public ::testing::WithParamInterface<TypedLocation> {};

// A refused answer brings the same question back; an accepted one leads to the next screen.
TEST_P(TypedLocations, OnlyValidDosLocationsThatFitAreTaken) {
  const TypedLocation& c = GetParam();
  s.drive('A', DiskType::D360);
  s.drive('C', DiskType::Hard);
  // The output question comes second, so a valid input location has to be given before the answer
  // under test can reach it.
  if (c.output) answer("a:");
  answer(c.answer);
  std::string screen = screen_at_key_wait([] { ask_locations(); });
  const char* again =
      c.output ? "Where shall I put the Output files?" : "Where can I find the Input files?";
  // One comparison serves both outcomes: the question's text must be on the screen after a refusal
  // and must be gone after an acceptance. The whole screen is printed on failure because the label
  // alone does not show where the run stopped.
  EXPECT_EQ(contains(screen, again), !c.accepted) << screen;
}

// The numbers in the labels are lengths of the stored directory, with both outer backslashes and
// without the drive. Output35 is three parts of 1 + 8, then 1 + 6 and the closing 1, which makes
// 35, the longest output taken. Input45 is four parts of 1 + 8, then 1 + 7 + 1, which makes 45,
// the longest input taken. One more letter is refused in both.
INSTANTIATE_TEST_SUITE_P(
    Answers, TypedLocations,
    ::testing::Values(TypedLocation{"NamePartTooLong", false, "c:\\toolongname", false},
                      TypedLocation{"ExtensionTooLong", false, "c:\\qurel.text", false},
                      TypedLocation{"RefusedCharacter", true, "c:\\a|b", false},
                      TypedLocation{"DeviceName", true, "c:\\con", false},
                      TypedLocation{"Wildcard", true, "c:\\q*", false},
                      TypedLocation{"EightDotThree", true, "c:\\qurel6.dir", true},
                      TypedLocation{"Output35", true,
                                    "c:\\" + std::string(8, 'A') + "\\" + std::string(8, 'B') +
                                        "\\" + std::string(8, 'C') + "\\" + std::string(6, 'D'),
                                    true},
                      TypedLocation{"Output36", true,
                                    "c:\\" + std::string(8, 'A') + "\\" + std::string(8, 'B') +
                                        "\\" + std::string(8, 'C') + "\\" + std::string(7, 'D'),
                                    false},
                      TypedLocation{"Output37", true,
                                    "c:\\" + std::string(8, 'A') + "\\" + std::string(8, 'B') +
                                        "\\" + std::string(8, 'C') + "\\" + std::string(8, 'D'),
                                    false},
                      TypedLocation{"Input45", false,
                                    "c:\\" + std::string(8, 'A') + "\\" + std::string(8, 'B') +
                                        "\\" + std::string(8, 'C') + "\\" + std::string(8, 'D') +
                                        "\\" + std::string(7, 'E'),
                                    true},
                      TypedLocation{"Input46", false,
                                    "c:\\" + std::string(8, 'A') + "\\" + std::string(8, 'B') +
                                        "\\" + std::string(8, 'C') + "\\" + std::string(8, 'D') +
                                        "\\" + std::string(8, 'E'),
                                    false}),
    [](const auto& case_info) { return std::string(case_info.param.label); });

// The longest output directory the question takes still leaves room in the configuration's
// 49-character paths for the longest name appended to them.
TEST_F(InstallerTest, TheLongestOutputLeavesRoomForTheConfigurationsNames) {
  s.drive('A', DiskType::D360);
  s.drive('C', DiskType::Hard);
  const std::string dir = "\\" + std::string(8, 'A') + "\\" + std::string(8, 'B') + "\\" +
                          std::string(8, 'C') + "\\" + std::string(6, 'D') + "\\";
  // This guards the test itself: if the directory were shorter than the limit, the checks below
  // would pass without trying the tightest case.
  ASSERT_EQ(dir.size(), 35u);
  answer("a:");
  answer("c:" + dir);
  s.key(KEY_ENTER);  // the TNC menu
  EXPECT_EQ(s.run([] { ask_locations(); }), std::nullopt);
  ASSERT_STREQ(install_state.output_dir, dir.c_str());
  // The defaults are built from the stored output drive and directory, so they can be set only
  // after the questions have been answered.
  reset_config_values();
  set_config_defaults();
  // This is the tightest fit: 2 characters for "C:", 35 for the directory and 12 for
  // "AUTOEXEC.BAT" make exactly 49. A longer default name, or a higher output limit, would no
  // longer fit. The 9-character names below come to 46.
  EXPECT_EQ(std::string(config_value(ConfigKey::SCRIPTFILE)), "C:" + dir + "AUTOEXEC.BAT");
  EXPECT_EQ(std::string(config_value(ConfigKey::BUDDYS)), "C:" + dir + "QUREL.DIR");
  EXPECT_EQ(std::string(config_value(ConfigKey::MANUALFILE)), "C:" + dir + "QUREL.DOC");
}

struct RelativeCase {
  const char* label;
  const char* c_current;  // drive C's current directory
  const char* input;      // on drive A, whose current directory is \KIT
  const char* output;
  const char* input_dir;   // as stored and shown; nullptr: the input answer is refused
  const char* output_dir;  // nullptr: the output answer is refused
};

void PrintTo(const RelativeCase& c, std::ostream* os) {
  *os << c.label;
}

class RelativeLocations : public InstallerTest,
                          public ::testing::WithParamInterface<RelativeCase> {};

// A location without its leading backslash is taken from the drive's current directory, and
// "." and ".." are resolved, as DOS does; what is stored and shown is the absolute form, so
// every path built from it (and the configuration's) is absolute too.
TEST_P(RelativeLocations, AreMadeAbsoluteAgainstTheDrivesCurrentDirectory) {
  const RelativeCase& c = GetParam();
  const fs::path a_root = s.drive('A', DiskType::Hard);
  const fs::path c_root = s.drive('C', DiskType::Hard);
  fs::create_directories(a_root / "KIT");
  fs::create_directories(c_root / "WORK" / "SUB");
  // This tree is for TooLongOnceAbsolute. From inside it the short answer "c:dddddddd" becomes
  // four parts of 1 + 8 and a closing backslash, 37 characters, which is over the output limit of
  // 35. The limit therefore applies to the absolute form and not to what was typed.
  fs::create_directories(c_root / "AAAAAAAA" / "BBBBBBBB" / "CCCCCCCC");
  // DOS keeps a current directory for each drive, so A and C are set separately. These are
  // assertions because every expected path depends on them.
  ASSERT_TRUE(plat::dos::change_directory("A:\\KIT"));
  ASSERT_TRUE(plat::dos::change_directory(std::string("C:") + c.c_current));
  answer(c.input);
  // With the input refused there is no output answer to type, so the run stops at the repeated
  // input question and the rest of the test does not apply.
  if (c.input_dir == nullptr) {
    const std::string screen = screen_at_key_wait([] { ask_locations(); });
    EXPECT_TRUE(contains(screen, "Where can I find the Input files?")) << screen;
    const auto& pauses = s.pauses();
    EXPECT_EQ(std::count(pauses.begin(), pauses.end(), 3000u), 1);  // the refusal
    return;
  }
  answer(c.output);
  if (c.output_dir == nullptr) {
    const std::string screen = screen_at_key_wait([] { ask_locations(); });
    EXPECT_TRUE(contains(screen, "Where shall I put the Output files?")) << screen;
    // A refused output answer must leave the input location stored before it untouched.
    EXPECT_STREQ(install_state.input_dir, c.input_dir);
    return;
  }
  s.key(KEY_ENTER);  // the TNC menu
  EXPECT_EQ(s.run([] { ask_locations(); }), std::nullopt);
  EXPECT_STREQ(install_state.input_dir, c.input_dir);
  EXPECT_STREQ(install_state.output_dir, c.output_dir);
  const std::string line =
      std::string("Installing from  A:") + c.input_dir + "  to  C:" + c.output_dir;
  EXPECT_EQ(s.text_at(18, 18, static_cast<int>(line.size())), line);
}

// DotAndDotDot starts in \WORK\SUB: ".." leads to \WORK, "." stays there and "other" gives
// \WORK\OTHER\. In AboveTheRootOutput the first ".." from \WORK reaches the root and the second
// has nowhere to go, so the answer is refused and not cut back to the root. A bare "a:" means the
// root even though A is in \KIT, while "a:.\" means \KIT\.
INSTANTIATE_TEST_SUITE_P(
    Answers, RelativeLocations,
    ::testing::Values(
        RelativeCase{"DriveRelativeAtTheRoot", "\\", "a:\\", "c:qurel", "\\", "\\QUREL\\"},
        RelativeCase{"DriveRelativeInAFolder", "\\WORK", "a:\\", "c:qurel", "\\",
                     "\\WORK\\QUREL\\"},
        RelativeCase{"InputDriveRelative", "\\", "a:sub", "c:\\qurel", "\\KIT\\SUB\\", "\\QUREL\\"},
        RelativeCase{"DriveAloneIsItsRoot", "\\WORK", "a:", "c:\\qurel", "\\", "\\QUREL\\"},
        RelativeCase{"DotAndDotDot", "\\WORK\\SUB", "a:.\\", "c:..\\.\\other", "\\KIT\\",
                     "\\WORK\\OTHER\\"},
        RelativeCase{"DotDotInAnAbsolutePath", "\\", "a:\\", "c:\\work\\..\\qurel", "\\",
                     "\\QUREL\\"},
        RelativeCase{"AboveTheRootOutput", "\\WORK", "a:\\", "c:..\\..\\qurel", "\\", nullptr},
        RelativeCase{"AboveTheRootInput", "\\", "a:\\..", "c:\\qurel", nullptr, nullptr},
        RelativeCase{"TooLongOnceAbsolute", "\\AAAAAAAA\\BBBBBBBB\\CCCCCCCC", "a:\\", "c:dddddddd",
                     "\\", nullptr}),
    [](const auto& case_info) { return std::string(case_info.param.label); });

struct BlockedCase {
  const char* label;
  const char* answer;
  bool accepted;
};

void PrintTo(const BlockedCase& c, std::ostream* os) {
  *os << c.label;
}

class BlockedOutput : public InstallerTest, public ::testing::WithParamInterface<BlockedCase> {};

// An output directory whose path runs into a file is asked again (after a refusal on the
// status window) instead of failing file after file; a directory that does not exist yet is
// fine.
TEST_P(BlockedOutput, AFileInThePathIsAskedAgain) {
  const BlockedCase& c = GetParam();
  s.drive('A', DiskType::D360);
  const fs::path c_root = s.drive('C', DiskType::Hard);
  // The file takes the very name that the answers want as a directory. The temporary stream closes
  // at the end of the statement, so the file is complete on disk before the question looks at it.
  std::ofstream(c_root / "QUREL") << "not a directory";
  fs::create_directories(c_root / "tools");
  answer("a:");
  answer(c.answer);
  const std::string screen = screen_at_key_wait([] { ask_locations(); });
  EXPECT_EQ(contains(screen, "Where shall I put the Output files?"), !c.accepted) << screen;
  const auto& pauses = s.pauses();
  // A refusal pauses exactly once and an accepted answer not at all, so a second, unexpected
  // refusal would fail here even with the right question on the screen.
  EXPECT_EQ(std::count(pauses.begin(), pauses.end(), 3000u), c.accepted ? 0 : 1);
}

// Folder also ends in "qurel", but below \TOOLS, so the file of that name in the root is not on
// its path. FileAbove meets the file halfway, as the parent of "sub".
INSTANTIATE_TEST_SUITE_P(Answers, BlockedOutput,
                         ::testing::Values(BlockedCase{"FileItself", "c:\\qurel", false},
                                           BlockedCase{"FileAbove", "c:\\qurel\\sub", false},
                                           BlockedCase{"Folder", "c:\\tools\\qurel", true},
                                           BlockedCase{"NewFolders", "c:\\new\\qurel", true}),
                         [](const auto& case_info) { return std::string(case_info.param.label); });

// An output image this run cannot write is found out at the question, said in one line, and
// asked again, the image unchanged: write-protected, damaged (named, with the mend), or being
// written by another installation. What a stopped run left (a staging file that holds the last
// cluster of a full diskette) is cleared before the test write, which then finds room.
enum class OutImage { WriteProtected, Damaged, Locked, FullWithLeftover };
struct OutImageCase {
  const char* label;
  OutImage image;
  bool refused;  // else the location is taken
};

void PrintTo(const OutImageCase& c, std::ostream* os) {
  *os << c.label;
}

class OutputImage : public InstallerTest, public ::testing::WithParamInterface<OutImageCase> {};

TEST_P(OutputImage, OneThisRunCannotWriteIsAskedAgain) {
  {
    using Image = OutImage;
    const OutImageCase& c = GetParam();
    s.drive('A', DiskType::D360);
    const fs::path folder = s.folder("img");
    const fs::path image = fat_images::make_image(folder / "OUT.IMG", "360");
    // The lock is declared outside the switch so that it still exists when the question is asked;
    // inside the Locked case it would be gone by then.
    plat::dos::OutputLock other;
    switch (c.image) {
      case Image::WriteProtected:
        // The permissions are replaced, not added to, so no write bit is left for anyone.
        fs::permissions(image,
                        fs::perms::owner_read | fs::perms::group_read | fs::perms::others_read);
        break;
      case Image::Damaged: {
        put_file(folder / "a", std::vector<uint8_t>(3000, 'a'));
        ASSERT_EQ(fat_images::put(image, folder / "a", "A.DAT").status, 0);
        ASSERT_EQ(fat_images::put(image, folder / "a", "B.DAT").status, 0);
        // A.DAT has clusters 2-4, B.DAT 5-7: A's chain runs on into B's.
        auto data = file_bytes(image);
        data[512 + 6] = static_cast<uint8_t>((data[512 + 6] & 0xF0) | 0x06);
        put_file(image, data);
        break;
      }
      case Image::Locked:
        ASSERT_EQ(other.take(image), plat::dos::LockResult::Taken);
        break;
      case Image::FullWithLeftover: {
        // The filler is sized from the measured free space to leave exactly one 1024-byte cluster,
        // which the leftover then takes. The assertion that nothing is free matters: with any room
        // left, the test write could succeed without the leftover being cleared.
        const long long free_now = fat_images::mdir_free(image);
        put_file(folder / "filler", std::vector<uint8_t>(free_now - 1024, 'f'));
        put_file(folder / "left", std::vector<uint8_t>(1024, 'x'));
        ASSERT_EQ(fat_images::put(image, folder / "filler", "FILLER.DAT").status, 0);
        ASSERT_EQ(fat_images::put(image, folder / "left", "QUREL.$$$").status, 0);
        ASSERT_EQ(fat_images::mdir_free(image), 0);
        break;
      }
    }
    // The copy is taken after the case has prepared the image and before the question runs, so a
    // difference can only come from the question.
    const std::vector<uint8_t> before = file_bytes(image);
    plat::dos::configure_drive('D', plat::dos::DriveMapping{{image}, {}, {}});
    answer("a:");
    answer("d:\\");
    const std::string screen = screen_at_key_wait([] { ask_locations(); });
    const bool refused = c.refused;
    EXPECT_EQ(contains(screen, "Where shall I put the Output files?"), refused) << screen;
    if (refused) {
      EXPECT_EQ(file_bytes(image), before);
    } else {
      // mdir ends with status 1 when it does not find the name, so this proves that the leftover
      // was removed from the image.
      EXPECT_EQ(fat_images::run_tool("mdir -i " + fat_images::shell_quoted(image.string()) +
                                     " ::QUREL.$$$")
                    .status,
                1);
    }
    const auto& pauses = s.pauses();
    EXPECT_EQ(std::count(pauses.begin(), pauses.end(), 3000u), refused ? 1 : 0);
  }
}

INSTANTIATE_TEST_SUITE_P(
    Images, OutputImage,
    ::testing::Values(OutImageCase{"WriteProtected", OutImage::WriteProtected, true},
                      OutImageCase{"Damaged", OutImage::Damaged, true},
                      OutImageCase{"Locked", OutImage::Locked, true},
                      OutImageCase{"FullWithLeftover", OutImage::FullWithLeftover, false}),
    [](const auto& case_info) { return std::string(case_info.param.label); });

TEST(DriveClasses, MediaDescriptorsAndUpperCase) {
  plat::headless::Session s;
  struct Case {
    char letter;
    DiskType type;
    int kind;
  };
  // DOS gives 720 KB and 1.2 MB diskettes the same media descriptor, F9h, which is why the D1200
  // drive is expected in class 720.
  for (Case c : {Case{'A', DiskType::D360, 360}, Case{'B', DiskType::D720, 720},
                 Case{'D', DiskType::D1200, 720}, Case{'E', DiskType::D1440, 144},
                 Case{'F', DiskType::Hard, 0}}) {
    s.drive(c.letter, c.type);
    EXPECT_EQ(classify_drive(c.letter), c.kind) << c.letter;
    EXPECT_EQ(classify_drive(static_cast<char>(c.letter - 'A' + 'a')), c.kind) << c.letter;
  }
  EXPECT_EQ(classify_drive('Q'), std::nullopt);
  // Drives are numbered from 1 here, so 6 is F, the hard disk set up by the last pass of the loop;
  // F8h is the descriptor of a fixed disk.
  EXPECT_EQ(query_drive_allocation(6), 0xF8);
  // The text has to be a writable array because it is changed in place. Digits and the signs "_-~"
  // must come through unchanged.
  char text[] = "c:\\qurel\\x9_-~";
  EXPECT_STREQ(upper_case_in_place(text), "C:\\QUREL\\X9_-~");
}

struct TncCase {
  const char* label;
  std::vector<uint16_t> keys;
  const char* chosen;
};

void PrintTo(const TncCase& c, std::ostream* os) {
  *os << c.label;
}

class TncMenu : public InstallerTest, public ::testing::WithParamInterface<TncCase> {};

// Every case expects nullopt, so no key at this menu ends the program, unlike Esc in a location
// field. An empty name stands for no help file.
TEST_P(TncMenu, OnlyAnItemIndexNamesAHelpFile) {
  for (uint16_t k : GetParam().keys) s.key(k);
  EXPECT_EQ(s.run([] { choose_tnc_help(); }), std::nullopt);
  EXPECT_STREQ(install_state.chosen_tnc_help, GetParam().chosen);
}

INSTANTIATE_TEST_SUITE_P(Choices, TncMenu,
                         ::testing::Values(TncCase{"EnterTakesTheStandardTnc", {KEY_ENTER}, "TNC2"},
                                           TncCase{"None", {KEY_UP, KEY_ENTER}, ""},
                                           TncCase{"Esc", {KEY_ESC}, ""},
                                           TncCase{"Del", {KEY_DEL}, ""}),
                         [](const auto& case_info) { return std::string(case_info.param.label); });

// The 53 characters include the leading blank and any padding, so rewording an item means padding
// it again to the same length.
TEST(TncHelpChoices, ItemsAreOneWidthAndCodeSearched) {
  for (const MenuItem& item : TNC_HELP_CHOICES) {
    EXPECT_EQ(std::strlen(item.text), 53u) << item.text;
    EXPECT_EQ(item.text[0], ' ');
    EXPECT_STREQ(item.kind, "C");
  }
}

}  // namespace
