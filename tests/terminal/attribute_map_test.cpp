/*
 * Checks how PC text attributes become terminal escape sequences. style_of turns an attribute
 * byte, the video mode and the colour depth into a style; sgr_of writes that style out in full
 * from a reset, and sgr_change writes only the step from one style to another. The same depth has
 * to go to both stages, since it decides whether brightness is a colour of its own or bold.
 */
#include "platform/terminal/attribute_map.h"

#include <gtest/gtest.h>

namespace plat::term {
namespace {

// The two orders swap the bits for red and blue: IBM 1 (blue) is ANSI 4, IBM 4 (red) is ANSI 1,
// and bit 3 stays the bright bit.
TEST(AttributeMap, IbmColoursInAnsiOrder) {
  // IBM: black, blue, green, cyan, red, magenta, brown, light grey, then the bright ones.
  const int expected[16] = {0, 4, 2, 6, 1, 5, 3, 7, 8, 12, 10, 14, 9, 13, 11, 15};
  for (int ibm = 0; ibm < 16; ++ibm) EXPECT_EQ(ansi_colour(ibm), expected[ibm]) << ibm;
}

// The low four bits of attr are the foreground, the high four the background. 0x6E is 14 on 6, in
// ANSI order 11 on 3, hence 93 (90 + 3) and 43 (40 + 3).
struct SgrCase {
  uint8_t attr;
  bool mono;
  ColourDepth depth;
  const char* sgr;
};

const SgrCase SGR_CASES[] = {
    {0x07, false, ColourDepth::Sixteen, "\x1b[0;37;40m"},
    {0x1F, false, ColourDepth::Sixteen, "\x1b[0;97;44m"},   // bright white on blue
    {0x4C, false, ColourDepth::Sixteen, "\x1b[0;91;41m"},   // light red on red
    {0x6E, false, ColourDepth::Sixteen, "\x1b[0;93;43m"},   // yellow on brown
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
};

TEST(AttributeMap, SequenceOfEachAttribute) {
  for (const SgrCase& c : SGR_CASES) {
    EXPECT_EQ(sgr_of(style_of(c.attr, c.mono, c.depth), c.depth), c.sgr)
        << std::hex << int(c.attr) << (c.mono ? " mono" : "") << " depth "
        << static_cast<int>(c.depth);
  }
}

TEST(AttributeMap, InvisibleMonochromeAttributes) {
  // These have no bit left under the mask 0x77: brightness and blinking alone do not make a
  // character visible.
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
  };
  // Equal styles must give an empty string. At eight colours 0x17 to 0x1F changes only bold, so 1
  // turns it on and 22 off. The last case sends a reset although both full sequences are the same.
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
  };
  for (const Change& c : cases) {
    EXPECT_EQ(
        sgr_change(style_of(c.from, c.mono, c.depth), style_of(c.to, c.mono, c.depth), c.depth),
        c.sgr)
        << std::hex << int(c.from) << " to " << int(c.to);
  }
}

}  // namespace
}  // namespace plat::term
