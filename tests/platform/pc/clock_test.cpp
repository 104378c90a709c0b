// Pauses: the pace setting scales them, and the headless face records them on its clock.
#include <gtest/gtest.h>

#include "platform/pc/clock.h"
#include "platform/pc/speaker.h"
#include "platform/settings/setup_error.h"
#include "testing/headless_face.h"

namespace {

using plat::headless::Session;

// Checks how pace text becomes a percentage, how that percentage changes a pause, and what a
// session records of pauses and tones. The tests with a session call the platform functions as a
// program would, then read the session's logs and virtual clock. That clock moves by the scaled
// length of a pause, and sounds are stamped with its time.
TEST(Pace, ParsesPercentages) {
  struct Case {
    const char* text;
    int percent;
  };
  // Empty text gives the same 100 percent as "100", and values above 100 are accepted.
  const Case cases[] = {{"", 100}, {"100", 100}, {"0", 0}, {"25", 25}, {"250", 250}};
  for (const Case& c : cases) EXPECT_EQ(plat::parse_pace(c.text), c.percent) << c.text;
}

TEST(Pace, RefusesWhatIsNotAWholeNumber) {
  // A leading space is refused as well as a trailing sign, and the last value is too large for a
  // 32-bit int.
  for (const char* bad : {"fast", "-5", "12.5", "50%", " 50", "99999999999"}) {
    try {
      plat::parse_pace(bad);
      ADD_FAILURE() << "accepted " << bad;
    } catch (const plat::SetupError& e) {
      const std::string what = e.what();
      // The error text has to name the setting and stay on one line.
      EXPECT_NE(what.find("QUREL_PACE"), std::string::npos) << what;
      EXPECT_EQ(what.find('\n'), std::string::npos) << what;
    }
  }
}

TEST(Pace, ScalesEveryPause) {
  struct Case {
    int percent;
    uint32_t nominal;
    uint32_t taken;
  };
  // Fractions are dropped: 10% of 5 is 0.5 and gives 0. 300% of 4000000000 is 12000000000, which
  // does not fit 32 bits, so it stops at UINT32_MAX instead of wrapping. A pause scaled to 0 still
  // makes a log entry.
  const Case cases[] = {{100, 2000, 2000},
                        {0, 5000, 0},
                        {50, 3000, 1500},
                        {10, 5, 0},
                        {300, 4000000000u, UINT32_MAX}};
  for (const Case& c : cases) {
    Session s;
    plat::set_pace_percent(c.percent);
    plat::delay_ms(c.nominal);
    ASSERT_EQ(s.pauses().size(), 1u);
    EXPECT_EQ(s.pauses()[0], c.taken) << c.percent << "% of " << c.nominal;
    EXPECT_EQ(s.now_ms(), c.taken);
  }
}

// A program polling something outside the session (a print server) pauses on every poll while
// the virtual clock never waits: the log keeps its first pauses and the clock all of them.
TEST(Clock, PausesWithoutEndKeepTheirTimeButNotTheirLog) {
  Session s;
  const std::size_t polls = Session::PAUSES_KEPT + 1000;
  for (std::size_t i = 0; i < polls; ++i) plat::delay_ms(2);
  EXPECT_EQ(s.pauses().size(), Session::PAUSES_KEPT);
  EXPECT_EQ(s.pauses().back(), 2u);
  // The clock includes the 1000 pauses that the full log left out.
  EXPECT_EQ(s.now_ms(), 2 * polls);
}

TEST(Clock, VirtualClockRunsWithPausesOnly) {
  Session s;
  plat::delay_ms(300);
  plat::speaker_tone(660);
  plat::delay_ms(100);
  plat::speaker_off();
  EXPECT_EQ(plat::clock_ms(), 400u);
  ASSERT_EQ(s.sounds().size(), 2u);
  EXPECT_EQ(s.sounds()[0].at_ms, 300u);
  EXPECT_EQ(s.sounds()[0].hz, 660);
  EXPECT_EQ(s.sounds()[1].at_ms, 400u);
  // Switching the speaker off is logged as a sound of 0 Hz, here at 300 + 100 = 400 ms.
  EXPECT_EQ(s.sounds()[1].hz, 0);
  s.clear_logs();
  EXPECT_TRUE(s.pauses().empty());
  EXPECT_TRUE(s.sounds().empty());
}

TEST(Speaker, FrequencyItCannotMakeIsSilence) {
  Session s;
  plat::speaker_tone(-40);
  ASSERT_EQ(s.sounds().size(), 1u);
  EXPECT_EQ(s.sounds()[0].hz, 0);
}

}  // namespace
