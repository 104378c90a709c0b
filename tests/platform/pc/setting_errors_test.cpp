// Bad setting values in the one-line setup errors: quoted, with their control bytes escaped, so
// that a line feed cannot break the line and an escape sequence never reaches the terminal.
#include <gtest/gtest.h>

#include <functional>
#include <string>

#include "platform/pc/clock.h"
#include "platform/pc/screen.h"
#include "platform/settings/quoted_setting.h"
#include "platform/settings/setup_error.h"

namespace {

TEST(QuotedSetting, EscapesControlBytesOnly) {
  struct Case {
    std::string value;
    std::string quoted;
  };
  const Case cases[] = {
      {"mono", "\"mono\""},
      {"", "\"\""},
      {"two\nlines\r", "\"two\\x0alines\\x0d\""},
      {"\x1b[2J\x07", "\"\\x1b[2J\\x07\""},
      {std::string("a\0b", 3), "\"a\\x00b\""},
      {"\x7f", "\"\\x7f\""},
      {"caf\xc3\xa9 \\ \"", "\"caf\xc3\xa9 \\ \"\""},  // text beyond ASCII and quotes stay
  };
  for (const Case& c : cases) EXPECT_EQ(plat::quoted_setting(c.value), c.quoted) << c.value;
}

TEST(SetupErrors, QuoteTheValueWithItsControlBytesEscaped) {
  struct Case {
    const char* setting;
    std::function<void(const std::string&)> parse;
  };
  const Case cases[] = {
      {"QUREL_PACE", [](const std::string& v) { plat::parse_pace(v); }},
      {"QUREL_VIDEO", [](const std::string& v) { plat::video_mode_from_setting(v); }},
  };
  for (const Case& c : cases) {
    try {
      c.parse("1\n\x1b[2J");
      ADD_FAILURE() << c.setting << " accepted the value";
    } catch (const plat::SetupError& e) {
      const std::string what = e.what();
      EXPECT_NE(what.find(c.setting), std::string::npos) << what;
      EXPECT_NE(what.find("\"1\\x0a\\x1b[2J\""), std::string::npos) << what;
      for (const char ch : what) EXPECT_FALSE(ch >= 0 && ch < 0x20) << c.setting;
    }
  }
}

TEST(SetupErrors, PaceIsHeldToASaneRange) {
  EXPECT_EQ(plat::parse_pace(""), 100);
  EXPECT_EQ(plat::parse_pace("0"), 0);
  EXPECT_EQ(plat::parse_pace("10000"), 10000);
  for (const char* bad : {"10001", "2147483647", "99999999999", "-1", "50%"}) {
    EXPECT_THROW(plat::parse_pace(bad), plat::SetupError) << bad;
  }
}

}  // namespace
