// The main sequence from its first screen to the ways out before the locations, and the start-up
// steps it runs first.
#include "installer/sequence/main_sequence.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <optional>
#include <string>
#include <vector>

#include "platform/dos/dos_drives.h"
#include "platform/pc/keyboard.h"
#include "tests/installer/sequence/sequence_fixture.h"

namespace {

namespace fs = std::filesystem;

class Sequence : public DriverTest {
 protected:
  // The program's files are in \KIT while the current directory is \OTHER, so a test can tell
  // whether the program moved to its own directory. The two documents are left out here because
  // one test needs both of them missing. Drives count from 0 in set_current_drive, so 2 is C.
  Sequence() {
    c_ = s.drive('C');
    fs::create_directories(c_ / "KIT");
    fs::create_directories(c_ / "OTHER");
    plat::dos::set_current_drive(2);
    plat::dos::change_directory("\\OTHER");
    put("LIST.COM");
  }

  void put(const char* name) { std::ofstream(c_ / "KIT" / name) << "text\r\n"; }

  // Each answer is typed once the program waits for a key: the start-up empties the keyboard.
  void type_while_reading(const std::vector<uint16_t>& answers) {
    for (uint16_t k : answers) s.key_at_wait(k);
  }

  // There are two separate outcomes. The returned optional holds the exit code if the program
  // ended itself, and result holds what run_installer returned if it came back; after an exit,
  // result keeps the caller's starting value.
  std::optional<int> run(int& result) {
    return s.run([&] { result = run_installer({"C:\\KIT\\INSTALL.EXE"}); });
  }

  fs::path c_;
};

TEST_F(Sequence, StartsWithTheAnnouncementAndAPause) {
  put("READ.ME");
  put("INSTALL.DOC");
  type_while_reading({key_word_for_char('n'), KEY_ESC});
  int result = 0;
  EXPECT_EQ(run(result), 0);
  ASSERT_FALSE(s.pauses().empty());
  EXPECT_EQ(s.pauses().front(), 2000u);
  // The documents are looked for in the program's own directory.
  ASSERT_FALSE(s.children().empty());
  // The first child process must have been started from C:\KIT although the run began in \OTHER,
  // which shows that the directory change comes before the documents are handled.
  EXPECT_EQ(s.children().front().dos_directory, "C:\\KIT");
  EXPECT_EQ(use_enhanced_keyboard, 0);
}

struct EndCase {
  const char* name;
  std::vector<uint16_t> keys;
  int exit_code;
};

void PrintTo(const EndCase& c, std::ostream* os) {
  *os << c.name;
}

class SequenceEnd : public Sequence, public ::testing::WithParamInterface<EndCase> {};

TEST_P(SequenceEnd, EveryEarlyWayOutHasItsCode) {
  put("READ.ME");
  put("INSTALL.DOC");
  type_while_reading(GetParam().keys);
  int result = 0;
  EXPECT_EQ(run(result), GetParam().exit_code);
  // No key may be left over: the exit has to come at the last key of the case, not at an earlier
  // one that happens to give the same code.
  EXPECT_EQ(s.keys_left(), 0u);
}

// The first "n" declines printing and the next key answers the display question. Leaving there or
// at the main menu gives 0, leaving at the introduction gives 7. The last case picks the menu item
// by its letter and Enter, where the one before it uses "1", and both must arrive at the
// introduction.
INSTANTIATE_TEST_SUITE_P(
    Keys, SequenceEnd,
    ::testing::Values(
        EndCase{"EscAtDisplayQuestion", {key_word_for_char('n'), KEY_ESC}, 0},
        EndCase{"MainMenuLeft", {key_word_for_char('n'), key_word_for_char('2'), KEY_ESC}, 0},
        EndCase{"EscAtIntroduction",
                {key_word_for_char('n'), key_word_for_char('1'), key_word_for_char('1'), KEY_ESC},
                7},
        EndCase{"HotkeyLetterThenEscAtIntroduction",
                {key_word_for_char('n'), key_word_for_char('2'), key_word_for_char('F'), KEY_ENTER,
                 KEY_ESC},
                7}),
    [](const auto& case_info) { return case_info.param.name; });

TEST_F(Sequence, BothDocumentsMissingEndsBeforeAnyWindow) {
  int result = 0;
  // This way out returns 255 through run_installer and does not end the program, so the optional
  // is empty and the code is in result.
  EXPECT_EQ(run(result), std::nullopt);
  EXPECT_EQ(result, 255);
  EXPECT_TRUE(screen_shows("I give up!   There's definitely something wrong here."));
  // A right edge of 0 shows that the window table had not been filled in yet when the run gave up.
  EXPECT_EQ(window_table[WIN_STATUS].right, 0);
  // The missing-document lines follow the first screen without clearing it.
  EXPECT_EQ(at(10, 24, 21), "Installing Qurel 6...");
  EXPECT_EQ(at(9, 0, 80), std::string(80, ' '));
}

TEST_F(Sequence, TheIntroductionFollowsTheMenuOverTheBanner) {
  put("READ.ME");
  put("INSTALL.DOC");
  type_while_reading({key_word_for_char('n'), key_word_for_char('2'), key_word_for_char('1')});
  int result = 0;
  // The keys run out on purpose at the introduction's key wait. The exception stops the run there,
  // so the checks below see the windows as they stood at that moment.
  EXPECT_THROW(run(result), plat::headless::KeysExhausted);
  EXPECT_EQ(window_table[WIN_INTRO].shown, 1);
  EXPECT_EQ(window_table[WIN_MAIN_MENU].shown, 0);
  EXPECT_EQ(install_state.colour_display, 1);
  EXPECT_TRUE(screen_shows("Press any OTHER key to Continue with the installation"));
}

struct DirectoryCase {
  const char* path;
  const char* start_dir;   // current directory of C: before
  const char* expect_dir;  // afterwards
};

void PrintTo(const DirectoryCase& c, std::ostream* os) {
  *os << c.path;
}

class ProgramDirectory : public DriverTest, public ::testing::WithParamInterface<DirectoryCase> {};

TEST_P(ProgramDirectory, DriveAndDirectoryOfTheProgramBecomeCurrent) {
  const fs::path c = s.drive('C');
  s.drive('A', plat::dos::DiskType::D360);
  fs::create_directories(c / "KIT" / "SUB");
  fs::create_directories(c / "OTHER");
  // change_directory without a drive letter acts on the current drive, so C is made current first
  // to set its directory. A is made current afterwards so that the return to drive 2 must be the
  // work of the call under test.
  plat::dos::set_current_drive(2);
  plat::dos::change_directory(GetParam().start_dir);
  plat::dos::set_current_drive(0);

  EXPECT_EQ(enter_program_directory(GetParam().path), 0);
  EXPECT_EQ(plat::dos::current_drive(), 2);
  EXPECT_EQ(plat::dos::current_directory(2), GetParam().expect_dir);
}

// A last part that is not a directory is dropped as the program's name, while one that is a
// directory is entered. "C:\INSTALL.EXE" leaves C in \OTHER, but "C:\" by itself does move it to
// the root.
INSTANTIATE_TEST_SUITE_P(
    Paths, ProgramDirectory,
    ::testing::Values(DirectoryCase{"C:\\KIT\\INSTALL.EXE", "\\OTHER", "\\KIT"},
                      DirectoryCase{"C:\\KIT\\SUB\\INSTALL.EXE", "\\", "\\KIT\\SUB"},
                      DirectoryCase{"c:\\kit\\install.exe", "\\OTHER", "\\KIT"},
                      // From the root the drive's own directory stays as it was.
                      DirectoryCase{"C:\\INSTALL.EXE", "\\OTHER", "\\OTHER"},
                      // A path that names a directory itself.
                      DirectoryCase{"C:\\KIT\\SUB", "\\OTHER", "\\KIT\\SUB"},
                      DirectoryCase{"C:\\", "\\OTHER", "\\"}));

struct ProbeCase {
  const char* name;
  bool extended_services;
  std::vector<uint16_t> keys;  // typed while the probe looks at the keyboard
  const char* enhkb;
};

void PrintTo(const ProbeCase& c, std::ostream* os) {
  *os << c.name;
}

class KeyboardProbe : public DriverTest, public ::testing::WithParamInterface<ProbeCase> {};

TEST_P(KeyboardProbe, DecidesEnhancedKeyboardAndLeavesTheStandardServices) {
  const ProbeCase& c = GetParam();
  s.extended_keyboard(c.extended_services);
  for (uint16_t k : c.keys) s.key(k);
  probe_extended_keyboard();
  EXPECT_STREQ(config_value(ConfigKey::ENHKB), c.enhkb);
  // The probe records its finding in the configuration only; even when ENHKB is "Y", the running
  // program must go on with the standard keyboard services.
  EXPECT_EQ(use_enhanced_keyboard, 0);
  EXPECT_EQ(s.keys_left(), 0u);
}

INSTANTIATE_TEST_SUITE_P(
    Keyboards, KeyboardProbe,
    ::testing::Values(
        ProbeCase{"Enhanced", true, {}, "Y"},
        // The console empties the keyboard buffer before the last check.
        ProbeCase{"EnhancedWithKeysTyped", true, {key_word_for_char('a'), KEY_F1, KEY_ENTER}, "Y"},
        // F11 is passed over by the console; F12 then waits where only the
        // enhanced services see it.
        ProbeCase{"EnhancedKeyLeftOver", true, {KEY_F11, KEY_F12}, "N"},
        ProbeCase{"NoExtendedServices", false, {}, "N"}),
    [](const auto& case_info) { return case_info.param.name; });

TEST_F(Sequence, KeysTypedBeforeTheStartUpAreDropped) {
  put("READ.ME");
  put("INSTALL.DOC");
  // These keys are queued before the run, not typed at a wait as in the other tests. Had the "y"
  // survived the start-up, it would have answered the print question, which must still be open
  // when the keys run out.
  s.keys({key_word_for_char('y'), key_word_for_char('1')});
  int result = 0;
  EXPECT_THROW(run(result), plat::headless::KeysExhausted);
  EXPECT_TRUE(screen_shows("Would you like to print the INSTALL.DOC file? (Y/N)"));
}

}  // namespace
