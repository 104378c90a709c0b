// A termination request (SIGTERM, SIGHUP) that reaches INSTALL.EXE while it extracts a file,
// writes QUREL.CFG or joins the manual ends it within a moment, through its one way out: the
// terminal's line mode is back, and no staging file and no half-made file is left in the output
// folder. The run is the sample kit's, answered on a pseudo-terminal; from the work's first screen
// on, its disk is made slow (INSTHELD.EXE holds each write), so that the request surely comes in
// the middle of the work and the work alone would outlast the bound many times. The bound of two
// seconds is one for ending at all, generous for a program that looks once a block.
#include <gtest/gtest.h>

#include <signal.h>

#include <chrono>
#include <filesystem>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "matrix_kits.h"
#include "testing/file_helpers.h"
#include "testing/pty_program.h"
#include "vterm_emulator.h"

namespace qurel_test {
namespace {

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;
using plat::testing::PtyProgram;

constexpr int ROWS = 25;
constexpr int COLS = 80;
constexpr int LIMIT_MS = 120000;  // for something that must happen at all
constexpr int ENDS_WITHIN_MS = 2000;

// A screen to wait for and the keys that answer it.
struct Answer {
  const char* screen;
  const char* keys;
};

const std::vector<Answer> UP_TO_THE_FILES = {
    {"Would you like to print the INSTALL.DOC file? (Y/N)", "n"},
    {"Which display setting do you prefer ? (1 or 2)?", "2"},
    {"1. Full Installation of the Qurel system", "1"},
    {"Press any OTHER key to Continue with the installation", "x"},
    {"Where can I find the Input files? (Drive and directory)", "\r"},
    {"Where shall I put the Output files? (Drive and directory)", "\r"},
    {"Choose the TNC Help File to be installed", "\r"},
};

struct Work {
  const char* name;
  const char* first_screen;  // the work's announcement: the disk turns slow from here on
  bool through_the_settings;
  const char* unfinished;  // the file the work was making, which must not be there
};

class EndingRun {
 public:
  explicit EndingRun(const Work& work)
      : work_(Kits::get().root() / temp_name()), screen_(ROWS, COLS, true) {
    const fs::path kit = Kits::get().kit(true, true);
    fs::create_directories(work_ / "c");
    std::vector<std::string> env = base_env(kit, work_ / "c", "xterm-256color", "C.UTF-8");
    env.push_back(std::string("QUREL_TEST_HOLD_AFTER=") + work.first_screen);
    env.push_back("QUREL_TEST_HOLD_LOG=" + held_log().string());
    env.push_back("QUREL_TEST_HOLD_MS=1000");
    program_.emplace(kit / "INSTHELD.EXE", kit, env, ROWS, COLS);
  }
  ~EndingRun() {
    program_.reset();
    std::error_code ec;
    fs::remove_all(work_, ec);
  }
  EndingRun(const EndingRun&) = delete;
  EndingRun& operator=(const EndingRun&) = delete;

  PtyProgram& p() { return *program_; }
  std::string screen() const { return screen_.screen_text(); }
  fs::path output_folder() const { return work_ / "c" / "QUREL"; }
  fs::path held_log() const { return work_ / "held.log"; }

  bool answer(const std::vector<Answer>& answers) {
    for (const Answer& a : answers) {
      if (!wait_until([&] { return screen().find(a.screen) != std::string::npos; })) return false;
      program_->type(a.keys);
    }
    return true;
  }

  // Reads the program's output until done says so (false when it does not within LIMIT_MS).
  template <typename Done>
  bool wait_until(Done done) {
    const auto until = Clock::now() + std::chrono::milliseconds(LIMIT_MS);
    while (!done()) {
      if (Clock::now() > until) return false;
      screen_.feed(program_->read(10));
    }
    return true;
  }

  // The milliseconds the program took to end from now, or nullopt when it did not end.
  std::optional<int> ms_to_exit() {
    const auto from = Clock::now();
    std::string rest;
    if (!program_->wait_exit(LIMIT_MS, rest)) return std::nullopt;
    screen_.feed(rest);
    return static_cast<int>(
        std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - from).count());
  }

 private:
  fs::path work_;
  std::optional<PtyProgram> program_;
  VtermEmulator screen_;
};

// What the run left in the output folder under a staging name.
std::vector<std::string> staging_files(const fs::path& folder) {
  std::vector<std::string> left;
  std::error_code ec;
  for (const auto& entry : fs::directory_iterator(folder, ec)) {
    const std::string name = entry.path().filename().string();
    if (name.rfind("QUREL$$", 0) == 0 || name == "QUREL.$$$") left.push_back(name);
  }
  return left;
}

TEST(Ending, ATerminationRequestDuringFileWorkEndsInstallAtOnce) {
  const Work works[] = {
      {"extraction", "Extracting QUREL.EXE - the Qurel Program...", false, "QUREL.EXE"},
      {"configuration", "Creating new configuration file - QUREL.CFG", true, "QUREL.CFG"},
      {"manual join", "Combining individual Manual Parts into QUREL.DOC", true, "QUREL.DOC"},
  };
  for (const Work& work : works) {
    for (int sig : {SIGTERM, SIGHUP}) {
      SCOPED_TRACE(std::string(work.name) + ", signal " + std::to_string(sig));
      EndingRun run(work);
      ASSERT_TRUE(run.answer(UP_TO_THE_FILES)) << run.screen();
      if (work.through_the_settings) {
        ASSERT_TRUE(run.answer({{"Esc when all finished", "\x1b"}})) << run.screen();
      }
      ASSERT_TRUE(run.wait_until([&] { return fs::exists(run.held_log()); })) << run.screen();
      run.p().signal(sig);
      const std::optional<int> ms = run.ms_to_exit();
      ASSERT_TRUE(ms.has_value()) << run.screen();
      EXPECT_LE(*ms, ENDS_WITHIN_MS) << run.screen();
      EXPECT_EQ(run.p().exit_signal(), sig);
      EXPECT_TRUE(run.p().line_mode_restored());
      EXPECT_EQ(staging_files(run.output_folder()), std::vector<std::string>{});
      EXPECT_FALSE(fs::exists(run.output_folder() / work.unfinished));
    }
  }
}

}  // namespace
}  // namespace qurel_test
