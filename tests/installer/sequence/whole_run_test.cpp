// Whole runs of the main sequence over the sample kit: the closing screens, an incomplete
// installation, the Disk 1 prompt of a 360 KB input and Esc between two distribution files.

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <optional>
#include <string>
#include <vector>

#include "installer/sequence/main_sequence.h"
#include "platform/dos/dos_drives.h"
#include "platform/pc/keyboard.h"
#include "tests/installer/sequence/sequence_fixture.h"
#include "tools/kitbuilder/sample_kit.h"

namespace {

namespace fs = std::filesystem;

class WholeRun : public DriverTest {
 protected:
  // The sample kit in one folder as drive A:, and an empty hard disk C:.
  void lay_out_kit(plat::dos::DiskType input_type) {
    const fs::path work = s.folder("work");
    std::ofstream(work / "list.com") << "viewer";
    kit::KitOptions options;
    options.out = s.folder("kit");
    options.single_folder = true;
    options.stored_only = true;
    options.list_com = work / "list.com";
    kit::build_sample_kit(options);
    kit_ = options.out;
    s.drive('A', input_type, {}, kit_);
    c_ = s.drive('C');
    plat::dos::set_current_drive(2);
  }

  // Each answer is typed once the program waits for a key, so that the start-up's emptying of
  // the keyboard and the checks between two files do not take them.
  void answer(const std::vector<uint16_t>& keys) {
    for (uint16_t k : keys) s.key_at_wait(k);
  }

  std::optional<int> run() {
    return s.run([&] { result_ = run_installer({"A:\\INSTALL.EXE"}); });
  }

  bool row_shows(int row, const std::string& text) const {
    return s.row_text(row).find(text) != std::string::npos;
  }

  fs::path kit_, c_;
  int result_ = -100;
};

// Through the introduction, both locations as offered, the first TNC help file.
const std::vector<uint16_t> TO_THE_FILES = {key_word_for_char('n'),
                                            key_word_for_char('2'),
                                            key_word_for_char('1'),
                                            key_word_for_char('x'),
                                            KEY_ENTER,
                                            KEY_ENTER,
                                            KEY_ENTER};

TEST_F(WholeRun, EndsWithTheSuccessReportAndTheHints) {
  lay_out_kit(plat::dos::DiskType::D1440);
  std::vector<uint16_t> keys = TO_THE_FILES;
  keys.push_back(KEY_ESC);    // the settings form, as it is
  keys.push_back(KEY_ENTER);  // the note about the manual's parts
  answer(keys);

  EXPECT_EQ(run(), std::nullopt);
  EXPECT_EQ(result_, 0);
  EXPECT_EQ(s.keys_left(), 0u);
  EXPECT_EQ(plat::keyboard_pending(), 0u);
  EXPECT_TRUE(fs::exists(c_ / "QUREL" / "QUREL.CFG"));

  // The progress window stays with the hint, the status window with the three lines.
  EXPECT_EQ(window_table[WIN_PROGRESS].shown, 1);
  EXPECT_TRUE(row_shows(1, "When you run Qurel for the first time, press <Alt-Z> to see the"));
  EXPECT_TRUE(row_shows(2, "various Configuration options and set up the system to suit"));
  EXPECT_TRUE(row_shows(20, "Your next step should be to have a look at the Manual"));
  EXPECT_TRUE(row_shows(21, "To run the program, type QUREL at the DOS prompt"));
  EXPECT_TRUE(row_shows(22, "(Qurel's <F1> key will display a summary of it's command keys)"));
  // The success line was shown for three seconds before the hints.
  bool success_paused = false;
  for (uint32_t p : s.pauses()) success_paused |= p == 3000;
  EXPECT_TRUE(success_paused);
  EXPECT_EQ(s.row_text(24), std::string(80, ' '));
  EXPECT_EQ(s.attr(24, 0), 0x0F);
  EXPECT_EQ(plat::cursor_row(), 24);
  EXPECT_EQ(plat::cursor_col(), 0);
  // The output directory is current afterwards.
  EXPECT_EQ(plat::dos::current_drive(), 2);
  EXPECT_EQ(plat::dos::current_directory(2), "\\QUREL");
}

TEST_F(WholeRun, ADiskOneInputAsksForItsFirstDiskBackAndLeavesTheKey) {
  lay_out_kit(plat::dos::DiskType::D360);
  std::vector<uint16_t> keys = TO_THE_FILES;
  keys.push_back(KEY_ESC);
  keys.push_back(KEY_ENTER);
  answer(keys);
  // The key that answers "Press any key when ready..." is typed once the program waits.
  answer({key_word_for_char('a')});

  EXPECT_EQ(run(), std::nullopt);
  EXPECT_EQ(result_, 0);
  EXPECT_EQ(s.keys_left(), 0u);
  // The key stays in the keyboard buffer for whatever reads the keyboard next.
  EXPECT_EQ(plat::keyboard_pending(), 1u);
  EXPECT_TRUE(row_shows(22, "(Qurel's <F1> key will display a summary of it's command keys)"));
}

// The closing pauses: the success line for three seconds, then three seconds before each of
// the last two hints; a 360 KB input adds two seconds after its Disk 1 prompt.
struct ClosingPaceCase {
  const char* name;
  plat::dos::DiskType input;
  std::vector<uint32_t> last_pauses;
};

void PrintTo(const ClosingPaceCase& c, std::ostream* os) {
  *os << c.name;
}

class ClosingPace : public WholeRun, public ::testing::WithParamInterface<ClosingPaceCase> {};

TEST_P(ClosingPace, PausesFallBetweenTheClosingMessages) {
  lay_out_kit(GetParam().input);
  std::vector<uint16_t> keys = TO_THE_FILES;
  keys.push_back(KEY_ESC);
  keys.push_back(KEY_ENTER);
  answer(keys);
  if (GetParam().input == plat::dos::DiskType::D360) answer({key_word_for_char('a')});

  EXPECT_EQ(run(), std::nullopt);
  // The tones of the error sound are pauses too; only the installer's own waits count here.
  std::vector<uint32_t> pauses;
  for (uint32_t p : s.pauses()) {
    if (p >= 1000) pauses.push_back(p);
  }
  const std::vector<uint32_t>& expected = GetParam().last_pauses;
  ASSERT_GE(pauses.size(), expected.size());
  EXPECT_EQ(std::vector<uint32_t>(pauses.end() - static_cast<long>(expected.size()), pauses.end()),
            expected);
}

INSTANTIATE_TEST_SUITE_P(
    Inputs, ClosingPace,
    ::testing::Values(
        ClosingPaceCase{"Diskette1440", plat::dos::DiskType::D1440, {3000, 3000, 3000}},
        ClosingPaceCase{"Diskette360", plat::dos::DiskType::D360, {3000, 2000, 3000, 3000}}),
    [](const auto& case_info) { return case_info.param.name; });

TEST_F(WholeRun, TheDiskOnePromptWaitsWithTheCursorShown) {
  lay_out_kit(plat::dos::DiskType::D360);
  std::vector<uint16_t> keys = TO_THE_FILES;
  keys.push_back(KEY_ESC);
  keys.push_back(KEY_ENTER);
  answer(keys);

  EXPECT_THROW(run(), plat::headless::KeysExhausted);
  EXPECT_EQ(window_table[WIN_STATUS].shown, 1);
  EXPECT_TRUE(row_shows(20, "Please ensure Input Disk 1 is in drive A:"));
  EXPECT_TRUE(row_shows(21, "Press any key when ready..."));
  EXPECT_EQ(s.row_text(23).find("Press any key when ready to continue"), std::string::npos);
  EXPECT_EQ(plat::cursor_col(), 55);
  EXPECT_EQ(plat::cursor_row(), 21);
  EXPECT_EQ(plat::cursor_shape(), plat::CursorShape::Underline);
  // The prompt is an error on the first line: it sounds.
  ASSERT_FALSE(s.sounds().empty());
  bool error_sound = false;
  for (const auto& e : s.sounds()) error_sound |= e.hz == 800;
  EXPECT_TRUE(error_sound);
  EXPECT_EQ(s.pauses().back(), 2000u);
}

TEST_F(WholeRun, AnOutputAtTheRootOfADriveMakesTheRootCurrent) {
  lay_out_kit(plat::dos::DiskType::D1440);
  answer({key_word_for_char('n'), key_word_for_char('2'), key_word_for_char('1'),
          key_word_for_char('x'), KEY_ENTER});
  // The offered answer, C:\QUREL\, cut back to the root of C:.
  answer({KEY_BACKSPACE, KEY_BACKSPACE, KEY_BACKSPACE, KEY_BACKSPACE, KEY_BACKSPACE, KEY_BACKSPACE,
          KEY_ENTER});
  answer({KEY_ENTER, KEY_ESC, KEY_ENTER});
  plat::dos::change_directory("C:\\");

  EXPECT_EQ(run(), std::nullopt);
  EXPECT_EQ(result_, 0);
  EXPECT_EQ(s.keys_left(), 0u);
  EXPECT_STREQ(install_state.output_dir, "\\");
  EXPECT_EQ(plat::dos::current_directory(2), "\\");
  EXPECT_TRUE(fs::exists(c_ / "QUREL.CFG"));
  // QUREL.EXE and QUREL.CFG were found in the root: the hints are shown.
  EXPECT_TRUE(row_shows(1, "When you run Qurel for the first time, press <Alt-Z> to see the"));
}

TEST_F(WholeRun, AMissingFileLeavesOnlyTheIncompleteLines) {
  lay_out_kit(plat::dos::DiskType::D1440);
  fs::remove(kit_ / "REMOTE.INF");
  std::vector<uint16_t> keys = TO_THE_FILES;
  keys.push_back(KEY_ENTER);  // the pause after "I can't find"
  keys.push_back(KEY_ESC);
  keys.push_back(KEY_ENTER);
  answer(keys);

  EXPECT_EQ(run(), std::nullopt);
  EXPECT_EQ(result_, 0);
  EXPECT_EQ(install_state.install_errors, 1);
  EXPECT_TRUE(row_shows(20, " The installation may be incomplete because of the errors "));
  EXPECT_TRUE(row_shows(21, " You should check it out and run the Installation again."));
  EXPECT_FALSE(s.screen_text().find("Your next step") != std::string::npos);
  EXPECT_FALSE(s.screen_text().find("<Alt-Z>") != std::string::npos);
  EXPECT_EQ(window_table[WIN_PROGRESS].shown, 0);
  bool error_sound = false;
  for (const auto& e : s.sounds()) error_sound |= e.hz == 800;
  EXPECT_TRUE(error_sound);
}

TEST_F(WholeRun, EscBetweenTwoFilesEndsWithSeven) {
  lay_out_kit(plat::dos::DiskType::D1440);
  answer(TO_THE_FILES);
  // Typed as soon as the program looks at the keyboard: between the first two files.
  s.key(KEY_ESC);
  EXPECT_EQ(run(), 7);
  EXPECT_FALSE(fs::exists(c_ / "QUREL" / "QUREL.CFG"));
}

TEST_F(WholeRun, AnyOtherKeyBetweenFilesIsDropped) {
  lay_out_kit(plat::dos::DiskType::D1440);
  answer(TO_THE_FILES);
  s.key(key_word_for_char('a'));
  answer({KEY_ESC, KEY_ENTER});
  EXPECT_EQ(run(), std::nullopt);
  EXPECT_EQ(result_, 0);
  EXPECT_TRUE(fs::exists(c_ / "QUREL" / "QUREL.CFG"));
}

}  // namespace
