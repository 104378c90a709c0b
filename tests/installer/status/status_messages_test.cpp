// Status messages with their delays, classes and the key pause; the status area; the cursor
// and the way out.
#include "installer/status/status_messages.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <optional>
#include <vector>

#include "installer/state/exit_paths.h"
#include "platform/pc/console.h"
#include "tests/installer/installer_fixture.h"

namespace {

// Drives show_message through its delays, classes and lines on the headless session, then checks
// clearing of the status area, cursor restoring and leaving the program. Keys are scripted before
// the call, which runs inside s.run; that returns an exit code if the program ended, or nullopt if
// the body returned. The tests then read back the screen text, the window table and the logs of
// pauses and sounds. Windows must be defined first, and logs are cleared just before the step
// whose entries matter.
struct DelayCase {
  const char* name;
  int delay;
  std::vector<uint16_t> keys;
  std::optional<int> exit_code;
  int result;         // when the call returns
  bool window_shown;  // afterwards
  uint32_t pause;     // the fixed pause taken, 0 for none
};

void PrintTo(const DelayCase& c, std::ostream* os) {
  *os << c.name;
}

class ShowMessageDelay : public InstallerScreenTest,
                         public ::testing::WithParamInterface<DelayCase> {};

TEST_P(ShowMessageDelay, DecidesWhetherTheWindowStaysOrWaits) {
  const DelayCase& c = GetParam();
  define_windows_for(1);
  for (uint16_t k : c.keys) s.key(k);
  s.clear_logs();
  // No case expects -100, so a matching result must have come from show_message itself.
  int result = -100;
  EXPECT_EQ(s.run([&] { result = show_message(0, "Hello there", c.delay, 'D'); }), c.exit_code);
  // With an exit code the call never returns, as for Esc, which ends the run with 2; result then
  // still holds -100 and the table's value means nothing.
  if (!c.exit_code) {
    EXPECT_EQ(result, c.result);
  }
  // Proves that the key pause took its key; the cases without a key pause script none.
  EXPECT_EQ(s.keys_left(), 0u);
  EXPECT_EQ(window_table[WIN_STATUS].shown, c.window_shown ? 1 : 0);
  if (c.window_shown) {
    EXPECT_NE(s.screen_text().find("Hello there"), std::string::npos);
  } else {
    // The screen under the window is back.
    EXPECT_EQ(s.row_text(20), std::string(80, ' '));
    EXPECT_EQ(s.row_text(23), std::string(80, ' '));
  }
  const auto& pauses = s.pauses();
  if (c.pause) {
    EXPECT_NE(std::find(pauses.begin(), pauses.end(), c.pause), pauses.end());
  } else {
    // Entries shorter than a second are tolerated, so this rules out a fixed wait such as 3000,
    // not every logged pause.
    EXPECT_EQ(std::count_if(pauses.begin(), pauses.end(), [](uint32_t p) { return p >= 1000; }), 0);
  }
}

// A delay of 0 leaves the window open, 3000 pauses and hides it, and 9999 waits for a key and
// hides it. Enter comes back as 13, the low byte of its key word 0x1C0D, while a letter gives 0.
INSTANTIATE_TEST_SUITE_P(
    Delays, ShowMessageDelay,
    ::testing::Values(
        DelayCase{"Keep", 0, {}, std::nullopt, 0, true, 0},
        DelayCase{"Pause3000", 3000, {}, std::nullopt, 0, false, 3000},
        DelayCase{"KeyPauseEnter", 9999, {KEY_ENTER}, std::nullopt, 13, false, 0},
        DelayCase{"KeyPauseLetter", 9999, {key_word_for_char('a')}, std::nullopt, 0, false, 0},
        DelayCase{"KeyPauseEsc", 9999, {KEY_ESC}, 2, 0, false, 0}),
    [](const auto& case_info) { return case_info.param.name; });

using ShowMessage = InstallerScreenTest;

TEST_F(ShowMessage, KeyPauseDrawsItsPromptOnTheBottomFrame) {
  define_windows_for(1);
  // No key is scripted, so the wait throws out of s.run and the screen stays as it was while the
  // prompt was up.
  EXPECT_THROW(s.run([] { show_message(0, "Question", DELAY_KEY_PAUSE, 'D'); }),
               plat::headless::KeysExhausted);
  // The prompt covers 54 columns, 12 to 65 (12 + 54 - 1), so columns 11 and 66 must still hold the
  // frame's line character.
  EXPECT_EQ(at(23, 12, 54), PAUSE_PROMPT);
  EXPECT_EQ(s.attr(23, 12), 0x2E);
  EXPECT_EQ(s.attr(23, 65), 0x2E);
  EXPECT_EQ(s.ch(23, 11), 0xC4);
  EXPECT_EQ(s.ch(23, 66), 0xC4);
}

TEST_F(ShowMessage, KeyPauseKeepsTheWindowOpenUntilTheKeyAndThenHidesIt) {
  define_windows_for(0);
  s.key(KEY_ESC);
  // Esc at this wait ends the program with code 2, yet the window is hidden first and the cursor
  // is left at the start of the bottom row.
  EXPECT_EQ(s.run([] { show_error_and_wait("Something failed"); }), 2);
  EXPECT_EQ(window_table[WIN_STATUS].shown, 0);
  EXPECT_EQ(plat::cursor_row(), 24);
  EXPECT_EQ(plat::cursor_col(), 0);
}

struct SoundCase {
  int line;
  char cls;
  bool sounds;
};

void PrintTo(const SoundCase& c, std::ostream* os) {
  *os << "line " << c.line << ", class '" << c.cls << "'";
}

class MessageSound : public InstallerScreenTest, public ::testing::WithParamInterface<SoundCase> {};

TEST_P(MessageSound, OnlyAnErrorOnTheFirstLineSounds) {
  const SoundCase& c = GetParam();
  define_windows_for(1);
  s.run([&] {
    show_message(0, "first", DELAY_KEEP, 'D');
    s.clear_logs();
    show_message(c.line, "message", DELAY_KEEP, c.cls);
  });
  std::vector<int> tones;
  for (const auto& e : s.sounds()) {
    // Entries with a frequency of 0 are no tones and would spoil the comparison with 800, 650.
    if (e.hz) tones.push_back(e.hz);
  }
  if (c.sounds) {
    EXPECT_EQ(tones, (std::vector<int>{800, 650}));
  } else {
    EXPECT_TRUE(tones.empty());
  }
}

INSTANTIATE_TEST_SUITE_P(Classes, MessageSound,
                         ::testing::Values(SoundCase{0, 'E', true}, SoundCase{1, 'E', false},
                                           SoundCase{2, 'E', false}, SoundCase{0, 'W', false},
                                           SoundCase{0, 'I', false}, SoundCase{0, 'D', false},
                                           SoundCase{0, 'F', false}));

TEST_F(ShowMessage, AnUnknownClassShowsNothing) {
  define_windows_for(1);
  int result = 0;
  // No key is scripted, so if the unknown class still reached the key pause, KeysExhausted would
  // escape and fail the test.
  s.run([&] { result = show_message(0, "text", DELAY_KEY_PAUSE, 'X'); });
  EXPECT_EQ(result, -1);
  EXPECT_EQ(window_table[WIN_STATUS].shown, 0);
  EXPECT_EQ(s.row_text(19), std::string(80, ' '));
}

TEST_F(ShowMessage, LinesAfterTheFirstAreAddedAndTheFirstLineStartsAfresh) {
  define_windows_for(1);
  s.run([] {
    show_message(0, "one", DELAY_KEEP, 'D');
    show_message(1, "two", DELAY_KEEP, 'D');
    show_message(2, "three", DELAY_KEEP, 'D');
  });
  EXPECT_NE(s.row_text(20).find("one"), std::string::npos);
  EXPECT_NE(s.row_text(21).find("two"), std::string::npos);
  EXPECT_NE(s.row_text(22).find("three"), std::string::npos);
  // Centred in the 78-column interior.
  EXPECT_EQ(at(22, 1 + (79 - 5) / 2, 5), "three");

  s.run([] { show_message(0, "again", DELAY_KEEP, 'D'); });
  EXPECT_NE(s.row_text(20).find("again"), std::string::npos);
  EXPECT_EQ(s.row_text(20).find("one"), std::string::npos);
  EXPECT_EQ(s.row_text(21).find("two"), std::string::npos);
}

TEST_F(ShowMessage, ALaterLineWithAPauseAfterAnEmptyFirstLineHidesTheWindowAgain) {
  define_windows_for(1);
  // console_goto takes column then row, while at() takes row then column; both mean row 20, column
  // 0 here.
  plat::console_goto(0, 20);
  plat::console_write("underneath");
  s.run([] {
    show_message(0, "", DELAY_KEEP, 'D');
    show_message(1, "only line one", 3000, 'D');
  });
  EXPECT_EQ(window_table[WIN_STATUS].shown, 0);
  EXPECT_EQ(at(20, 0, 10), "underneath");
  EXPECT_EQ(s.pauses().back(), 3000u);
}

TEST_F(ShowMessage, ALaterLineWhileTheWindowIsHiddenShowsNothingButStillWaits) {
  define_windows_for(1);
  s.key(key_word_for_char('a'));
  int result = -100;
  s.run([&] {
    show_message(1, "not shown", 3000, 'D');
    // The delay is honoured although nothing is drawn: the key pause takes the 'a' and returns 0,
    // just as with a visible window.
    result = show_message(2, "nor this", DELAY_KEY_PAUSE, 'D');
  });
  EXPECT_EQ(result, 0);
  EXPECT_EQ(s.keys_left(), 0u);
  EXPECT_EQ(window_table[WIN_STATUS].shown, 0);
  EXPECT_FALSE(screen_shows("not shown"));
  EXPECT_FALSE(screen_shows("nor this"));
  EXPECT_EQ(s.pauses().front(), 3000u);
}

TEST_F(ShowMessage, PaceScalesThePause) {
  define_windows_for(1);
  // At 0 percent a delay of 3000 becomes 3000 * 0 / 100 = 0, and the log holds the scaled value.
  plat::set_pace_percent(0);
  s.clear_logs();
  s.run([] { show_message(0, "quick", 3000, 'I'); });
  for (uint32_t p : s.pauses()) EXPECT_EQ(p, 0u);
}

using StatusArea = InstallerScreenTest;

TEST_F(StatusArea, ClearingBlanksRowsNineteenToTwentyTwoInTheConsoleAttribute) {
  define_windows_for(1);
  plat::console_set_attr(0x1E);
  // Rows 18 and 23 lie just outside the cleared range and must keep their text; row 23 is also
  // under the window's bottom frame, so it shows that hiding restores the screen.
  for (int row = 18; row <= 23; ++row) {
    plat::console_goto(0, row);
    plat::console_write("written by an outside program");
  }
  // Changed after the text is written, so 0x0F in the blanked rows can only come from the current
  // console attribute, not from the 0x1E text.
  plat::console_set_attr(0x0F);
  // An arbitrary spot outside the status area, to show that clearing puts the cursor back where it
  // was.
  plat::console_goto(7, 5);
  s.run([] {
    show_message(0, "message", DELAY_KEEP, 'D');
    clear_status_area();
  });
  EXPECT_EQ(window_table[WIN_STATUS].shown, 0);
  for (int row = 19; row <= 22; ++row) {
    EXPECT_EQ(s.row_text(row), std::string(80, ' ')) << row;
    EXPECT_EQ(s.attr(row, 0), 0x0F) << row;
    EXPECT_EQ(s.attr(row, 79), 0x0F) << row;
  }
  EXPECT_EQ(at(18, 0, 7), "written");
  EXPECT_EQ(at(23, 0, 7), "written");
  EXPECT_EQ(plat::cursor_row(), 5);
  EXPECT_EQ(plat::cursor_col(), 7);
}

TEST_F(StatusArea, PlaceCursorTakesColumnThenRow) {
  place_cursor(55, 21);
  EXPECT_EQ(plat::cursor_col(), 55);
  EXPECT_EQ(plat::cursor_row(), 21);
}

class Cursor : public InstallerScreenTest, public ::testing::WithParamInterface<int> {};

TEST_P(Cursor, ShapeFollowsTheEditorsInsertMode) {
  insert_mode = static_cast<int16_t>(GetParam());
  // Starts from a shape that neither case expects, so restore_cursor must have set the result.
  plat::set_cursor_shape(plat::CursorShape::Hidden);
  restore_cursor();
  EXPECT_EQ(plat::cursor_shape(),
            GetParam() == 1 ? plat::CursorShape::Block : plat::CursorShape::Underline);
}

INSTANTIATE_TEST_SUITE_P(InsertMode, Cursor, ::testing::Values(0, 1));

using LeaveProgram = InstallerScreenTest;

TEST_F(LeaveProgram, HidesOnlyTheProgressWindowAndEndsWithTheCode) {
  define_windows_for(1);
  insert_mode = 1;
  std::optional<int> code = s.run([] {
    // Both windows are open when the program ends, so the main menu staying shown proves that
    // leave_program closes the progress window alone.
    show_window(WIN_MAIN_MENU);
    show_window(WIN_PROGRESS);
    leave_program(3);
  });
  EXPECT_EQ(code, 3);
  EXPECT_EQ(window_table[WIN_PROGRESS].shown, 0);
  EXPECT_EQ(window_table[WIN_MAIN_MENU].shown, 1);
  EXPECT_EQ(plat::cursor_row(), 24);
  EXPECT_EQ(plat::cursor_col(), 0);
  EXPECT_EQ(plat::cursor_shape(), plat::CursorShape::Block);
}

TEST_F(LeaveProgram, ClosingTheProgressWindowRestoresTheCursor) {
  define_windows_for(1);
  s.run([] {
    show_window(WIN_PROGRESS);
    // Hidden after the window is opened, so the visible cursor at the end is the work of
    // close_progress_window.
    plat::set_cursor_shape(plat::CursorShape::Hidden);
    close_progress_window();
  });
  EXPECT_EQ(window_table[WIN_PROGRESS].shown, 0);
  EXPECT_EQ(plat::cursor_shape(), plat::CursorShape::Underline);
}

}  // namespace
