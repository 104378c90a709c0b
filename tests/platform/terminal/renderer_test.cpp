#include "platform/terminal/renderer.h"

#include <gtest/gtest.h>

#include <array>
#include <random>
#include <string>

#include "platform/pc/cp437.h"
#include "testing/terminal_model.h"

namespace plat::term {
namespace {

using testing::TerminalModel;

class RendererTest : public ::testing::Test {
 protected:
  RendererTest() { blank(0x07); }

  void blank(uint8_t attr) {
    for (int i = 0; i < SCREEN_CELLS; ++i) {
      cells_[2 * i] = ' ';
      cells_[2 * i + 1] = attr;
    }
  }
  void put(int row, int col, uint8_t ch, uint8_t attr) {
    cells_[2 * (row * SCREEN_COLS + col)] = ch;
    cells_[2 * (row * SCREEN_COLS + col) + 1] = attr;
  }
  std::string update(Renderer& r, Cursor cursor = {0, 0, CursorShape::Hidden}) {
    std::string out;
    r.update(cells_.data(), mono_, cursor, out);
    return out;
  }

  // Every cell of the model shows what the cell memory holds, in the style its attribute maps to.
  // skip_bottom_right: the terminal cannot show that cell without scrolling.
  void expect_model_matches(const TerminalModel& m, ColourDepth depth, const char* where,
                            bool skip_bottom_right = false) {
    int faults = 0;
    for (int r = 0; r < SCREEN_ROWS && faults < 5; ++r) {
      for (int c = 0; c < SCREEN_COLS && faults < 5; ++c) {
        if (skip_bottom_right && r == SCREEN_ROWS - 1 && c == SCREEN_COLS - 1) continue;
        uint8_t ch = cells_[2 * (r * SCREEN_COLS + c)];
        uint8_t attr = cells_[2 * (r * SCREEN_COLS + c) + 1];
        CellStyle want = style_of(attr, mono_, depth);
        char32_t glyph = (ch == 0 || ch == 0x20 || want.invisible) ? U' ' : cp437_to_unicode(ch);
        if (want.invisible) want = CellStyle{};
        // On a blank only the background, reverse and underline show (and the foreground in
        // reverse).
        CellStyle shown = m.style(r, c);
        if (glyph == U' ') {
          shown.bold = want.bold = false;
          if (!want.reverse) shown.fg = want.fg = -1;
        }
        if (m.ch(r, c) != glyph || !(shown == want)) {
          ADD_FAILURE() << where << ": cell " << r << "," << c << " shows U+" << std::hex
                        << uint32_t(m.ch(r, c)) << " for code " << int(ch) << " attr " << int(attr);
          ++faults;
        }
      }
    }
    EXPECT_TRUE(m.unknown().empty()) << where << ": " << m.unknown().front();
    EXPECT_EQ(m.scrolled(), 0) << where;
  }

  std::array<uint8_t, SCREEN_BYTES> cells_{};
  bool mono_ = false;
};

TEST_F(RendererTest, FirstUpdateClearsAndDrawsEveryColouredCell) {
  Renderer r({});
  std::string out = update(r);
  EXPECT_TRUE(out.starts_with("\x1b[0m\x1b[H\x1b[2J")) << out.substr(0, 20);
  TerminalModel m(100, 30);
  m.feed(out);
  expect_model_matches(m, ColourDepth::Sixteen, "first update");
  EXPECT_EQ(r.stats().cells_changed, uint64_t(SCREEN_CELLS));
}

TEST_F(RendererTest, MonochromeBlankScreenCostsAlmostNothing) {
  mono_ = true;
  Renderer r({});
  std::string out = update(r);
  EXPECT_EQ(out, "\x1b[0m\x1b[H\x1b[2J\x1b[?25l");
}

struct OneChange {
  const char* what;
  int row, col;
  uint8_t ch, attr;
  Cursor cursor;
  std::string bytes;
};

TEST_F(RendererTest, BytesForOneCellChange) {
  const OneChange cases[] = {
      {"same attribute", 10, 40, 'X', 0x07, {0, 0, CursorShape::Hidden}, "\x1b[11;41HX"},
      {"new attribute", 10, 40, 'X', 0x1F, {0, 0, CursorShape::Hidden}, "\x1b[11;41H\x1b[97;44mX"},
      {"box drawing", 0, 0, 0xC9, 0x07, {0, 0, CursorShape::Hidden}, "\x1b[H\xe2\x95\x94"},
      {"cursor follows", 3, 5, 'a', 0x07, {3, 6, CursorShape::Hidden}, "\x1b[4;6Ha"},
      {"cursor shown after",
       3,
       5,
       'a',
       0x07,
       {3, 6, CursorShape::Underline},
       "\x1b[4;6Ha\x1b[?25h\x1b[3 q"},
      {"cursor elsewhere",
       3,
       5,
       'a',
       0x07,
       {20, 0, CursorShape::Block},
       "\x1b[4;6Ha\x1b[21H\x1b[?25h\x1b[1 q"},
  };
  for (const OneChange& c : cases) {
    blank(0x07);
    Renderer r({});
    update(r);
    put(c.row, c.col, c.ch, c.attr);
    EXPECT_EQ(update(r, c.cursor), c.bytes) << c.what;
    EXPECT_LE(c.bytes.size(), 36u) << c.what;
    EXPECT_EQ(update(r, c.cursor), "") << c.what << ": nothing changed, nothing sent";
  }
}

TEST_F(RendererTest, ShortGapsAreRewrittenLongOnesSkipped) {
  Renderer r({});
  update(r);
  put(5, 10, 'A', 0x07);
  put(5, 13, 'B', 0x07);  // two unchanged blanks between: cheaper to write them again
  put(5, 40, 'C', 0x07);  // far: a move along the row
  put(6, 0, 'D', 0x07);   // next row, first column
  EXPECT_EQ(update(r), "\x1b[6;11HA  B\x1b[26CC\r\nD");
}

TEST_F(RendererTest, MovesAfterTheLastColumnAreAbsolute) {
  // On an 80-column terminal the cursor waits at the right edge after column 79.
  Renderer r({});
  update(r);
  put(2, 79, 'E', 0x07);
  put(3, 0, 'F', 0x07);
  put(3, 2, 'G', 0x07);
  std::string out = update(r);
  TerminalModel m(80, 25);
  blank(0x07);
  Renderer fresh({});
  m.feed(update(fresh));
  put(2, 79, 'E', 0x07);
  put(3, 0, 'F', 0x07);
  put(3, 2, 'G', 0x07);
  m.feed(update(fresh));
  expect_model_matches(m, ColourDepth::Sixteen, "after the last column");
  EXPECT_EQ(out, "\x1b[3;80HE\r\nF G");
}

TEST_F(RendererTest, EagerWrapAfterTheLastColumn) {
  // The cursor is already on the next row: only an absolute move is safe.
  RenderCaps caps;
  caps.eager_wrap = true;
  Renderer r(caps);
  update(r);
  put(2, 79, 'E', 0x07);
  put(3, 0, 'F', 0x07);
  EXPECT_EQ(update(r), "\x1b[3;80HE\x1b[4HF");
}

TEST_F(RendererTest, BottomRightCellIsNotWrittenWhereItScrolls) {
  RenderCaps caps;
  caps.eager_wrap = true;
  Renderer r(caps);
  update(r);
  put(24, 79, 'Z', 0x07);
  put(24, 78, 'Y', 0x07);
  // The cursor stayed after column 78: Y goes one back, Z is left out.
  EXPECT_EQ(update(r), "\x1b[DY");
}

TEST_F(RendererTest, BottomRightCellIsPushedIntoPlaceWithInsertCharacter) {
  RenderCaps caps;
  caps.eager_wrap = true;
  caps.insert_char = "\x1b[@";
  Renderer r(caps);
  update(r);
  put(24, 79, 'Z', 0x1F);
  put(24, 78, 'Y', 0x07);
  // Z at column 78, back one, a blank inserted before it, then Y: the cursor never reaches
  // column 79.
  EXPECT_EQ(update(r), "\x1b[DY\x1b[D\x1b[97;44mZ\x1b[D\x1b[@\x1b[37;40mY");
}

TEST_F(RendererTest, AsciiGlyphsOutsideUtf8) {
  RenderCaps caps;
  caps.utf8 = false;
  Renderer r(caps);
  update(r);
  put(0, 0, 0xC9, 0x07);
  put(0, 1, 0xCD, 0x07);
  put(0, 2, 0x82, 0x07);  // é
  EXPECT_EQ(update(r), "\x1b[H+-e");
}

TEST_F(RendererTest, TerminfoMovesWhenTheTerminalIsNotAnsi) {
  RenderCaps caps;
  caps.move = [](int row, int col) {
    return "<" + std::to_string(row) + "," + std::to_string(col) + ">";
  };
  Renderer r(caps);
  update(r);
  put(1, 1, 'a', 0x07);
  put(1, 30, 'b', 0x07);
  EXPECT_EQ(update(r), "<1,1>a<1,30>b");
}

TEST_F(RendererTest, VideoModeChangeRedrawsAll) {
  Renderer r({});
  update(r);
  mono_ = true;
  std::string out = update(r);
  EXPECT_TRUE(out.starts_with("\x1b[0m\x1b[H\x1b[2J"));
}

// Windows shown and hidden, text written, attributes changed, in random order: after each
// update the terminal shows exactly the cell memory.
TEST_F(RendererTest, TerminalAlwaysShowsTheCellMemory) {
  struct Setup {
    const char* name;
    bool mono;
    int cols, rows;
    bool eager_wrap;
    bool bce;
    bool insert = false;  // the terminal can insert a character
  };
  const Setup setups[] = {
      {"colour 80x25", false, 80, 25, false, false},
      {"colour 100x30", false, 100, 30, false, false},
      {"monochrome 80x25", true, 80, 25, false, false},
      {"colour 80x25 eager wrap", false, 80, 25, true, false},
      {"colour 80x25 eager wrap inserting", false, 80, 25, true, false, true},
      {"colour erasing in colour", false, 100, 30, false, true},
      {"monochrome erasing in colour", true, 80, 25, false, true},
  };
  for (const Setup& s : setups) {
    mono_ = s.mono;
    blank(0x07);
    RenderCaps caps;
    caps.terminal_cols = s.cols;
    caps.terminal_rows = s.rows;
    caps.eager_wrap = s.eager_wrap;
    caps.erase_in_colour = s.bce;
    if (s.insert) caps.insert_char = "\x1b[@";
    Renderer r(caps);
    TerminalModel m(s.cols, s.rows, s.eager_wrap, s.bce);
    std::mt19937 rng(1234);
    auto pick = [&rng](int lo, int hi) { return std::uniform_int_distribution<int>(lo, hi)(rng); };
    const uint8_t attrs[] = {0x07, 0x0F, 0x70, 0x01, 0x00, 0x1F, 0x2E, 0x4C, 0x08, 0x9F};
    std::vector<std::array<uint8_t, SCREEN_BYTES>> saved;
    for (int step = 0; step < 300; ++step) {
      int op = pick(0, 9);
      if (op < 3) {  // a window: a filled rectangle with a frame
        saved.push_back(cells_);
        int top = pick(0, 20), left = pick(0, 70);
        int bottom = pick(top + 1, 24), right = pick(left + 2, 79);
        uint8_t attr = attrs[pick(0, 9)];
        for (int rr = top; rr <= bottom; ++rr) {
          for (int cc = left; cc <= right; ++cc) {
            bool edge = rr == top || rr == bottom || cc == left || cc == right;
            put(rr, cc, edge ? 0xCD : ' ', attr);
          }
        }
      } else if (op < 5 && !saved.empty()) {  // hide the last one
        cells_ = saved.back();
        saved.pop_back();
      } else if (op < 8) {  // a few characters
        int row = pick(0, 24), col = pick(0, 79);
        for (int k = pick(1, 12); k > 0 && col < 80; --k, ++col) {
          put(row, col, static_cast<uint8_t>(pick(1, 255)), attrs[pick(0, 9)]);
        }
      } else {  // a selection bar: attributes only
        int row = pick(0, 24);
        uint8_t attr = attrs[pick(0, 9)];
        for (int col = pick(0, 40); col < 80; ++col) cells_[2 * (row * 80 + col) + 1] = attr;
      }
      Cursor cursor{pick(0, 24), pick(0, 79), static_cast<CursorShape>(pick(0, 2))};
      m.feed(update(r, cursor));
      std::string where = std::string(s.name) + " step " + std::to_string(step);
      expect_model_matches(m, ColourDepth::Sixteen, where.c_str(), s.eager_wrap && !s.insert);
      if (cursor.shape != CursorShape::Hidden) {
        EXPECT_EQ(m.cursor_row(), cursor.row) << where;
        EXPECT_EQ(m.cursor_col(), cursor.col) << where;
        EXPECT_TRUE(m.cursor_visible()) << where;
        EXPECT_EQ(m.cursor_style(), cursor.shape == CursorShape::Block ? 1 : 3) << where;
      } else {
        EXPECT_FALSE(m.cursor_visible()) << where;
      }
      if (::testing::Test::HasFailure()) return;
    }
  }
}

// A terminal with one visible cursor (a VT220: both shapes are "cursor on") gets nothing when
// the program changes between block and underline; hiding and showing still go out, and a
// terminal with shapes gets each change.
TEST_F(RendererTest, CursorShapeSentOnlyWhenTheTerminalShowsADifference) {
  RenderCaps one_shape;
  one_shape.cursor_hidden = "\x1b[?25l";
  one_shape.cursor_block = "\x1b[?25h";
  one_shape.cursor_underline = "\x1b[?25h";
  Renderer plain(one_shape);
  update(plain, {3, 4, CursorShape::Underline});
  EXPECT_EQ(update(plain, {3, 4, CursorShape::Block}), "");
  EXPECT_EQ(update(plain, {3, 4, CursorShape::Underline}), "");
  EXPECT_EQ(update(plain, {3, 4, CursorShape::Hidden}), "\x1b[?25l");
  EXPECT_EQ(update(plain, {3, 4, CursorShape::Block}), "\x1b[?25h");

  Renderer shaped({});
  update(shaped, {3, 4, CursorShape::Underline});
  EXPECT_EQ(update(shaped, {3, 4, CursorShape::Block}), "\x1b[?25h\x1b[1 q");
  EXPECT_EQ(update(shaped, {3, 4, CursorShape::Block}), "");
}

// Where the terminal ends attributes only with SGR 0, the renderer never sends 22, 24 or 27,
// and the screen still comes out right.
TEST_F(RendererTest, AttributesEndWithTheWholeStyleWhereTheTerminalHasNoWayToEndOne) {
  RenderCaps vt100;
  vt100.depth = ColourDepth::None;
  vt100.ends_attributes_alone = false;
  Renderer r(vt100);
  mono_ = true;
  for (int c = 0; c < SCREEN_COLS; ++c)
    put(5, c, 'a', c % 3 == 0 ? 0x70 : c % 3 == 1 ? 0x0F : 0x01);
  std::string out = update(r);
  for (int c = 0; c < SCREEN_COLS; ++c) put(5, c, 'b', c % 2 == 0 ? 0x07 : 0x7F);
  out += update(r);
  for (const char* ending : {"22", "24", "27"}) {
    EXPECT_EQ(out.find(std::string(";") + ending + "m"), std::string::npos) << ending;
    EXPECT_EQ(out.find(std::string("[") + ending + "m"), std::string::npos) << ending;
    EXPECT_EQ(out.find(std::string("[") + ending + ";"), std::string::npos) << ending;
    EXPECT_EQ(out.find(std::string(";") + ending + ";"), std::string::npos) << ending;
  }
  TerminalModel m(100, 30);
  m.feed(out);
  expect_model_matches(m, ColourDepth::None, "vt100");
}

}  // namespace
}  // namespace plat::term
