/*
 * Checks two string helpers: char_index, which gives the zero-based place of a character or -1,
 * and put_field, which overwrites part of a string in place and can lengthen it.
 */
#include <cstdio>
#include <cstring>
#include <string>

#include "textwin_fixture.h"

namespace {

TEST(CharIndex, FindsTheFirstOccurrence) {
  struct Case {
    const char* text;
    char ch;
    int index;
  };
  // Case matters, and the terminating zero is not found, unlike with strchr.
  constexpr Case CASES[] = {{"IWEDF", 'E', 2}, {"IWEDF", 'X', -1}, {"IWEDF", 'I', 0},
                            {"IWEDF", 'F', 4}, {"IWEDF", 'e', -1}, {"IWEDF", '\0', -1},
                            {"", 'I', -1},     {"ABAB", 'B', 1}};
  for (const Case& c : CASES) EXPECT_EQ(char_index(c.text, c.ch), c.index) << c.text << c.ch;
}

TEST(PutField, WritesAtAPosition) {
  struct Case {
    const char* what;
    const char* text;
    int position, count;
    const char* value;
    const char* result;  // nullptr: no result, text unchanged
  };
  // The position may equal the length, which appends, but not exceed it. No more than count
  // characters are written, and a shorter value is not padded: "96" leaves the final 00 of 2400.
  constexpr Case CASES[] = {
      {"short value keeps the rest", "Baud     2400", 9, 4, "96", "Baud     9600"},
      {"count cuts the value", "abcdef", 2, 2, "XYZ", "abXYef"},
      {"appends at the end", "abc", 3, 5, "de", "abcde"},
      {"text shorter than the position", "abc", 4, 2, "de", nullptr},
      {"past the old end", "abcd", 3, 4, "WXYZ", "abcWXYZ"},
      {"empty value", "abc", 1, 3, "", "abc"},
  };
  for (const Case& c : CASES) {
    SCOPED_TRACE(c.what);
    // Larger than the texts need, since put_field can write past the old end.
    char text[64] = {};
    std::strcpy(text, c.text);
    char* result = put_field(text, c.position, c.count, c.value);
    if (c.result == nullptr) {
      EXPECT_EQ(result, nullptr);
      EXPECT_STREQ(text, c.text);
    } else {
      EXPECT_EQ(result, text);
      EXPECT_STREQ(text, c.result);
    }
  }
}

// The settings form's rows: a label padded to 25 characters gets its 7-character value at 22.
TEST(PutField, ValueOnAPaddedLabel) {
  char text[41] = {};
  std::snprintf(text, sizeof text, "%-25s", "COM Port");
  ASSERT_EQ(std::strlen(text), 25u);
  ASSERT_EQ(put_field(text, 22, 7, "      1"), text);
  // The label has 8 characters, so 14 blanks lead up to position 22. The value covers the last
  // three padding blanks and extends the string to 29.
  EXPECT_EQ(std::string(text), std::string("COM Port") + std::string(14, ' ') + "      1");
}

}  // namespace
