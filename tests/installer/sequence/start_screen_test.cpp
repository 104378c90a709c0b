// The display question, the window definitions of both settings, the banner, the main menu and
// the introduction.
#include <gtest/gtest.h>

#include <cstring>
#include <optional>
#include <string>
#include <vector>

#include "installer/sequence/title_banner.h"
#include "installer/status/status_messages.h"
#include "tests/installer/sequence/sequence_fixture.h"

namespace {

// Tests the first screens one by one: the display question, the banner, the main menu and the
// introduction. A test queues keys, calls one screen function through s.run and then reads the
// emulated screen, the cursor, window_table and install_state. From s.run, nullopt means that the
// function came back and a number is the code with which the program exited. start_screen leaves
// the windows defined for what follows, so tests that call the menu or the introduction directly
// first call define_windows_for, with 1 for colour and 0 for monochrome.
const std::vector<std::string> OWN_PATH = {"A:\\INSTALL.EXE"};
constexpr char QUESTION[] = "Which display setting do you prefer ? (1 or 2)? ";

using DisplayQuestion = DriverTest;

TEST_F(DisplayQuestion, ShowsBothSettingsAndTheQuestion) {
  s.keys({key_word_for_char('x')});
  // The x is refused and the question waits again with no key left; the exception ends the run
  // while the screen is still up.
  EXPECT_THROW(s.run([] { start_screen(OWN_PATH); }), plat::headless::KeysExhausted);

  EXPECT_EQ(at(1, 36, 9), " INSTALL ");
  EXPECT_EQ(at(3, 15, 48), " Qurel version 6 Installation and Configuration ");
  EXPECT_EQ(at(10, 6, 3), " 1.");
  EXPECT_EQ(at(10, 10, 63), " This setting might be a better choice for Monochrome displays ");
  EXPECT_EQ(s.attr(10, 10), 0x70);
  EXPECT_EQ(s.attr(10, 6), 0x0F);
  EXPECT_EQ(at(11, 10, 63), " This setting should be chosen if your screen shows colours    ");
  // The sample text starts at column 10 and is 63 wide, so column 72 is its last cell: the colour
  // must reach the end of the bar, trailing blanks included.
  EXPECT_EQ(s.attr(11, 72), 0x2F);
  EXPECT_EQ(at(16, 16, std::strlen(QUESTION)), QUESTION);
  // A refused key only redraws the question in its place.
  EXPECT_EQ(s.row_text(17), std::string(80, ' '));
}

struct SettingCase {
  std::vector<uint16_t> keys;
  int colour_display;
};

// The key words typed, in hexadecimal.
void print_keys(const std::vector<uint16_t>& keys, std::ostream* os) {
  *os << "keys";
  for (uint16_t k : keys) *os << ' ' << std::hex << std::showbase << k << std::dec;
}

void PrintTo(const SettingCase& c, std::ostream* os) {
  print_keys(c.keys, os);
}

class DisplaySetting : public DriverTest, public ::testing::WithParamInterface<SettingCase> {};

TEST_P(DisplaySetting, OnlyOneOrTwoAnswerTheQuestion) {
  for (uint16_t k : GetParam().keys) s.key(k);
  // The inner check covers the value start_screen returns, the outer one that it did return
  // instead of ending the program.
  EXPECT_EQ(s.run([] { EXPECT_EQ(start_screen(OWN_PATH), 0); }), std::nullopt);
  EXPECT_EQ(install_state.colour_display, GetParam().colour_display);
  EXPECT_EQ(s.keys_left(), 0u);
  EXPECT_STREQ(install_state.input_drive, "A:");
  EXPECT_STREQ(install_state.input_dir, "\\");
}

// In the third case the five keys before the final 2 are refused, Enter among them, so the
// question has no default answer. Alt-N is the trap: its scan code 0x31 equals the character code
// of "1", so a test on the wrong half of the key word would choose monochrome.
INSTANTIATE_TEST_SUITE_P(
    Keys, DisplaySetting,
    ::testing::Values(SettingCase{{key_word_for_char('1')}, 0},
                      SettingCase{{key_word_for_char('2')}, 1},
                      // Alt-N has no character; its scan code must not count as "1".
                      SettingCase{{key_word_for_char('x'), KEY_F1, KEY_ALT_N,
                                   key_word_for_char('3'), KEY_ENTER, key_word_for_char('2')},
                                  1},
                      SettingCase{{key_word_for_char('a'), key_word_for_char('1')}, 0}));

TEST_F(DisplayQuestion, EscEndsTheProgramAtOnceWithCodeZero) {
  s.keys({key_word_for_char('x'), KEY_ESC});
  // The refused x comes first to show that Esc still works after the question has been redrawn.
  EXPECT_EQ(s.run([] { start_screen(OWN_PATH); }), 0);
  // No window was defined.
  EXPECT_EQ(window_table[WIN_STATUS].right, 0);
}

TEST_F(DisplayQuestion, DefaultInputLocationIsTheProgramsOwnDriveAndDirectory) {
  s.keys({key_word_for_char('1')});
  s.run([] { start_screen({"C:\\KIT\\SUB\\INSTALL.EXE"}); });
  // The drive is stored without a backslash and the directory with one at both ends, so the two
  // join directly into a path prefix. For a program in the root the directory is a single
  // backslash.
  EXPECT_STREQ(install_state.input_drive, "C:");
  EXPECT_STREQ(install_state.input_dir, "\\KIT\\SUB\\");
}

// Positions are inclusive screen cells counted from 0, so the introduction, from column 3 to 79,
// has its interior in columns 4 to 78.
struct WindowCase {
  int id;
  int top, left, bottom, right, style;
  const char* title;
  int colour[4];  // text, frame, highlight, inactive
  int mono[4];
};

constexpr WindowCase WINDOWS[] = {
    {WIN_MAIN_MENU,
     16,
     12,
     19,
     68,
     81,
     "Qurel 6.1",
     {0x2F, 0x20, 0x1F, 0x4C},
     {0x0F, 0x0F, 0x70, 0x0F}},
    {WIN_STATUS, 19, 0, 23, 79, 1, "", {0x2F, 0x2E, 0x4F, 0x27}, {0x0F, 0x0F, 0x07, 0x0F}},
    {WIN_PROGRESS, 0, 2, 3, 78, 1, "", {0x1F, 0x1F, 0x7F, 0x4C}, {0x0F, 0x0F, 0x70, 0x0F}},
    {WIN_TNC_MENU,
     0,
     2,
     13,
     79,
     81,
     " Choose the TNC Help File to be installed ",
     {0x5F, 0x5F, 0x7F, 0x4C},
     {0x0F, 0x0F, 0x70, 0x0F}},
    {WIN_INTRO,
     0,
     3,
     24,
     79,
     1,
     " Qurel 6 Installation and Configuration ",
     {0x70, 0x1F, 0x7F, 0x4C},
     {0x0F, 0x0F, 0x70, 0x0F}},
};

class Windows : public DriverTest, public ::testing::WithParamInterface<bool> {};

TEST_P(Windows, EveryWindowGetsTheAttributesOfTheChosenSetting) {
  const bool colour = GetParam();
  s.key(colour ? key_word_for_char('2') : key_word_for_char('1'));
  s.run([] { start_screen(OWN_PATH); });

  for (const WindowCase& w : WINDOWS) {
    SCOPED_TRACE(w.id);
    const WindowEntry& e = window_table[w.id];
    EXPECT_EQ(e.top, w.top);
    EXPECT_EQ(e.left, w.left);
    EXPECT_EQ(e.bottom, w.bottom);
    EXPECT_EQ(e.right, w.right);
    EXPECT_EQ(e.frame_style, w.style);
    // A missing title ends the test here, before the remaining fields and windows are compared.
    ASSERT_NE(e.title, nullptr);
    EXPECT_STREQ(e.title, w.title);
    // Defining a window must not open it; the screen functions do that later.
    EXPECT_EQ(e.shown, 0);
    const int* a = colour ? w.colour : w.mono;
    // The comparison covers the low byte, which is the screen attribute; anything the entry holds
    // above it is not checked.
    EXPECT_EQ(e.text_attr & 0xFF, a[0]);
    EXPECT_EQ(e.frame_attr & 0xFF, a[1]);
    EXPECT_EQ(e.highlight_attr & 0xFF, a[2]);
    EXPECT_EQ(e.inactive_attr & 0xFF, a[3]);
  }
  // The settings form defines its own window.
  EXPECT_EQ(window_table[WIN_SETTINGS].right, 0);
}

TEST_P(Windows, BannerHasItsFrameTextLineAndShadow) {
  const bool colour = GetParam();
  s.key(colour ? key_word_for_char('2') : key_word_for_char('1'));
  s.run([] { start_screen(OWN_PATH); });
  const uint8_t banner_attr = colour ? 0x0B : 0x07;

  // The box: rows 4-16, columns 6-73.
  EXPECT_EQ(s.ch(4, 6), 0xC9);
  EXPECT_EQ(s.ch(4, 73), 0xBB);
  EXPECT_EQ(s.ch(16, 6), 0xC8);
  EXPECT_EQ(s.ch(16, 73), 0xBC);
  for (int col = 7; col <= 72; ++col) {
    EXPECT_EQ(s.ch(4, col), 0xCD) << col;
    EXPECT_EQ(s.ch(16, col), 0xCD) << col;
  }
  for (int row = 5; row <= 15; ++row) {
    EXPECT_EQ(s.ch(row, 6), 0xBA) << row;
    EXPECT_EQ(s.ch(row, 73), 0xBA) << row;
  }
  // The shadow: two blocks right of box lines 2-12, a row of 67 blocks below from column 9.
  EXPECT_EQ(s.ch(5, 74), ' ');
  for (int row = 6; row <= 16; ++row) {
    EXPECT_EQ(s.ch(row, 74), 0xDB) << row;
    EXPECT_EQ(s.ch(row, 75), 0xDB) << row;
    EXPECT_EQ(s.ch(row, 76), ' ') << row;
  }
  EXPECT_EQ(s.ch(17, 8), ' ');
  for (int col = 9; col <= 75; ++col) EXPECT_EQ(s.ch(17, col), 0xDB) << col;
  EXPECT_EQ(s.ch(17, 76), ' ');

  // Box line 10 carries the version text right of the letters.
  const std::string version = "Version  6  - Installation and Configuration";
  const auto pos = at(14, 0, 80).find(version);
  // The columns below are computed from this position, so the test cannot go on without it.
  ASSERT_NE(pos, std::string::npos) << s.row_text(14);
  const int text_from = static_cast<int>(pos);
  const int text_to = text_from + static_cast<int>(version.size()) - 1;

  // Inside the box only block graphics and blanks, but for the version text.
  int letter_cells = 0;
  for (int row = 5; row <= 15; ++row) {
    for (int col = 7; col <= 72; ++col) {
      // The version text is the one place inside the box where ordinary characters are allowed;
      // text_to is its last column, hence the inclusive comparison.
      if (row == 14 && col >= text_from && col <= text_to) continue;
      const uint8_t c = s.ch(row, col);
      EXPECT_TRUE(c == ' ' || c == 0xB1 || c == 0xDB || c == 0xDC || c == 0xDF)
          << "row " << row << " col " << col << " char " << int(c);
      if (c == 0xB1) ++letter_cells;
    }
  }
  // The letters stand left of the text on its line.
  for (int col = text_to + 1; col <= 72; ++col) EXPECT_EQ(s.ch(14, col), ' ') << col;
  // The loop above accepts blanks, so an empty box would pass it; this count makes sure that
  // letters were drawn.
  EXPECT_GT(letter_cells, 100);

  for (int row = 4; row <= 16; ++row) EXPECT_EQ(s.attr(row, 6), banner_attr) << row;
  EXPECT_EQ(s.attr(17, 40), banner_attr);
  EXPECT_EQ(plat::cursor_shape(), plat::CursorShape::Hidden);
}

INSTANTIATE_TEST_SUITE_P(Settings, Windows, ::testing::Bool(),
                         [](const auto& case_info) { return case_info.param ? "Colour" : "Mono"; });

TEST(BannerLines, KeepTheirWidths) {
  for (int line = 0; line < BANNER_LINE_COUNT - 1; ++line) {
    const size_t expected = line < 2 ? 68 : 70;
    EXPECT_EQ(std::strlen(BANNER_LINES[line]), expected) << line;
  }
  EXPECT_EQ(std::strlen(BANNER_LINES[BANNER_LINE_COUNT - 1]), 67u);
}

struct MenuCase {
  std::vector<uint16_t> keys;
  std::optional<int> exit_code;  // nullopt: the installation was chosen
};

void PrintTo(const MenuCase& c, std::ostream* os) {
  print_keys(c.keys, os);
}

class MainMenu : public DriverTest, public ::testing::WithParamInterface<MenuCase> {};

TEST_P(MainMenu, OnlyChoosingTheInstallationComesBack) {
  define_windows_for(1);
  for (uint16_t k : GetParam().keys) s.key(k);
  EXPECT_EQ(s.run([] { main_menu(); }), GetParam().exit_code);
  EXPECT_EQ(s.keys_left(), 0u);
  EXPECT_EQ(window_table[WIN_MAIN_MENU].shown, 0);
  // Leaving the program parks the cursor at the start of the bottom row, while choosing the
  // installation gives back the underline cursor that the menu had hidden.
  if (GetParam().exit_code) {
    EXPECT_EQ(plat::cursor_row(), 24);
    EXPECT_EQ(plat::cursor_col(), 0);
  } else {
    EXPECT_EQ(plat::cursor_shape(), plat::CursorShape::Underline);
  }
}

// F10 and Del leave the menu just as Esc does, with code 0.
INSTANTIATE_TEST_SUITE_P(
    Keys, MainMenu,
    ::testing::Values(MenuCase{{key_word_for_char('1')}, std::nullopt},
                      MenuCase{{KEY_ENTER}, std::nullopt},
                      // F only moves the highlight; Enter then chooses.
                      MenuCase{{key_word_for_char('F'), KEY_ENTER}, std::nullopt},
                      MenuCase{{key_word_for_char('F'), KEY_ESC}, 0}, MenuCase{{KEY_ESC}, 0},
                      MenuCase{{KEY_F10}, 0}, MenuCase{{KEY_DEL}, 0}));

using MainMenuScreen = DriverTest;

TEST_F(MainMenuScreen, ShowsItsOneItemHighlighted) {
  define_windows_for(1);
  std::string waiting;
  // The exception is caught by hand because its text is needed. If nothing were thrown, waiting
  // would stay empty and the search below would fail.
  try {
    s.run([] { main_menu(); });
  } catch (const plat::headless::KeysExhausted& e) {
    waiting = e.what();
  }
  // The menu sleeps until a key is typed instead of asking the keyboard again and again.
  EXPECT_NE(waiting.find("waits for a key"), std::string::npos) << waiting;
  EXPECT_EQ(at(17, 13, 40), "1. Full Installation of the Qurel system");
  EXPECT_EQ(s.attr(17, 13), 0x1F);
  // The window spans columns 12 to 68, so 13 and 67 are the ends of its interior: the highlight
  // covers the full width, not just the 40 characters of the item.
  EXPECT_EQ(s.attr(17, 67), 0x1F);
  EXPECT_EQ(plat::cursor_shape(), plat::CursorShape::Hidden);
}

using Introduction = DriverTest;

TEST_F(Introduction, ShowsTheTextAndThePausePromptOnItsFrame) {
  define_windows_for(1);
  EXPECT_THROW(s.run([] { show_introduction(); }), plat::headless::KeysExhausted);
  for (int line = 0; line < INTRO_LINE_COUNT; ++line) {
    const std::string text = INTRO_TEXT[line];
    const std::string shown = at(1 + line, 4, static_cast<int>(text.size()));
    // The window's interior is 75 columns wide: a longer line is cut at the frame.
    EXPECT_EQ(shown.substr(0, 75), text.substr(0, 75)) << line;
  }
  EXPECT_EQ(s.attr(1, 4), 0x70);
  // Row 24 is the window's bottom edge, so the prompt lies on the frame and takes the frame
  // attribute 0x1F instead of the text attribute 0x70.
  EXPECT_EQ(at(24, 14, 54), PAUSE_PROMPT);
  EXPECT_EQ(s.attr(24, 14), 0x1F);
  EXPECT_EQ(plat::cursor_shape(), plat::CursorShape::Hidden);
}

TEST_F(Introduction, EscEndsTheProgramWithSeven) {
  define_windows_for(0);
  s.key(KEY_ESC);
  EXPECT_EQ(s.run([] { show_introduction(); }), 7);
  // The key is stored before the program exits, so it can still be read afterwards.
  EXPECT_EQ(install_state.last_key, KEY_ESC);
}

TEST_F(Introduction, AnyOtherKeyHidesItAndGoesOn) {
  define_windows_for(0);
  s.key(key_word_for_char('a'));
  EXPECT_EQ(s.run([] { show_introduction(); }), std::nullopt);
  EXPECT_EQ(install_state.last_key, key_word_for_char('a'));
  EXPECT_EQ(window_table[WIN_INTRO].shown, 0);
  // Row 1, column 4 is the first cell of the text; a blank there shows that the window was taken
  // off the screen and not just marked as hidden.
  EXPECT_EQ(s.ch(1, 4), ' ');
  EXPECT_EQ(plat::cursor_shape(), plat::CursorShape::Underline);
}

}  // namespace
