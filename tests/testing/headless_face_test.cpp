// The headless face: a test fails instead of hanging when keys run out, sessions leave the
// platform as a program start finds it, and the exit path hands the code back.
#include <gtest/gtest.h>

#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <memory>

#include "platform/dos/dos_drives.h"
#include "platform/exit.h"
#include "platform/pc/clock.h"
#include "platform/pc/console.h"
#include "platform/pc/face.h"
#include "platform/pc/keyboard.h"
#include "platform/pc/screen.h"
#include "testing/headless_face.h"

namespace {

using plat::headless::KeysExhausted;
using plat::headless::Session;

// The one scripted key is read normally, and the second read has to throw. The exception's text
// carries the screen in UTF-8, so the code page 437 byte 0x10 is looked for as U+25BA.
TEST(Headless, WaitingForAMissingKeyFailsWithTheScreen) {
  Session s;
  plat::console_goto(0, 3);
  plat::console_write("Press \x10 any key");
  s.key(KEY_ESC);
  EXPECT_EQ(plat::bios_key_read(false), KEY_ESC);
  try {
    plat::bios_key_read(false);
    FAIL() << "the read returned without a key";
  } catch (const KeysExhausted& e) {
    const std::string what = e.what();
    EXPECT_NE(what.find("Press \u25ba any key"), std::string::npos) << what;
  }
}

// The loop has no exit of its own: only the exception from the key check can end this test.
TEST(Headless, EndlessKeyCheckingFails) {
  Session s;
  uint16_t key = 0;
  EXPECT_THROW(
      {
        for (;;) plat::bios_key_check(false, key);
      },
      KeysExhausted);
}

// Shows that the limit on fruitless checks is not a plain total: a pause every 1000 checks, 300 in
// all, lets 300000 of them pass without an exception.
TEST(Headless, PausesKeepAKeyCheckingLoopAlive) {
  Session s;
  uint16_t key = 0;
  for (int i = 0; i < 300000; ++i) {
    ASSERT_FALSE(plat::bios_key_check(false, key));
    if (i % 1000 == 0) plat::delay_ms(10);
  }
}

// A key given with key_at_wait is held back from a program that merely empties the keyboard. It
// still counts in keys_left after the drain and goes to the first read that really waits.
TEST(Headless, KeyAtWaitSurvivesEmptyingTheKeyboard) {
  Session s;
  s.key_at_wait(KEY_ENTER);
  // Start-up empties the keyboard and checks that nothing is left.
  while (plat::console_key_waiting()) plat::console_read_key();
  uint16_t key = 0;
  EXPECT_FALSE(plat::bios_key_check(true, key));
  EXPECT_EQ(s.keys_left(), 1u);
  EXPECT_EQ(plat::bios_key_read(false), KEY_ENTER);
}

// A program that polls and never calls a waiting read must get the key too, but only after more
// than two empty checks, so that a short drain at start-up does not swallow it.
TEST(Headless, KeyAtWaitReachesAKeyCheckingLoop) {
  Session s;
  s.key_at_wait(KEY_ESC);
  uint16_t key = 0;
  int checks = 0;
  while (!plat::bios_key_check(false, key)) ++checks;
  EXPECT_EQ(key, KEY_ESC);
  EXPECT_GT(checks, 2);
}

// An exit code keeps its low eight bits, so -1 comes back as 255. A body that ends without
// exit_program gives no code at all, which is different from code 0.
TEST(Headless, RunReturnsTheExitCode) {
  Session s;
  EXPECT_EQ(s.run([] { plat::exit_program(7); }), 7);
  EXPECT_EQ(s.run([] { plat::exit_program(-1); }), 255);
  EXPECT_EQ(s.run([] {}), std::nullopt);
}

// The inner session changes the drives, both key queues, the colour, the text, the cursor, the
// video mode and the pace, and ends before the next one is made. The checks after it cover each of
// these.
TEST(Headless, SessionsStartFromAFreshPlatform) {
  {
    Session s;
    s.drive('A');
    // These wait in the session's script and count in keys_left, while keyboard_push fills the
    // platform's own queue, counted by keyboard_pending.
    s.keys({key_word_for_char('a'), key_word_for_char('a')});
    plat::keyboard_push(KEY_ESC);
    plat::console_set_attr(0x4E);
    plat::console_write("left over");
    plat::set_cursor_shape(plat::CursorShape::Hidden);
    plat::set_video_mode(plat::VIDEO_MODE_MONO);
    plat::set_pace_percent(0);
  }
  Session s;
  EXPECT_EQ(plat::keyboard_pending(), 0u);
  EXPECT_EQ(s.keys_left(), 0u);
  EXPECT_FALSE(plat::dos::drive_valid(0));
  EXPECT_EQ(plat::console_attr(), 0x07);
  EXPECT_EQ(plat::cursor_shape(), plat::CursorShape::Underline);
  EXPECT_EQ(plat::cursor_row(), 0);
  EXPECT_EQ(plat::cursor_col(), 0);
  EXPECT_EQ(plat::video_mode(), plat::VIDEO_MODE_COLOUR);
  EXPECT_EQ(plat::pace_percent(), 100);
  EXPECT_EQ(s.now_ms(), 0u);
  EXPECT_EQ(s.text_at(0, 0, 9), std::string(9, ' '));
  EXPECT_EQ(s.attr(0, 0), 0x07);
}

// Line feeds stand between rows and not after the last, so 25 rows have 24. Writing on row 24 must
// not scroll. The three box characters take three UTF-8 bytes each, hence the 9 in substr.
TEST(Headless, ScreenTextIsTwentyFiveRowsOfEighty) {
  Session s;
  plat::console_goto(0, 24);
  plat::console_write("\xC9\xCD\xBB");
  const std::string text = s.screen_text();
  EXPECT_EQ(std::count(text.begin(), text.end(), '\n'), 24);
  EXPECT_EQ(s.row_text(24).substr(0, 9), "╔═╗");
  EXPECT_EQ(s.row_text(0), std::string(80, ' '));
}

// Asking twice for the same name gives two different folders, and the first is gone once its
// session has ended.
TEST(Headless, TemporaryFoldersGoWithTheSession) {
  std::filesystem::path kept;
  {
    Session s;
    kept = s.folder("kit");
    EXPECT_TRUE(std::filesystem::is_directory(kept));
    EXPECT_NE(s.folder("kit"), kept);
  }
  EXPECT_FALSE(std::filesystem::exists(kept));
}

// run_program, as a program's main calls it, with the environment it reads.
class RunProgram : public ::testing::Test {
 protected:
  // The session is a member, so it exists before this runs and its folder can serve as drive D.
  // Pace and video mode are cleared so that the caller's own environment does not decide a test.
  void SetUp() override {
    folder_ = s_.folder("prog");
    setenv("QUREL_DRIVE_D", folder_.c_str(), 1);
    unsetenv("QUREL_PACE");
    unsetenv("QUREL_VIDEO");
  }
  // The environment belongs to the whole process: what stays set here would reach later tests.
  void TearDown() override {
    unsetenv("QUREL_DRIVE_D");
    unsetenv("QUREL_PACE");
    unsetenv("QUREL_VIDEO");
  }
  // Runs the body under the program name install, which error lines show as INSTALL. The pointers
  // in argv lead into argv_text, so it must be complete before they are taken and must outlive the
  // call.
  int run(const plat::ProgramBody& body, std::vector<std::string> extra = {}) {
    std::vector<std::string> argv_text = {"/bin/install"};
    argv_text.insert(argv_text.end(), extra.begin(), extra.end());
    std::vector<char*> argv;
    argv.reserve(argv_text.size());
    for (auto& a : argv_text) argv.push_back(a.data());
    return plat::run_program(static_cast<int>(argv.size()), argv.data(), {}, body);
  }
  Session s_;
  std::filesystem::path folder_;
};

// The body sees the program's DOS path, drive letter and all, in place of the host's argv[0]; the
// other arguments arrive unchanged.
TEST_F(RunProgram, BodyResultIsTheExitCode) {
  std::vector<std::string> seen;
  EXPECT_EQ(run(
                [&](const std::vector<std::string>& args) {
                  seen = args;
                  return -1;
                },
                {"README.DOC"}),
            255);
  ASSERT_EQ(seen.size(), 2u);
  EXPECT_EQ(seen[1], "README.DOC");
  EXPECT_EQ(seen[0], plat::dos::program_path());
  EXPECT_EQ(seen[0].substr(1, 2), ":\\");
}

TEST_F(RunProgram, ExitProgramEndsTheBody) {
  EXPECT_EQ(run([](const std::vector<std::string>&) -> int { plat::exit_program(9); }), 9);
}

TEST_F(RunProgram, SettingsAreRead) {
  setenv("QUREL_PACE", "0", 1);
  setenv("QUREL_VIDEO", "mono", 1);
  // No setting gives -1, so a body that never ran fails the checks below.
  int pace = -1;
  int mode = -1;
  bool drive_d = false;
  run([&](const std::vector<std::string>&) {
    pace = plat::pace_percent();
    mode = plat::video_mode();
    // Drives count from 0 for A, so 3 is D. The temporary folder may be reached through a symbolic
    // link, so its path is resolved before comparing.
    drive_d = plat::dos::drive_root(3) == std::filesystem::weakly_canonical(folder_);
    return 0;
  });
  EXPECT_EQ(pace, 0);
  EXPECT_EQ(mode, plat::VIDEO_MODE_MONO);
  EXPECT_TRUE(drive_d);
}

TEST_F(RunProgram, BadSettingIsOneLineAndCodeOne) {
  struct Case {
    const char* var;
    const char* value;
  };
  const Case cases[] = {{"QUREL_PACE", "slow"},
                        {"QUREL_VIDEO", "green"},
                        {"QUREL_DRIVE_D_TYPE", "2880"},
                        {"QUREL_DRIVE_D_FREE", "lots"},
                        {"QUREL_DRIVE_Q", "/no/such/folder/anywhere"},
                        {"QUREL_DRIVE_R_TYPE", "360"}};
  // One bad variable at a time, removed before the next case, so each failure belongs to its own
  // value. The body must not start at all.
  for (const Case& c : cases) {
    setenv(c.var, c.value, 1);
    bool ran = false;
    testing::internal::CaptureStderr();
    const int code = run([&](const std::vector<std::string>&) {
      ran = true;
      return 0;
    });
    const std::string err = testing::internal::GetCapturedStderr();
    unsetenv(c.var);
    EXPECT_EQ(code, 1) << c.var;
    EXPECT_FALSE(ran) << c.var;
    // Searching backwards from position 0 can match only at the start, so this asks whether the
    // text begins with the prefix.
    EXPECT_EQ(err.rfind("INSTALL: ", 0), 0u) << err;
    EXPECT_EQ(std::count(err.begin(), err.end(), '\n'), 1) << err;
  }
}

TEST_F(RunProgram, UncaughtErrorIsReportedAndCodeOne) {
  testing::internal::CaptureStderr();
  const int code =
      run([](const std::vector<std::string>&) -> int { throw std::runtime_error("out of luck"); });
  EXPECT_EQ(testing::internal::GetCapturedStderr(), "INSTALL: out of luck\n");
  EXPECT_EQ(code, 1);
}

}  // namespace

namespace {

// A face that notes how often the program gave the terminal back.
struct CountingFace : plat::Face {
  // The count lives with the caller because run_program owns the face, which may be gone by the
  // time the test looks.
  explicit CountingFace(int& count) : restores(count) {}
  void refresh() override {}
  void poll_keys(bool) override {}
  void await_keys(uint32_t) override {}
  void sleep_ms(uint32_t) override {}
  uint64_t now_ms() override { return 0; }
  void sound_pattern() override {}
  void sound(int) override {}
  plat::StartResult run_child(const std::filesystem::path&, const std::vector<std::string>&,
                              const std::filesystem::path&) override {
    return plat::StartResult::Other;
  }
  // The mark goes to stderr, the stream of the error lines, so that one captured text shows which
  // came first.
  void restore() override {
    ++restores;
    std::fputs("terminal restored\n", stderr);
  }
  int& restores;
};

int run_with_face(int& restores, const plat::ProgramBody& body) {
  char name[] = "veldro";
  char* argv[] = {name, nullptr};
  return plat::run_program(
      1, argv, [&] { return std::make_unique<CountingFace>(restores); }, body);
}

// The last case throws an int, which is no std::exception, and must still restore the terminal and
// give code 1.
TEST_F(RunProgram, EveryWayOutRestoresTheTerminalOnce) {
  struct Case {
    const char* name;
    plat::ProgramBody body;
    int code;
  };
  const Case cases[] = {
      {"return", [](const std::vector<std::string>&) { return 3; }, 3},
      {"exit_program", [](const std::vector<std::string>&) -> int { plat::exit_program(4); }, 4},
      {"setup_error",
       [](const std::vector<std::string>&) -> int { throw plat::SetupError("too small"); }, 1},
      {"exception", [](const std::vector<std::string>&) -> int { throw std::bad_alloc(); }, 1},
      {"anything", [](const std::vector<std::string>&) -> int { throw 42; }, 1},
  };
  for (const Case& c : cases) {
    int restores = 0;
    testing::internal::CaptureStderr();
    EXPECT_EQ(run_with_face(restores, c.body), c.code) << c.name;
    const std::string err = testing::internal::GetCapturedStderr();
    EXPECT_EQ(restores, 1) << c.name;
    // The terminal is back before any error line is written.
    EXPECT_EQ(err.rfind("terminal restored\n", 0), 0u) << c.name << ": " << err;
    // The face that was active before serves again afterwards: the session's keys arrive.
    s_.key(KEY_ENTER);
    uint16_t key = 0;
    EXPECT_TRUE(plat::bios_key_check(false, key)) << c.name;
    // Drops what the check may have left queued, so that the next case's key is its own.
    plat::keyboard_clear();
  }
}

// EXPECT_EXIT runs the block in a child process, so the signal ends only that one. The program
// must die of SIGTERM itself; merely exiting with 143 (128 + 15) would not satisfy KilledBySignal.
TEST_F(RunProgram, SignalEndsTheProgramTheSameWayAfterRestoring) {
  EXPECT_EXIT(
      {
        int restores = 0;
        run_with_face(restores, [](const std::vector<std::string>&) -> int {
          throw plat::ProgramExit{128 + SIGTERM, SIGTERM};
        });
      },
      testing::KilledBySignal(SIGTERM), "terminal restored");
}

}  // namespace
