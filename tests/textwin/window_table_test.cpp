/*
 * Checks the window table and the direct screen routines against a headless screen: definition
 * limits, frames, titles, shadows, text output, painting, and saving and restoring what lies under
 * a window. Most tests fill the screen with a known background, define and show a window, and then
 * compare characters and attributes cell by cell. A snapshot from cells() taken before an action
 * shows that hiding restores the screen or that a refused call leaves it alone. Defining comes
 * first, then showing, which saves the covered cells, and hiding puts them back. The window_table
 * entries are shared state that the fixture clears after each test.
 */
#include <cstring>
#include <string>

#include "platform/pc/screen.h"
#include "testing/headless_face.h"
#include "textwin_fixture.h"

namespace {

using WindowTable = TextwinTest;

// Arguments for define_window that must be refused, with the message expected. Rows that break two
// rules at once fix the order of the checks: id, then range, then fit.
struct BadDefinition {
  const char* what;
  int id, top, left, bottom, right;
  const char* message;
};

constexpr BadDefinition BAD_DEFINITIONS[] = {
    {"id past the table", 8, 2, 2, 5, 20, "Too many windows"},
    {"negative id", -1, 2, 2, 5, 20, "Too many windows"},
    {"id checked before the range", 8, 25, 2, 5, 20, "Too many windows"},
    {"top below the screen", 1, 25, 2, 26, 20, "Range Error"},
    {"negative top", 1, -1, 2, 5, 20, "Range Error"},
    {"left too far left", 1, 2, -2, 5, 20, "Range Error"},
    {"left in the last column", 1, 2, 79, 5, 79, "Range Error"},
    {"range checked before the fit", 1, 2, 79, 5, 80, "Range Error"},
    {"right past the screen", 1, 2, 2, 5, 80, "Window won't fit"},
};

TEST_F(WindowTable, BadDefinitionsEndTheProgramWithTheirMessage) {
  for (const BadDefinition& bad : BAD_DEFINITIONS) {
    SCOPED_TRACE(bad.what);
    plat::reset_screen();
    // run gives the exit code if the program ended inside the lambda and no value if it came back
    // normally.
    const auto code = session.run([&] {
      define_window(bad.id, "", bad.top, bad.left, bad.bottom, bad.right, 1, 7, 7, 7, 7);
    });
    ASSERT_TRUE(code.has_value());
    EXPECT_EQ(*code, 1);
    // A line break before the message: it stands at the start of the second row.
    EXPECT_EQ(session.row_text(0).find_first_not_of(' '), std::string::npos);
    // rfind with position 0 tests for a prefix, so the blanks after the message do not matter.
    EXPECT_EQ(session.row_text(1).rfind(bad.message, 0), 0u) << session.row_text(1);
    // and a line break after it.
    EXPECT_EQ(plat::cursor_row(), 2);
    EXPECT_EQ(plat::cursor_col(), 0);
  }
}

// These are the outermost values that pass: left may be -1, which puts the frame column off the
// screen, and may go up to 78; top and bottom may be 24 and right 79. Both calls return 1 and the
// program goes on.
TEST_F(WindowTable, TheEdgesOfTheScreenAreAccepted) {
  const auto code = session.run([] {
    EXPECT_EQ(define_window(0, "", 0, -1, 24, 79, 1, 7, 7, 7, 7), 1);
    EXPECT_EQ(define_window(7, "", 24, 78, 24, 79, 1, 7, 7, 7, 7), 1);
  });
  EXPECT_FALSE(code.has_value());
}

// The installer's main menu window: rows 16-19, columns 12-68, single frame with a shadow.
class MainMenuWindow : public TextwinTest {
 protected:
  MainMenuWindow() {
    // The snapshot has to be taken after the pattern is drawn and before the window covers it.
    fill_pattern();
    before = cells();
    define_window(2, "Qurel 6.1", 16, 12, 19, 68, FRAME_SINGLE_SHADOW, 0x2F, 0x20, 0x1F, 0x4C);
    show_window(2);
  }
  // The shadow falls to the lower left: two columns beside the window from one row below its top,
  // and one row beneath it that ends two columns before the right edge, 68 - 2 = 66.
  static bool in_shadow(int row, int col) {
    return (row >= 17 && row <= 19 && (col == 10 || col == 11)) ||
           (row == 20 && col >= 10 && col <= 66);
  }
  static bool in_window(int row, int col) {
    return row >= 16 && row <= 19 && col >= 12 && col <= 68;
  }
  std::vector<uint8_t> before;
};

// The saved rectangle is the window with its shadow. A cell's offset is ((col - 10) * 5 + row -
// 16) * 2, so row 17, column 11 is at (5 + 1) * 2 = 12.
TEST_F(MainMenuWindow, SaveBufferHoldsRowsSixteenToTwentyColumnByColumn) {
  // 5 rows x 59 columns (10 to 68) x 2 bytes = 590 bytes, column by column.
  const uint8_t* buffer = window_table[2].save_buffer;
  int at = 0;
  for (int col = 10; col <= 68; ++col) {
    for (int row = 16; row <= 20; ++row, at += 2) {
      ASSERT_EQ(buffer[at], pattern_ch(row, col)) << "row " << row << " col " << col;
      ASSERT_EQ(buffer[at + 1], pattern_attr(row, col)) << "row " << row << " col " << col;
    }
  }
  EXPECT_EQ(at, 590);
}

// Outside the window the characters stay as they were, and only the attributes in the shadow
// change. Any other altered cell fails too, since the loops cover the whole screen.
TEST_F(MainMenuWindow, ShadowRecoloursExactlyItsCells) {
  for (int row = 0; row < 25; ++row) {
    for (int col = 0; col < 80; ++col) {
      if (in_window(row, col)) continue;
      SCOPED_TRACE("row " + std::to_string(row) + " col " + std::to_string(col));
      EXPECT_EQ(session.ch(row, col), pattern_ch(row, col));
      EXPECT_EQ(session.attr(row, col), in_shadow(row, col) ? 0x08 : pattern_attr(row, col));
    }
  }
}

TEST_F(MainMenuWindow, FrameTitleAndInterior) {
  EXPECT_EQ(session.ch(16, 12), 0xDA);
  EXPECT_EQ(session.ch(16, 68), 0xBF);
  EXPECT_EQ(session.ch(19, 12), 0xC0);
  EXPECT_EQ(session.ch(19, 68), 0xD9);
  EXPECT_EQ(session.ch(17, 12), 0xB3);
  EXPECT_EQ(session.ch(18, 68), 0xB3);
  EXPECT_EQ(session.ch(19, 40), 0xC4);
  EXPECT_EQ(session.attr(16, 12), 0x20);
  // (68 - 12 - 9) / 2 = 23 columns into the top line.
  EXPECT_EQ(session.text_at(16, 36, 9), "Qurel 6.1");
  // The title starts at 12 + 1 + 23 = 36 and its nine characters end at 44, so the frame line must
  // show again at 35 and 45.
  EXPECT_EQ(session.ch(16, 35), 0xC4);
  EXPECT_EQ(session.ch(16, 45), 0xC4);
  for (int row = 17; row <= 18; ++row) {
    for (int col = 13; col <= 67; ++col) {
      EXPECT_EQ(session.ch(row, col), ' ');
      EXPECT_EQ(session.attr(row, col), 0x2F);
    }
  }
}

TEST_F(MainMenuWindow, HidingPutsTheScreenBack) {
  window_puts(2, "some text");
  hide_window(2);
  EXPECT_EQ(cells(), before);
  EXPECT_EQ(window_table[2].shown, 0);
}

// Showing again blanks the interior and sends the cursor home, but must not save again: a second
// save would store the window itself, and hiding would then bring that back instead of the
// background.
TEST_F(MainMenuWindow, ShowingAShownWindowRedrawsItButKeepsTheFirstSave) {
  window_puts(2, "first");
  window_goto(2, 1, 5);
  show_window(2);
  EXPECT_EQ(session.ch(17, 13), ' ');
  EXPECT_EQ(window_table[2].cursor_row, 0);
  EXPECT_EQ(window_table[2].cursor_col, 0);
  hide_window(2);
  EXPECT_EQ(cells(), before);
  // Hiding a hidden window changes nothing.
  screen_putc(18, 20, 'Z', 0x31);
  const auto after = cells();
  hide_window(2);
  EXPECT_EQ(cells(), after);
}

// The shadow turns the shade character 0xB0 into a blank and just recolours other text. Hello
// takes columns 10 to 14 of shadow row 20, and column 15 is the first shaded cell after it. Hiding
// must bring back both the shade character and the old attributes.
TEST_F(TextwinTest, ShadowOnLightShadeIsBlankAndOnTextKeepsTheText) {
  fill(0xB0, 0x17);
  screen_puts(20, 10, "Hello", 0x1E);
  define_window(2, "", 16, 12, 19, 68, FRAME_DOUBLE_SHADOW, 0x2F, 0x20, 0x1F, 0x4C);
  show_window(2);
  EXPECT_EQ(session.text_at(20, 10, 5), "Hello");
  EXPECT_EQ(session.ch(20, 15), ' ');
  EXPECT_EQ(session.ch(17, 10), ' ');
  for (int col = 10; col <= 66; ++col) EXPECT_EQ(session.attr(20, col), 0x08) << col;
  EXPECT_EQ(session.ch(20, 67), 0xB0);
  EXPECT_EQ(session.attr(20, 67), 0x17);
  EXPECT_EQ(session.ch(16, 12), 0xC9);
  EXPECT_EQ(session.ch(19, 68), 0xBC);
  EXPECT_EQ(session.ch(17, 12), 0xBA);
  EXPECT_EQ(session.ch(16, 13), 0xCD);
  hide_window(2);
  EXPECT_EQ(session.ch(17, 10), 0xB0);
  EXPECT_EQ(session.text_at(20, 10, 5), "Hello");
  EXPECT_EQ(session.attr(20, 10), 0x1E);
}

// A title, the window's side columns and the screen column where the title should begin. For the
// first case that is 2 + 1 + (79 - 2 - 42) / 2 = 20, the division rounding down.
struct TitleCase {
  const char* title;
  int left, right;
  int start;  // -1: not drawn
};

constexpr TitleCase TITLE_CASES[] = {
    {" Choose the TNC Help File to be installed ", 2, 79, 20},
    {"ABCD", 10, 20, 14},         // (10 - 4) / 2 = 3 columns in
    {"ABCDEFGHIJ", 10, 20, 11},   // as long as right - left: written from the first column
    {"ABCDEFGHIJK", 10, 20, -1},  // longer: not drawn
    {"", 10, 20, -1},
};

TEST_F(TextwinTest, TitleIsCentredOnTheTopLineOrLeftOut) {
  for (const TitleCase& t : TITLE_CASES) {
    SCOPED_TRACE(t.title);
    fill(' ', 0x07);
    define_window(3, t.title, 0, t.left, 13, t.right, FRAME_SINGLE_SHADOW, 0x5F, 0x5E, 0x7F, 0x4C);
    show_window(3);
    const int length = static_cast<int>(std::strlen(t.title));
    for (int col = t.left + 1; col < t.right; ++col) {
      // Every column between the corners is checked, so a title that is left out must leave an
      // unbroken line in the frame colour.
      const bool in_title = t.start >= 0 && col >= t.start && col < t.start + length;
      EXPECT_EQ(session.ch(0, col), in_title ? static_cast<uint8_t>(t.title[col - t.start]) : 0xC4)
          << col;
      EXPECT_EQ(session.attr(0, col), 0x5E);
    }
    hide_window(3);
    // The next round defines slot 3 again, so the buffer of this one is given back first.
    release_save_buffer(3);
  }
}

// The title is not drawn in this style. The right column is blank from row 5 to 8 in the text
// colour 0x1F, not the frame colour 0x2E, while the left column and the bottom row keep what was
// on the screen.
TEST_F(TextwinTest, StyleNoneBlanksTopRowAndRightColumnOnly) {
  fill_pattern();
  define_window(4, "Title", 5, 10, 9, 30, FRAME_NONE, 0x1F, 0x2E, 0x4F, 0x27);
  show_window(4);
  for (int col = 10; col <= 30; ++col) {
    // The top row from left + 1 and the interior are blank; the bottom row keeps the screen.
    EXPECT_EQ(session.ch(5, col), col == 10 ? pattern_ch(5, 10) : ' ') << col;
    EXPECT_EQ(session.ch(9, col), pattern_ch(9, col)) << col;
    EXPECT_EQ(session.attr(9, col), pattern_attr(9, col)) << col;
  }
  for (int row = 5; row <= 9; ++row) {
    EXPECT_EQ(session.ch(row, 10), pattern_ch(row, 10)) << row;
    EXPECT_EQ(session.ch(row, 30), row == 9 ? pattern_ch(9, 30) : ' ') << row;
  }
  EXPECT_EQ(session.attr(7, 30), 0x1F);
  EXPECT_EQ(session.attr(20, 8), pattern_attr(20, 8));  // no shadow
}

// A window with a 10-column interior on rows 3 and 4, columns 21 to 30.
class SmallWindow : public TextwinTest {
 protected:
  SmallWindow() {
    define_window(5, "", 2, 20, 5, 31, FRAME_SINGLE, 0x1F, 0x1E, 0x70, 0x17);
    show_window(5);
  }
};

// J fills the last column and leaves the cursor at 10, past the interior. From there on all output
// is dropped, even the line feed, so the X does not reach the next row; the call still returns 1.
// Just a window_goto makes the window writable again.
TEST_F(SmallWindow, TextPastTheInteriorIsLostAndSoIsTheLineFeedAfterIt) {
  EXPECT_EQ(window_puts(5, "ABCDEFGHIJKLMN\nX"), 1);
  EXPECT_EQ(session.text_at(3, 21, 10), "ABCDEFGHIJ");
  EXPECT_EQ(session.ch(3, 31), 0xB3);
  EXPECT_EQ(session.text_at(4, 21, 10), std::string(10, ' '));
  EXPECT_EQ(window_table[5].cursor_row, 0);
  EXPECT_EQ(window_table[5].cursor_col, 10);
  EXPECT_EQ(window_goto(5, 1, 0), 1);
  window_puts(5, "Y");
  EXPECT_EQ(session.ch(4, 21), 'Y');
}

TEST_F(SmallWindow, LineFeedAndBackspaceMoveTheCursorOnly) {
  // The line feed goes to column 0 of the next row, since C lands at column 21. Backspace moves
  // without erasing and does not climb to the row above.
  window_puts(5, "AB\nC\b\bD");
  EXPECT_EQ(session.text_at(3, 21, 3), "AB ");
  // The second backspace stops at column 0; D overwrites the C.
  EXPECT_EQ(session.text_at(4, 21, 3), "D  ");
  window_goto(5, 1, 0);
  window_putc(5, '\b', 0);
  EXPECT_EQ(window_table[5].cursor_col, 0);
  EXPECT_EQ(session.ch(4, 21), 'D');
}

// A nonzero attribute applies to that one character. The carriage return is no control character
// here: it is written as a visible cell.
TEST_F(SmallWindow, AttributeZeroMeansTheTextAttribute) {
  window_putc(5, 'a', 0);
  window_putc(5, 'b', 0x4E);
  window_putc(5, '\r', 0);
  EXPECT_EQ(session.attr(3, 21), 0x1F);
  EXPECT_EQ(session.attr(3, 22), 0x4E);
  EXPECT_EQ(session.ch(3, 23), '\r');
}

TEST_F(SmallWindow, GotoStaysInsideTheInterior) {
  struct Case {
    int row, col, result;
  };
  constexpr Case CASES[] = {{0, 0, 1},   {1, 9, 1},   {2, 0, -1},
                            {0, 10, -1}, {-1, 0, -1}, {0, -1, -1}};
  window_goto(5, 1, 3);
  for (const Case& c : CASES) {
    SCOPED_TRACE(std::to_string(c.row) + "," + std::to_string(c.col));
    // Remembered before the call, because a refused position must leave the cursor where it was.
    // After the accepted 1,9 the four refused cases all keep 1,9.
    const int row = window_table[5].cursor_row, col = window_table[5].cursor_col;
    EXPECT_EQ(window_goto(5, c.row, c.col), c.result);
    EXPECT_EQ(window_table[5].cursor_row, c.result == 1 ? c.row : row);
    EXPECT_EQ(window_table[5].cursor_col, c.result == 1 ? c.col : col);
  }
}

TEST_F(SmallWindow, CentredText) {
  struct Case {
    const char* text;
    int start;
  };
  // The starts follow (31 - 20 - length) / 2, rounded down: nine characters give 1, eight also 1,
  // four give 3. Twelve characters start at 0 and are cut at the right frame.
  constexpr Case CASES[] = {
      {"0123456789", 0}, {"012345678", 1}, {"01234567", 1}, {"0123", 3}, {"0123456789AB", 0}};
  for (const Case& c : CASES) {
    SCOPED_TRACE(c.text);
    window_clear(5);
    EXPECT_EQ(window_center(5, 1, c.text), 1);
    std::string expected = std::string(static_cast<size_t>(c.start), ' ') + c.text;
    // Pads a short text to the interior width and cuts a long one, so both compare over ten
    // columns.
    expected.resize(10, ' ');
    EXPECT_EQ(session.text_at(4, 21, 10), expected);
    EXPECT_EQ(session.ch(4, 31), 0xB3);
  }
  // A row outside the interior: the text goes where the cursor is.
  window_clear(5);
  window_goto(5, 1, 2);
  window_center(5, 7, "ab");
  // The cursor's column 2 is 21 + 2 = 23 on the screen, so the text is not centred in this case.
  EXPECT_EQ(session.text_at(4, 23, 2), "ab");
}

TEST_F(SmallWindow, ClearToEndOfLineKeepsTheCursor) {
  window_puts(5, "ABCDEFGHIJ");
  window_goto(5, 0, 4);
  window_clear_eol(5);
  EXPECT_EQ(session.text_at(3, 21, 10), "ABCD      ");
  EXPECT_EQ(window_table[5].cursor_col, 4);
}

TEST_F(SmallWindow, PaintingRowsAndSpans) {
  window_puts(5, "ABCDEFGHIJ");
  // A list whose interior row 0 shows item 3.
  EXPECT_EQ(window_paint_row(5, 3, 4, 0x4F), 1);
  for (int col = 21; col <= 30; ++col) EXPECT_EQ(session.attr(4, col), 0x4F) << col;
  EXPECT_EQ(session.attr(4, 20), 0x1E);
  EXPECT_EQ(session.attr(4, 31), 0x1E);
  EXPECT_EQ(window_table[5].cursor_row, 1);
  // The two columns are a first and a last, both included, so 2 and 4 cover screen columns 23 to
  // 25. The characters stay, and the cursor goes to the start of the span.
  EXPECT_EQ(window_paint_span(5, 3, 3, 2, 4, 0x70), 1);
  EXPECT_EQ(session.text_at(3, 21, 10), "ABCDEFGHIJ");
  for (int col = 21; col <= 30; ++col)
    EXPECT_EQ(session.attr(3, col), col >= 23 && col <= 25 ? 0x70 : 0x1F) << col;
  EXPECT_EQ(window_table[5].cursor_row, 0);
  EXPECT_EQ(window_table[5].cursor_col, 2);

  const auto before = cells();
  // Item 4 with first 0 would be interior row 4 in a window that has two. Refused calls must paint
  // nothing, not even the part that would fit.
  EXPECT_EQ(window_paint_row(5, 0, 4, 0x4F), -1);          // below the bottom frame
  EXPECT_EQ(window_paint_span(5, 0, 0, 2, 12, 0x4F), -1);  // past the right frame
  EXPECT_EQ(cells(), before);
}

// Calls that write or paint return -1 while the window is hidden, and the two clearing calls do
// nothing.
TEST_F(SmallWindow, HiddenWindowsRefuseOutput) {
  hide_window(5);
  const auto before = cells();
  EXPECT_EQ(window_putc(5, 'x', 0), -1);
  EXPECT_EQ(window_puts(5, "x"), -1);
  EXPECT_EQ(window_center(5, 0, "x"), -1);
  EXPECT_EQ(window_paint_row(5, 0, 0, 0x70), -1);
  EXPECT_EQ(window_paint_span(5, 0, 0, 0, 1, 0x70), -1);
  window_clear(5);
  window_clear_eol(5);
  EXPECT_EQ(cells(), before);
  // The cursor is a window's own and can be placed while hidden.
  EXPECT_EQ(window_goto(5, 1, 1), 1);
}

// Slot 4 is inside the table but undefined, while 9, -1 and 12 lie outside the ids 0 to 7. Neither
// kind may change the screen, end the program or fail in any way other than by returning -1.
TEST_F(TextwinTest, SlotsNeverDefinedAreLeftAlone) {
  fill_pattern();
  const auto before = cells();
  show_window(4);
  window_draw_frame(4, FRAME_DOUBLE);
  window_draw_title(4);
  window_save_under(4);
  window_restore_under(4);
  EXPECT_EQ(window_putc(4, 'x', 0), -1);
  EXPECT_EQ(window_goto(4, 0, 0), -1);
  hide_window(4);
  show_window(9);
  hide_window(-1);
  EXPECT_EQ(window_puts(12, "x"), -1);
  EXPECT_EQ(cells(), before);
}

TEST_F(TextwinTest, FramesAtTheScreenEdgesAreClipped) {
  fill_pattern();
  const auto before = cells();
  // Frame column -1 and the shadow row 25 lie off the screen.
  define_window(0, "", 20, -1, 24, 79, FRAME_SINGLE_SHADOW, 0x1F, 0x1E, 0x70, 0x17);
  show_window(0);
  EXPECT_EQ(session.ch(20, 0), 0xC4);
  // With the frame at column -1 the interior begins at screen column 0, so the first character
  // written appears there.
  EXPECT_EQ(session.ch(21, 0), ' ');
  EXPECT_EQ(session.ch(24, 79), 0xD9);
  window_puts(0, "X");
  EXPECT_EQ(session.ch(21, 0), 'X');
  hide_window(0);
  // Saving and restoring must leave out the cells off the screen as well, or the cells on it would
  // not come back in their places.
  EXPECT_EQ(cells(), before);
}

TEST_F(TextwinTest, UnknownStylesDrawASingleLine) {
  struct Case {
    int style;
    bool shadow;
  };
  // An unknown style falls back to the single line whether it is too large or negative. Of these
  // only 90 also brings a shadow, checked at row 10, column 8, the lower left corner of the
  // shadow.
  constexpr Case CASES[] = {{5, false}, {79, false}, {-3, false}, {90, true}};
  for (const Case& c : CASES) {
    SCOPED_TRACE(c.style);
    fill(' ', 0x07);
    define_window(1, "", 5, 10, 9, 30, c.style, 0x1F, 0x1E, 0x70, 0x17);
    show_window(1);
    EXPECT_EQ(session.ch(5, 10), 0xDA);
    EXPECT_EQ(session.ch(9, 30), 0xD9);
    EXPECT_EQ(session.attr(10, 8), c.shadow ? 0x08 : 0x07);
    hide_window(1);
    release_save_buffer(1);
  }
}

// The frame is made of blanks in the frame colour, yet unlike the style without a frame it still
// gets a title: 10 + 1 + (20 - 1) / 2 = 20.
TEST_F(TextwinTest, BlankFrameWithShadow) {
  fill('.', 0x07);
  define_window(1, "T", 5, 10, 9, 30, FRAME_BLANK_SHADOW, 0x1F, 0x4E, 0x70, 0x17);
  show_window(1);
  EXPECT_EQ(session.ch(5, 10), ' ');
  EXPECT_EQ(session.attr(5, 10), 0x4E);
  EXPECT_EQ(session.ch(7, 30), ' ');
  EXPECT_EQ(session.ch(5, 20), 'T');
  EXPECT_EQ(session.attr(10, 9), 0x08);
  EXPECT_EQ(session.ch(10, 9), '.');
}

// Defining resets the slot to hidden and draws nothing, so the old window stays on the screen as
// plain cells. Its buffer is released first because the slot is about to describe another window.
TEST_F(TextwinTest, RedefiningAShownSlotLeavesTheScreen) {
  fill_pattern();
  define_window(1, "", 5, 10, 9, 30, FRAME_SINGLE, 0x1F, 0x1E, 0x70, 0x17);
  show_window(1);
  const auto shown = cells();
  release_save_buffer(1);
  define_window(1, "", 2, 2, 4, 8, FRAME_DOUBLE, 0x1F, 0x1E, 0x70, 0x17);
  EXPECT_EQ(window_table[1].shown, 0);
  EXPECT_EQ(cells(), shown);
}

TEST_F(TextwinTest, ScreenRoutines) {
  fill(' ', 0x07);
  // Text that passes column 79 goes on at column 0 of the next row: ab ends row 0 and cd begins
  // row 1.
  screen_puts(0, 78, "abcd", 0x1F);
  EXPECT_EQ(session.text_at(0, 78, 2), "ab");
  EXPECT_EQ(session.text_at(1, 0, 2), "cd");
  EXPECT_EQ(session.attr(1, 1), 0x1F);
  screen_puts(24, 78, "xyz", 0x1F);  // the end of the screen stops it
  EXPECT_EQ(session.text_at(24, 78, 2), "xy");
  screen_set_attr(1, 0, 0x70);
  EXPECT_EQ(session.ch(1, 0), 'c');
  EXPECT_EQ(session.attr(1, 0), 0x70);
  EXPECT_EQ(screen_getc(0, 79), 'b');
  screen_putc(30, 5, 'q', 0x07);  // off the screen: nothing
  // Reading off the screen gives 0, and the write before it is dropped.
  EXPECT_EQ(screen_getc(30, 5), 0);
}

TEST_F(TextwinTest, ScrollMovesTheRectangleByOneLine) {
  fill(' ', 0x07);
  for (int row = 3; row <= 6; ++row) screen_putc(row, 5, static_cast<uint8_t>('0' + row), 0x07);
  // Direction 0 moves the lines up and 1 moves them down; the line that becomes free is blanked in
  // the given attribute. Rows 3 to 6 hold 3456, then 456 and a blank, and after the scroll down a
  // blank and 456.
  screen_scroll(0, 3, 6, 4, 8, 0x1F);
  EXPECT_EQ(session.ch(3, 5), '4');
  EXPECT_EQ(session.ch(5, 5), '6');
  EXPECT_EQ(session.ch(6, 5), ' ');
  EXPECT_EQ(session.attr(6, 5), 0x1F);
  screen_scroll(1, 3, 6, 4, 8, 0x2F);
  EXPECT_EQ(session.ch(3, 5), ' ');
  EXPECT_EQ(session.attr(3, 5), 0x2F);
  EXPECT_EQ(session.ch(4, 5), '4');
}

// The address is looked up from the current mode at each call. screen_memory itself is not changed
// here, so the fixture's own screen pointer stays as it was set.
TEST_F(TextwinTest, ScreenMemoryFollowsTheVideoMode) {
  plat::set_video_mode(plat::VIDEO_MODE_MONO);
  EXPECT_EQ(detect_screen_memory(), plat::video_memory(plat::SEGMENT_MONO));
  plat::set_video_mode(plat::VIDEO_MODE_COLOUR);
  EXPECT_EQ(detect_screen_memory(), plat::video_memory(plat::SEGMENT_COLOUR));
  EXPECT_NE(detect_screen_memory(), nullptr);
}

}  // namespace
