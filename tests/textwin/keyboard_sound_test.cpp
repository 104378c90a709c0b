/*
 * Checks the key-reading calls and the speaker patterns of beep against a headless keyboard,
 * speaker and clock. Keys are queued first, then read back, with idle routines hooked into the
 * wait to show when they get their turns. For sounds, a test clears the log, notes the clock,
 * calls beep and compares the logged speaker changes and the elapsed time with a table. Times are
 * taken relative to that start because the clock runs on from one beep to the next.
 */
#include <cstdint>
#include <vector>

#include "platform/pc/keyboard.h"
#include "textwin_fixture.h"

namespace {

using Keyboard = TextwinTest;

TEST_F(Keyboard, WaitingForAKeyLeavesItInTheBuffer) {
  // key_ready and wait_key can be repeated without losing the key; get_key is what removes it.
  session.keys({key_word_for_char('a'), key_word_for_char('b')});
  EXPECT_EQ(key_ready(), 1);
  EXPECT_EQ(key_ready(), 1);
  EXPECT_EQ(wait_key(), 1);
  EXPECT_EQ(wait_key(), 1);
  EXPECT_EQ(get_key(), key_word_for_char('a'));
  EXPECT_EQ(get_key(), key_word_for_char('b'));
  EXPECT_EQ(key_ready(), 0);
}

TEST_F(Keyboard, StandardServicesReportGreyKeysWithoutTheirMark) {
  struct Case {
    uint16_t typed;
    int16_t enhanced;
    uint16_t read;
  };
  constexpr Case CASES[] = {
      {KEY_GREY_UP, 0, KEY_UP},      {KEY_GREY_UP, 1, KEY_GREY_UP},
      {KEY_PAD_ENTER, 0, KEY_ENTER}, {KEY_PAD_ENTER, 1, KEY_PAD_ENTER},
      {KEY_UP, 0, KEY_UP},           {key_word_for_char('a'), 0, key_word_for_char('a')},
  };
  for (const Case& c : CASES) {
    SCOPED_TRACE(c.typed);
    // With the flag at 0 a grey key reads as its plain twin, so grey Up arrives as KEY_UP; with 1
    // it keeps its own code.
    use_enhanced_keyboard = c.enhanced;
    session.key(c.typed);
    EXPECT_EQ(get_key(), c.read);
  }
}

// Shared by both idle routines below, so a test sets it to 0 before it waits.
int idle_calls = 0;

void type_a_key_on_third_call() {
  if (++idle_calls == 3) plat::keyboard_push(KEY_ENTER);
}

TEST_F(Keyboard, WaitGivesTheIdleRoutineItsTurns) {
  idle_calls = 0;
  idle_routine = type_a_key_on_third_call;
  EXPECT_EQ(wait_key(), 1);
  EXPECT_EQ(idle_calls, 3);
  EXPECT_EQ(get_key(), KEY_ENTER);
}

void count_idle_call() {
  ++idle_calls;
}

// Between its turns the idle routine rests in a wait for a key, which takes the key as soon as
// it is typed.
TEST_F(Keyboard, AKeyTypedWhileTheIdleRoutineRestsEndsTheWait) {
  idle_calls = 0;
  idle_routine = count_idle_call;
  session.key_at_wait(KEY_ENTER);
  EXPECT_EQ(wait_key(), 1);
  // The first turn comes before the rest, and the key that arrives during the rest ends the wait
  // without a second turn.
  EXPECT_EQ(idle_calls, 1);
  EXPECT_EQ(get_key(), KEY_ENTER);
}

using Sounds = TextwinTest;

struct Tone {
  uint64_t at_ms;
  int hz;
};

struct PatternCase {
  int type;
  std::vector<Tone> tones;  // every speaker change, 0 = off
  uint64_t duration;
};

// Types 1, 3 and 4 are fixed patterns. 400 and 700 are taken as frequencies: 150 ms of tone, then
// 50 ms of silence before beep returns, hence 200. Type 2 has its own test.
const std::vector<PatternCase>& pattern_cases() {
  static const std::vector<PatternCase> cases = {
      {1, {{0, 500}, {300, 0}}, 300},
      {3, {{0, 800}, {400, 650}, {800, 0}}, 800},
      {4,
       {{0, 660}, {300, 0}, {350, 660}, {450, 0}, {600, 660}, {750, 0}, {775, 880}, {1325, 0}},
       1325},
      {400, {{0, 400}, {150, 0}}, 200},
      {700, {{0, 700}, {150, 0}}, 200},
  };
  return cases;
}

std::vector<Tone> speaker_changes(const plat::headless::Session& session) {
  std::vector<Tone> out;
  // Starting from 0 also drops an off that comes before the first tone.
  int last = 0;
  for (const auto& e : session.sounds()) {
    if (e.hz == last) continue;  // a repeated off is no change
    out.push_back({e.at_ms, e.hz});
    last = e.hz;
  }
  return out;
}

TEST_F(Sounds, PatternsHaveTheirTonesAndDurations) {
  for (const PatternCase& c : pattern_cases()) {
    SCOPED_TRACE(c.type);
    session.clear_logs();
    const uint64_t start = session.now_ms();
    const int patterns = session.sound_patterns();
    beep(c.type);
    EXPECT_EQ(session.sound_patterns(), patterns + 1);
    const std::vector<Tone> got = speaker_changes(session);
    // The loop indexes both lists, so a different length has to stop the test here.
    ASSERT_EQ(got.size(), c.tones.size());
    for (size_t i = 0; i < got.size(); ++i) {
      EXPECT_EQ(got[i].at_ms - start, c.tones[i].at_ms) << i;
      EXPECT_EQ(got[i].hz, c.tones[i].hz) << i;
    }
    EXPECT_EQ(session.now_ms() - start, c.duration);
    ASSERT_FALSE(session.sounds().empty());
    EXPECT_EQ(session.sounds().back().hz, 0);
  }
}

TEST_F(Sounds, SweepRisesInStepsOfFiveHertz) {
  session.clear_logs();
  const uint64_t start = session.now_ms();
  beep(2);
  const std::vector<Tone> got = speaker_changes(session);
  // 380 steps of 1 ms and the final off. The last step, i = 379, sounds 1995 Hz.
  ASSERT_EQ(got.size(), 381u);
  for (int i = 0; i < 380; ++i) {
    EXPECT_EQ(got[i].hz, 100 + 5 * i);
    EXPECT_EQ(got[i].at_ms - start, static_cast<uint64_t>(i));
  }
  EXPECT_EQ(got[380].hz, 0);
  EXPECT_EQ(session.now_ms() - start, 380u);
}

TEST_F(Sounds, FrequenciesTheSpeakerCannotMakeKeepTheirTimeInSilence) {
  for (int hz : {0, -5, 10, 30000}) {
    SCOPED_TRACE(hz);
    session.clear_logs();
    const uint64_t start = session.now_ms();
    beep(hz);
    // Holds both for an empty log and for one with nothing but offs.
    for (const auto& e : session.sounds()) EXPECT_EQ(e.hz, 0);
    EXPECT_EQ(session.now_ms() - start, 200u);
  }
}

}  // namespace
