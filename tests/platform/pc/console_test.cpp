// Console output into the cell memory: control characters, wrapping and scrolling.
#include <gtest/gtest.h>

#include "platform/pc/console.h"
#include "platform/pc/screen.h"
#include "testing/headless_face.h"

namespace {

using plat::headless::Session;

// Drives the console and screen functions against a session's 80 by 25 cells, then reads
// characters, attributes and the cursor back. Two parameterised suites, one for control characters
// and one for rectangle scrolling, run a table of cases through a single test body; the remaining
// tests cover attributes, the bell, scrolling, clearing and direct video memory. Console positions
// are given as column then row, while the session's cell readers take row then column.
struct ControlCase {
  const char* name;
  int start_col, start_row;
  std::string_view text;
  int end_col, end_row;
  std::string row_text;  // the start row afterwards, trailing blanks left out
};

// GoogleTest finds this overload by argument type and prints the case name in failure messages
// instead of the raw bytes of the struct.
void PrintTo(const ControlCase& c, std::ostream* os) {
  *os << c.name;
}

class ConsoleControl : public ::testing::TestWithParam<ControlCase> {};

// For a row of blanks the search returns npos, and adding 1 wraps it to 0, so the whole string is
// erased and an empty row compares equal to "".
std::string trimmed(std::string s) {
  s.erase(s.find_last_not_of(' ') + 1);
  return s;
}

TEST_P(ConsoleControl, MovesTheCursorAndWritesCells) {
  const ControlCase& c = GetParam();
  Session s;
  plat::console_goto(c.start_col, c.start_row);
  plat::console_write(c.text);
  EXPECT_EQ(plat::cursor_col(), c.end_col);
  EXPECT_EQ(plat::cursor_row(), c.end_row);
  EXPECT_EQ(trimmed(s.row_text(c.start_row)), c.row_text);
}

// Tab stops are 8 columns apart: in "a\tb" the cursor goes from 1 to 8, b lands there and the
// cursor ends at 9. From column 77 the next stop would be 80, so the tab wraps and z goes to
// column 0 of row 5. Backspace moves without erasing: after "abc" two of them lead to column 1,
// where X replaces b and c stays.
INSTANTIATE_TEST_SUITE_P(
    Cases, ConsoleControl,
    ::testing::Values(ControlCase{"plain", 3, 2, "abc", 6, 2, "   abc"},
                      ControlCase{"line_break_goes_to_column_0", 5, 2, "ab\n", 0, 3, "     ab"},
                      ControlCase{"carriage_return_overwrites", 0, 0, "abcd\rX", 1, 0, "Xbcd"},
                      ControlCase{"tab_to_next_stop", 0, 0, "a\tb", 9, 0, "a       b"},
                      ControlCase{"tab_on_a_stop_moves_a_whole_stop", 8, 0, "\tb", 17, 0,
                                  std::string(16, ' ') + "b"},
                      ControlCase{"backspace_moves_back", 0, 0, "abc\b\bX", 2, 0, "aXc"},
                      ControlCase{"backspace_stops_at_column_0", 0, 1, "\b\bX", 1, 1, "X"},
                      ControlCase{"last_column_wraps", 78, 4, "abc", 1, 5,
                                  std::string(78, ' ') + "ab"},
                      ControlCase{"tab_at_the_end_of_a_row_wraps", 77, 4, "\tz", 1, 5, ""}),
    [](const auto& case_info) { return std::string(case_info.param.name); });

TEST(Console, WritesInTheTextAttribute) {
  Session s;
  plat::console_set_attr(0x1E);
  plat::console_goto(10, 3);
  plat::console_write("Hi");
  EXPECT_EQ(s.ch(3, 10), 'H');
  EXPECT_EQ(s.attr(3, 10), 0x1E);
  EXPECT_EQ(s.attr(3, 11), 0x1E);
  // The cell after the text was not written, so it keeps the attribute it had when the session
  // began.
  EXPECT_EQ(s.attr(3, 12), 0x07);
}

TEST(Console, BellSoundsWithoutWriting) {
  Session s;
  plat::console_write("a\ab");
  EXPECT_EQ(s.sound_patterns(), 1);
  // The bell takes up no cell, so b follows a directly.
  EXPECT_EQ(s.text_at(0, 0, 2), "ab");
}

TEST(Console, ScrollsUpBelowTheLastRow) {
  Session s;
  plat::console_goto(0, 0);
  plat::console_write("top\n");
  plat::console_goto(0, 24);
  plat::console_set_attr(0x4F);
  // The line break on row 24 scrolls the screen, which moves "last" to row 23 and leaves row 24
  // free for "new".
  plat::console_write("last\nnew");
  EXPECT_EQ(plat::cursor_row(), 24);
  EXPECT_EQ(plat::cursor_col(), 3);
  EXPECT_EQ(s.text_at(23, 0, 4), "last");
  EXPECT_EQ(s.text_at(24, 0, 4), "new ");
  // The old top row is gone and the new bottom row is blank in the text attribute.
  EXPECT_EQ(s.text_at(0, 0, 3), "   ");
  // Column 79 was not written after the scroll, so its attribute can come only from the fill of
  // the new row.
  EXPECT_EQ(s.attr(24, 79), 0x4F);
}

TEST(Console, WritingTheLastCellScrolls) {
  Session s;
  plat::console_goto(0, 24);
  // The 80th character fills the last cell and the scroll follows at once, without waiting for
  // another character: the x's end on row 23 and the cursor at the start of a blank row 24.
  plat::console_write(std::string(80, 'x'));
  EXPECT_EQ(plat::cursor_row(), 24);
  EXPECT_EQ(plat::cursor_col(), 0);
  EXPECT_EQ(s.text_at(23, 0, 80), std::string(80, 'x'));
  EXPECT_EQ(s.text_at(24, 0, 1), " ");
}

TEST(Console, ClearsTheScreenAndTheRestOfALine) {
  Session s;
  plat::console_goto(0, 5);
  plat::console_write("0123456789");
  plat::console_goto(4, 5);
  plat::console_set_attr(0x70);
  // Clearing runs from the cursor's own column through column 79 in the current attribute, and the
  // cursor stays put. Columns 0 to 3 keep both text and attribute.
  plat::console_clear_eol();
  EXPECT_EQ(s.text_at(5, 0, 6), "0123  ");
  EXPECT_EQ(s.attr(5, 3), 0x07);
  EXPECT_EQ(s.attr(5, 4), 0x70);
  EXPECT_EQ(s.attr(5, 79), 0x70);
  EXPECT_EQ(plat::cursor_col(), 4);

  plat::console_set_attr(0x1F);
  plat::console_clear_screen();
  EXPECT_EQ(plat::cursor_row(), 0);
  EXPECT_EQ(plat::cursor_col(), 0);
  EXPECT_EQ(s.ch(5, 0), ' ');
  EXPECT_EQ(s.attr(0, 0), 0x1F);
  EXPECT_EQ(s.attr(24, 79), 0x1F);
}

TEST(Screen, BothSegmentsShowTheSameCells) {
  Session s;
  EXPECT_EQ(plat::video_memory(plat::SEGMENT_MONO), plat::video_memory(plat::SEGMENT_COLOUR));
  EXPECT_EQ(plat::video_memory(0xA000), nullptr);
  // A cell is two bytes, character first, and a row is 80 cells, so row 2, column 5 starts at byte
  // 2 * (80 * 2 + 5) = 330. Writing through one segment must show in the cells the session reads.
  plat::video_memory(plat::SEGMENT_MONO)[2 * (80 * 2 + 5)] = 'Q';
  EXPECT_EQ(s.ch(2, 5), 'Q');
}

struct ScrollCase {
  const char* name;
  bool down;
  int top, left, bottom, right;
  // Rows 0-4 hold "A".."E" in columns 0-9 before; the first 5 rows of columns 0-9 after.
  const char* after[5];
};

void PrintTo(const ScrollCase& c, std::ostream* os) {
  *os << c.name;
}

class ScrollRect : public ::testing::TestWithParam<ScrollCase> {};

TEST_P(ScrollRect, MovesOnlyTheRectangle) {
  const ScrollCase& c = GetParam();
  Session s;
  // Fills rows 0 to 4 with a letter each, so a row that moved can be recognised by its letter.
  for (int r = 0; r < 5; ++r) {
    plat::console_goto(0, r);
    plat::console_write(std::string(10, static_cast<char>('A' + r)));
  }
  plat::scroll_rect(c.down, c.top, c.left, c.bottom, c.right, 0x30);
  for (int r = 0; r < 5; ++r) EXPECT_EQ(s.text_at(r, 0, 10), c.after[r]) << "row " << r;
}

// Bounds are inclusive and the content moves by one row. In "up", rows 1 to 3 and columns 2 to 5
// scroll: the C's reach row 1, the D's row 2, and row 3 is blanked inside the rectangle. In the
// clipped case top -3 and left -1 count as 0, so the B's of columns 0 to 3 reach row 0 and row 1
// is blanked there.
INSTANTIATE_TEST_SUITE_P(
    Cases, ScrollRect,
    ::testing::Values(
        ScrollCase{"up",
                   false,
                   1,
                   2,
                   3,
                   5,
                   {"AAAAAAAAAA", "BBCCCCBBBB", "CCDDDDCCCC", "DD    DDDD", "EEEEEEEEEE"}},
        ScrollCase{"down",
                   true,
                   1,
                   2,
                   3,
                   5,
                   {"AAAAAAAAAA", "BB    BBBB", "CCBBBBCCCC", "DDCCCCDDDD", "EEEEEEEEEE"}},
        ScrollCase{"one_row_is_blanked",
                   false,
                   2,
                   0,
                   2,
                   9,
                   {"AAAAAAAAAA", "BBBBBBBBBB", "          ", "DDDDDDDDDD", "EEEEEEEEEE"}},
        ScrollCase{"clipped_to_the_screen",
                   false,
                   -3,
                   -1,
                   1,
                   3,
                   {"BBBBAAAAAA", "    BBBBBB", "CCCCCCCCCC", "DDDDDDDDDD", "EEEEEEEEEE"}}),
    [](const auto& case_info) { return std::string(case_info.param.name); });

TEST(ScrollRect, NewLineGetsTheAttribute) {
  Session s;
  plat::scroll_rect(false, 0, 0, 24, 79, 0x17);
  EXPECT_EQ(s.attr(24, 0), 0x17);
  // Only the row that scrolled in gets the given attribute; row 23 has the one that moved up with
  // its cells.
  EXPECT_EQ(s.attr(23, 0), 0x07);
}

}  // namespace
