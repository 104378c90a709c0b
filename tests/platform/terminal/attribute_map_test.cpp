#include "platform/terminal/attribute_map.h"

#include <gtest/gtest.h>

#include "testing/escaped_bytes.h"

namespace plat::term {
namespace {

TEST(AttributeMap, IbmColoursInAnsiOrder) {
  // IBM: black, blue, green, cyan, red, magenta, brown, light grey, then the bright ones.
  const int expected[16] = {0, 4, 2, 6, 1, 5, 3, 7, 8, 12, 10, 14, 9, 13, 11, 15};
  for (int ibm = 0; ibm < 16; ++ibm) EXPECT_EQ(ansi_colour(ibm), expected[ibm]) << ibm;
}

struct SgrCase {
  uint8_t attr;
  bool mono;
  ColourDepth depth;
  const char* sgr;
};

const SgrCase SGR_CASES[] = {
    {0x07, false, ColourDepth::Sixteen, "\x1b[0;37;40m"},
    {0x1F, false, ColourDepth::Sixteen, "\x1b[0;97;44m"},  // bright white on blue
    {0x4C, false, ColourDepth::Sixteen, "\x1b[0;97;41m"},  // light red on red is faint: white
    {0x6E, false, ColourDepth::Sixteen, "\x1b[0;30;43m"},  // yellow on brown is faint: black
    {0x7F, false, ColourDepth::Sixteen, "\x1b[0;30;47m"},  // white on light grey: black
    {0x7F, false, ColourDepth::Eight, "\x1b[0;30;47m"},
    {0x2E, false, ColourDepth::Eight, "\x1b[0;1;33;42m"},   // yellow on green is clear enough
    {0x77, false, ColourDepth::Sixteen, "\x1b[0;37;47m"},   // a colour on itself, as meant
    {0x9F, false, ColourDepth::Sixteen, "\x1b[0;97;104m"},  // bright background
    {0x08, false, ColourDepth::Sixteen, "\x1b[0;90;40m"},   // the shadow
    {0x1F, false, ColourDepth::Eight, "\x1b[0;1;37;44m"},   // bright through bold
    {0x9F, false, ColourDepth::Eight, "\x1b[0;1;37;44m"},   // no bright background
    {0x35, false, ColourDepth::Eight, "\x1b[0;35;46m"},
    // The monochrome adapter's meanings.
    {0x07, true, ColourDepth::Sixteen, "\x1b[0m"},
    {0x0F, true, ColourDepth::Sixteen, "\x1b[0;1m"},
    {0x70, true, ColourDepth::Sixteen, "\x1b[0;7m"},
    {0x01, true, ColourDepth::Sixteen, "\x1b[0;4m"},
    {0x09, true, ColourDepth::Sixteen, "\x1b[0;1;4m"},
    {0x00, true, ColourDepth::Sixteen, "\x1b[0m"},
    {0x87, true, ColourDepth::Sixteen, "\x1b[0m"},  // blinking is not shown
    // A terminal without colour shows colour attributes by the same meanings.
    {0x2F, false, ColourDepth::None, "\x1b[0;1;7m"},
    {0x70, false, ColourDepth::None, "\x1b[0;7m"},
    {0x7F, true, ColourDepth::Sixteen, "\x1b[0;1;7m"},  // bright white on grey: reverse
    // The adapter's colours by palette entry and by value.
    {0x7F, false, ColourDepth::Indexed256, "\x1b[0;38;5;231;48;5;248m"},
    {0x1E, false, ColourDepth::Indexed256, "\x1b[0;38;5;227;48;5;19m"},
    {0x6F, false, ColourDepth::Direct, "\x1b[0;38;2;255;255;255;48;2;170;85;0m"},
};

TEST(AttributeMap, SequenceOfEachAttribute) {
  for (const SgrCase& c : SGR_CASES) {
    EXPECT_EQ(sgr_of(style_of(c.attr, c.mono, c.depth), c.depth), c.sgr)
        << std::hex << int(c.attr) << (c.mono ? " mono" : "") << " depth "
        << static_cast<int>(c.depth);
  }
}

// Where the terminal's own colours are drawn, no text is fainter than 2:1 against its background
// in the usual palette, unless the attribute puts a colour on itself.
TEST(AttributeMap, TextOnTheTerminalsOwnColoursStaysReadable) {
  for (ColourDepth depth : {ColourDepth::Eight, ColourDepth::Sixteen}) {
    for (int a = 0; a < 256; ++a) {
      CellStyle s = style_of(static_cast<uint8_t>(a), false, depth);
      int fg = s.fg, bg = s.bg;
      if (fg == bg) continue;
      EXPECT_GE(typical_contrast(fg, bg), 2.0)
          << std::hex << a << " depth " << static_cast<int>(depth);
    }
  }
  EXPECT_LT(typical_contrast(15, 7), 2.0);  // what the bar of a menu was: 1.26
  EXPECT_NEAR(typical_contrast(0, 15), 21.0, 1e-9);
}

TEST(AttributeMap, NearestPaletteEntries) {
  // In ANSI order; grey and dark grey are nearer to the grey ramp than to the cube.
  const int expected[16] = {16,  124, 34, 130, 19, 127, 37, 248,
                            240, 203, 83, 227, 63, 207, 87, 231};
  for (int ansi = 0; ansi < 16; ++ansi) EXPECT_EQ(palette_index(ansi), expected[ansi]) << ansi;
  EXPECT_EQ(adapter_rgb(3), (Rgb{0xAA, 0x55, 0x00}));  // brown
}

TEST(AttributeMap, DepthFromTheEntryAndTheSettings) {
  struct DepthCase {
    int colours;
    bool direct, terminal_palette;
    ColourDepth depth;
  };
  const DepthCase cases[] = {
      {-1, false, false, ColourDepth::None},    {2, true, false, ColourDepth::None},
      {8, false, false, ColourDepth::Eight},    {8, true, false, ColourDepth::Eight},
      {16, false, false, ColourDepth::Sixteen}, {256, false, false, ColourDepth::Indexed256},
      {256, true, false, ColourDepth::Direct},  {1 << 24, false, false, ColourDepth::Direct},
      {256, false, true, ColourDepth::Sixteen}, {256, true, true, ColourDepth::Sixteen},
  };
  for (const DepthCase& c : cases) {
    EXPECT_EQ(colour_depth_of(c.colours, c.direct, c.terminal_palette), c.depth)
        << c.colours << (c.direct ? " direct" : "") << (c.terminal_palette ? " kept" : "");
  }
}

// Each window's text and its highlight, in the colour display setting: without colour the bar
// must still stand out from the text around it.
TEST(AttributeMap, HighlightsShowWithoutColour) {
  const std::pair<uint8_t, uint8_t> pairs[] = {
      {0x2F, 0x1F}, {0x2F, 0x4F}, {0x1F, 0x7F}, {0x5F, 0x7F}, {0x70, 0x0E}, {0x0F, 0x70},
  };
  for (auto [text, bar] : pairs) {
    for (bool mono : {true, false}) {
      EXPECT_NE(style_of(text, mono, ColourDepth::None), style_of(bar, mono, ColourDepth::None))
          << std::hex << int(text) << " and " << int(bar);
    }
  }
}

TEST(AttributeMap, InvisibleMonochromeAttributes) {
  for (uint8_t attr : {0x00, 0x08, 0x80, 0x88}) {
    EXPECT_TRUE(style_of(attr, true, ColourDepth::Sixteen).invisible) << int(attr);
  }
  for (uint8_t attr : {0x07, 0x70, 0x01, 0x0F}) {
    EXPECT_FALSE(style_of(attr, true, ColourDepth::Sixteen).invisible) << int(attr);
  }
}

TEST(AttributeMap, ChangesSendOnlyWhatDiffers) {
  struct Change {
    uint8_t from, to;
    bool mono;
    ColourDepth depth;
    const char* sgr;
    bool ends_alone = true;
  };
  const Change cases[] = {
      {0x1F, 0x1F, false, ColourDepth::Sixteen, ""},
      {0x1F, 0x1E, false, ColourDepth::Sixteen, "\x1b[93m"},
      {0x1F, 0x2F, false, ColourDepth::Sixteen, "\x1b[42m"},
      {0x17, 0x1F, false, ColourDepth::Eight, "\x1b[1m"},
      {0x1F, 0x17, false, ColourDepth::Eight, "\x1b[22m"},
      {0x07, 0x09, true, ColourDepth::Sixteen, "\x1b[1;4m"},
      {0x0F, 0x07, true, ColourDepth::Sixteen, "\x1b[0m"},  // shorter than 22
      {0x07, 0x70, true, ColourDepth::Sixteen, "\x1b[7m"},
      {0x07, 0x00, true, ColourDepth::Sixteen, "\x1b[0m"},
      {0x1F, 0x2F, false, ColourDepth::Indexed256, "\x1b[48;5;34m"},
      {0x1F, 0x1E, false, ColourDepth::Direct, "\x1b[38;2;255;255;85m"},
      // A terminal that ends attributes only all at once (a VT100) sets the rest again; one
      // that only begins an attribute needs no reset.
      {0x70, 0x0F, true, ColourDepth::None, "\x1b[0;1m", false},
      {0x7F, 0x70, true, ColourDepth::None, "\x1b[0;7m", false},
      {0x0F, 0x09, true, ColourDepth::None, "\x1b[4m", false},
      {0x07, 0x7F, true, ColourDepth::None, "\x1b[1;7m", false},
      {0x1F, 0x17, false, ColourDepth::Eight, "\x1b[0;37;44m", false},
  };
  for (const Change& c : cases) {
    EXPECT_EQ(sgr_change(style_of(c.from, c.mono, c.depth), style_of(c.to, c.mono, c.depth),
                         c.depth, c.ends_alone),
              c.sgr)
        << std::hex << int(c.from) << " to " << int(c.to);
  }
}

// An entry's own strings, as the Linux console's and xterm-direct's entries spell them: bold
// ends only with the entry's reset (no entry has a string for SGR 22), the rest of the style set
// again after it; plain SGR strings that follow each other are joined, onto the end of a reset
// that ends with one, never past one that ends otherwise (the console's shift-in).
TEST(AttributeMap, EntryStringsAreSentJoinedAndBoldEndsWithTheReset) {
  SgrSequences linux_console = portable_sgr(ColourDepth::Eight, false);
  linux_console.reset = "\x1b[m\x0f";
  linux_console.end_underline = "\x1b[24m";
  linux_console.end_reverse = "\x1b[27m";
  SgrSequences direct = portable_sgr(ColourDepth::Direct, false);
  direct.reset = "\x1b(B\x1b[m";
  direct.fg[14] = "\x1b[38:2::85:255:255m";
  direct.bg[4] = "\x1b[48:2::0:0:170m";
  struct Case {
    const SgrSequences& sgr;
    uint8_t from, to;
    bool mono;
    const char* sent;
  };
  const Case cases[] = {
      {linux_console, 0x1F, 0x17, false, "\x1b[m\x0f\x1b[37;44m"},  // bright white to grey
      {linux_console, 0x17, 0x1F, false, "\x1b[1m"},
      {linux_console, 0x0F, 0x07, true, "\x1b[m\x0f"},
      {linux_console, 0x09, 0x0F, true, "\x1b[24m"},  // underlining ends alone
      {linux_console, 0x07, 0x09, true, "\x1b[1;4m"},
      {direct, 0x07, 0x1B, false, "\x1b[38:2::85:255:255;48:2::0:0:170m"},
  };
  for (const Case& c : cases) {
    const CellStyle from = style_of(c.from, c.mono, c.sgr.depth);
    const CellStyle to = style_of(c.to, c.mono, c.sgr.depth);
    EXPECT_EQ(qurel_test::printable(sgr_change(from, to, c.sgr)), qurel_test::printable(c.sent))
        << std::hex << int(c.from) << " to " << int(c.to);
  }
  EXPECT_EQ(qurel_test::printable(sgr_of(style_of(0x1B, false, ColourDepth::Direct), direct)),
            qurel_test::printable("\x1b(B\x1b[0;38:2::85:255:255;48:2::0:0:170m"));
  EXPECT_EQ(qurel_test::printable(sgr_of(style_of(0x1F, false, ColourDepth::Eight), linux_console)),
            qurel_test::printable("\x1b[m\x0f\x1b[1;37;44m"));
}

}  // namespace
}  // namespace plat::term
