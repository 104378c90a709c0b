// Code page 437 as Unicode and as plain ASCII.
#include <gtest/gtest.h>

#include "platform/pc/cp437.h"

namespace {

TEST(Cp437, EveryCodeRoundTrips) {
  for (int c = 0; c < 256; ++c) {
    const char32_t u = plat::cp437_to_unicode(static_cast<uint8_t>(c));
    EXPECT_EQ(plat::unicode_to_cp437(u), c) << "code " << c;
  }
}

TEST(Cp437, GlyphsAndLetters) {
  struct Case {
    uint8_t code;
    char32_t unicode;
    char ascii;
  };
  // Several codes share one ASCII character: shades and the full block all become '#', and single
  // and double lines look alike. The ASCII form can therefore not be turned back.
  const Case cases[] = {
      {0x01, U'\u263A', 'o'}, {0x10, U'\u25BA', '>'}, {0x1B, U'\u2190', '<'},
      {0x41, U'A', 'A'},      {0x7F, U'\u2302', '^'}, {0x80, U'\u00C7', 'C'},
      {0x81, U'\u00FC', 'u'}, {0xA5, U'\u00D1', 'N'}, {0xB0, U'\u2591', '#'},
      {0xB1, U'\u2592', '#'}, {0xB3, U'\u2502', '|'}, {0xBA, U'\u2551', '|'},
      {0xC4, U'\u2500', '-'}, {0xCD, U'\u2550', '-'}, {0xC9, U'\u2554', '+'},
      {0xDA, U'\u250C', '+'}, {0xDB, U'\u2588', '#'}, {0xE1, U'\u00DF', 'B'},
      {0xF8, U'\u00B0', 'o'}, {0xFF, U'\u00A0', ' '},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(plat::cp437_to_unicode(c.code), c.unicode) << int(c.code);
    EXPECT_EQ(plat::cp437_to_ascii(c.code), c.ascii) << int(c.code);
  }
}

TEST(Cp437, AsciiIsPrintableAndKeepsAscii) {
  for (int c = 0; c < 256; ++c) {
    const char a = plat::cp437_to_ascii(static_cast<uint8_t>(c));
    EXPECT_TRUE(a >= 0x20 && a < 0x7F) << "code " << c;
    if (c >= 0x20 && c < 0x7F) {
      EXPECT_EQ(a, c);
    }
  }
}

TEST(Cp437, CharactersOutsideTheCodePageHaveNoCode) {
  EXPECT_EQ(plat::unicode_to_cp437(U'\u20AC'), std::nullopt);  // euro sign
  // Code 10 stands for a picture and not for a line feed, so control characters have to be dealt
  // with before text is converted.
  EXPECT_EQ(plat::unicode_to_cp437(U'\n'), std::nullopt);
  EXPECT_EQ(plat::unicode_to_cp437(U'\U0001F600'), std::nullopt);
}

TEST(Cp437, Utf8Encoding) {
  EXPECT_EQ(plat::cp437_to_utf8("a\xC9\xCD\xBB\x01"), "a\u2554\u2550\u2557\u263A");
  std::string out;
  plat::append_utf8(out, U'\U0001F600');
  EXPECT_EQ(out, "\xF0\x9F\x98\x80");
  // Code 0 is a visible blank, never a NUL byte in the text.
  EXPECT_EQ(plat::cp437_to_utf8(std::string(1, '\0')).find('\0'), std::string::npos);
}

}  // namespace
