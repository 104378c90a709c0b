// INSTALL.EXE on a pseudo-terminal in the situations of older terminals and slower lines: a
// terminal that reports its cursor style, keys split by the line, a window made too small, the
// shell's job control, a window of 24 rows, and keys typed ahead for the document viewer. Every
// time bound here is one the program must not beat (a wait it has to keep) or a limit for
// something to happen at all; none asks the machine to be fast.
#include <gtest/gtest.h>

#include <signal.h>

#include <chrono>
#include <filesystem>
#include <optional>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "matrix_kits.h"
#include "testing/escaped_bytes.h"
#include "testing/file_helpers.h"
#include "testing/pty_program.h"
#include "testing/shell_command.h"
#include "vterm_emulator.h"

namespace qurel_test {
namespace {

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;
using plat::testing::PtyProgram;
using plat::testing::shell_quoted;

constexpr int ROWS = 25;
constexpr int COLS = 80;
constexpr int LIMIT_MS = 120000;  // for something that must happen at all

const std::string PRINT_QUESTION = "Would you like to print the INSTALL.DOC file? (Y/N)";
const std::string DISPLAY_QUESTION = "Which display setting do you prefer ? (1 or 2)?";
const std::string MAIN_MENU = "1. Full Installation of the Qurel system";
const std::string INTRODUCTION = "Press any OTHER key to Continue with the installation";
const std::string CURSOR_STYLE_QUERY = "\x1bP$q q\x1b\\";

int ms_since(Clock::time_point t) {
  return static_cast<int>(
      std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - t).count());
}

// env with NAME=value in place of any NAME= it had.
void set_env(std::vector<std::string>& env, const std::string& setting) {
  const std::string name = setting.substr(0, setting.find('=') + 1);
  std::erase_if(env, [&](const std::string& e) { return e.starts_with(name); });
  env.push_back(setting);
}

// One run of INSTALL.EXE, its output fed to an emulated terminal.
class InstallRun {
 public:
  InstallRun(const std::vector<std::string>& settings, const std::string& term = "xterm-256color",
             int rows = ROWS, int cols = COLS, bool job_control = false,
             const fs::path& kit = Kits::get().kit(true, false))
      : work_(Kits::get().root() / temp_name()), screen_(rows, cols, true) {
    fs::create_directories(work_ / "c");
    std::vector<std::string> env = base_env(kit, work_ / "c", term, "C.UTF-8");
    for (const std::string& s : settings) set_env(env, s);
    program_.emplace(kit / "INSTALL.EXE", kit, env, rows, cols, job_control);
  }
  ~InstallRun() {
    program_.reset();
    std::error_code ec;
    fs::remove_all(work_, ec);
  }

  PtyProgram& p() { return *program_; }
  const std::string& output() const { return output_; }
  std::string screen() const { return screen_.screen_text(); }

  void take(int ms) {
    std::string more = program_->read(ms);
    output_ += more;
    screen_.feed(more);
  }
  // Reads until the screen shows text (false when it does not within LIMIT_MS).
  bool wait_for_screen(const std::string& text) {
    auto until = Clock::now() + std::chrono::milliseconds(LIMIT_MS);
    while (screen().find(text) == std::string::npos) {
      if (Clock::now() > until) return false;
      take(10);
    }
    return true;
  }
  // Reads until the output from offset from on holds bytes.
  bool wait_for_output(const std::string& bytes, std::size_t from = 0) {
    auto until = Clock::now() + std::chrono::milliseconds(LIMIT_MS);
    while (output_.find(bytes, from) == std::string::npos) {
      if (Clock::now() > until) return false;
      take(10);
    }
    return true;
  }
  bool wait_exit() {
    std::string rest;
    bool ended = program_->wait_exit(LIMIT_MS, rest);
    output_ += rest;
    screen_.feed(rest);
    return ended;
  }
  // The program has ended by now (what it wrote so far is taken in).
  bool ended_now() {
    std::string rest;
    bool ended = program_->wait_exit(0, rest);
    output_ += rest;
    screen_.feed(rest);
    return ended;
  }
  // Up to the main menu, in the colour setting.
  bool to_main_menu() {
    if (!wait_for_screen(PRINT_QUESTION)) return false;
    program_->type("n");
    if (!wait_for_screen(DISPLAY_QUESTION)) return false;
    program_->type("2");
    return wait_for_screen(MAIN_MENU);
  }

 private:
  fs::path work_;
  std::optional<PtyProgram> program_;
  VtermEmulator screen_;
  std::string output_;
};

// The last DECSCUSR ("ESC [ n SP q") in the output, or "" for none.
std::string last_cursor_shape(const std::string& out) {
  std::string last;
  for (std::size_t at = out.find("\x1b["); at != std::string::npos;
       at = out.find("\x1b[", at + 1)) {
    std::size_t i = at + 2;
    while (i < out.size() && out[i] >= '0' && out[i] <= '9') ++i;
    if (out.compare(i, 2, " q") == 0) last = out.substr(at, i + 2 - at);
  }
  return last;
}

// The terminal reports an underline cursor (4), at once or only after the program has gone on
// (a slow line); whichever way the program ends, that is the shape it leaves, not the entry's
// own reset (Se, a steady block), and the answer is no keys.
TEST(TerminalLines, CursorStyleTheTerminalReportedIsGivenBackOnEveryWayOut) {
  struct WayOut {
    const char* name;
    bool late;
    std::string key;
    int signal;
  };
  const WayOut ways[] = {{"Esc", false, "\x1b", 0},
                         {"SIGTERM", false, "", SIGTERM},
                         {"SIGHUP", false, "", SIGHUP},
                         {"late answer, Esc", true, "\x1b", 0}};
  const std::string answer = "\x1bP1$r4 q\x1b\\\x1b[?64;1;22c";
  for (const WayOut& way : ways) {
    SCOPED_TRACE(way.name);
    InstallRun run({});
    ASSERT_TRUE(run.wait_for_output(CURSOR_STYLE_QUERY)) << printable(run.output());
    if (!way.late) run.p().type(answer);
    ASSERT_TRUE(run.wait_for_screen(PRINT_QUESTION)) << run.screen();
    if (way.late) run.p().type(answer);
    run.p().type("n");
    ASSERT_TRUE(run.wait_for_screen(DISPLAY_QUESTION)) << run.screen();
    if (!way.key.empty()) run.p().type(way.key);
    if (way.signal != 0) run.p().signal(way.signal);
    ASSERT_TRUE(run.wait_exit());
    EXPECT_EQ(run.p().exit_signal(), way.signal);
    EXPECT_EQ(run.p().exit_code(), way.signal == 0 ? 0 : -1);
    EXPECT_EQ(last_cursor_shape(run.output()), "\x1b[4 q");
  }
}

// The terminal answers only after the program has stopped waiting for it, on a local line as
// over a remote login (a slow serial line or relay is not one): while the program pauses
// before the document viewer, or (with no pause) after the viewer would have been started. The
// answer never reaches the viewer, a key typed before it does, and the style the answer reports
// is the one the program leaves.
TEST(TerminalLines, LateAnswerNeverReachesTheViewer) {
  const fs::path typed = Kits::get().root() / (temp_name() + ".typed");
  const std::string viewer = "#!/bin/sh\nstty -icanon -echo min 0 time 10\nhead -c 64 >> " +
                             shell_quoted(typed.string()) + "\nstty icanon echo\n";
  const fs::path kit = Kits::get().kit_with_viewer("late-answer", viewer);
  const std::string answer = "\x1bP1$r6 q\x1b\\\x1b[?64;1;22c";
  const std::string remote = "SSH_CONNECTION=192.0.2.1 50000 192.0.2.2 22";
  const std::string pause = "Displaying READ.ME file...";
  struct Late {
    const char* name;
    std::vector<std::string> settings;
    std::string after;  // what the program shows (on the screen, or else sends) before the answer
    bool on_screen;
    int delay_ms;
    std::string key;  // typed before the answer, for the viewer
  };
  const Late lates[] = {
      {"remote login, during the pause", {"SSH_TTY=/dev/pts/9"}, pause, true, 0, ""},
      {"remote login, no pause", {remote, "QUREL_PACE=0"}, CURSOR_STYLE_QUERY, false, 200, ""},
      {"local line, during the pause", {}, pause, true, 0, ""},
      {"local line, no pause", {"QUREL_PACE=0"}, CURSOR_STYLE_QUERY, false, 200, ""},
      {"local line, a key before the answer",
       {"QUREL_PACE=0"},
       CURSOR_STYLE_QUERY,
       false,
       200,
       "k"},
  };
  for (const Late& late : lates) {
    SCOPED_TRACE(late.name);
    std::error_code ec;
    fs::remove(typed, ec);
    InstallRun run(late.settings, "xterm-256color", ROWS, COLS, false, kit);
    ASSERT_TRUE(run.wait_for_output(CURSOR_STYLE_QUERY)) << printable(run.output());
    ASSERT_TRUE(late.on_screen ? run.wait_for_screen(late.after) : run.wait_for_output(late.after))
        << run.screen();
    std::this_thread::sleep_for(std::chrono::milliseconds(late.delay_ms));
    run.p().type(late.key);
    run.p().type(answer);
    ASSERT_TRUE(run.wait_for_screen(PRINT_QUESTION)) << run.screen();
    run.p().type("n");
    ASSERT_TRUE(run.wait_for_screen(DISPLAY_QUESTION)) << run.screen();
    run.p().signal(SIGTERM);
    ASSERT_TRUE(run.wait_exit());
    EXPECT_EQ(printable(testing_files::file_text(typed)), late.key);
    EXPECT_EQ(last_cursor_shape(run.output()), "\x1b[6 q");
  }
}

// Stopped and continued from outside (kill -STOP, kill -CONT, not the shell's job control):
// the user's Alt setting is saved once, at start, and put back at the end, not saved again
// over the program's own.
TEST(TerminalLines, ALoneContinueSavesTheUsersModesOnce) {
  InstallRun run({});
  ASSERT_TRUE(run.wait_for_screen(PRINT_QUESTION)) << run.screen();
  run.p().signal(SIGSTOP);
  ASSERT_TRUE(run.p().wait_stopped(LIMIT_MS));
  const std::size_t before = run.output().size();
  run.p().signal(SIGCONT);
  ASSERT_TRUE(run.p().wait_stopped(LIMIT_MS, false));
  // The screen drawn again shows the program has taken the terminal again.
  ASSERT_TRUE(run.wait_for_output(PRINT_QUESTION, before)) << printable(run.output());
  run.p().signal(SIGTERM);
  ASSERT_TRUE(run.wait_exit());
  // Saves (s) and restores (r) of the setting, in order: each save is put back before the next
  // (the document viewers get the terminal in between), the last one at the end.
  const std::string& out = run.output();
  std::string order;
  for (std::size_t at = out.find("\x1b[?1036"); at != std::string::npos;
       at = out.find("\x1b[?1036", at + 1)) {
    const char kind = at + 7 < out.size() ? out[at + 7] : ' ';
    if (kind == 's' || kind == 'r') order += kind;
  }
  EXPECT_EQ(order.find("ss"), std::string::npos) << order;
  EXPECT_FALSE(order.empty());
  EXPECT_EQ(order.back(), 'r') << order;
}

// Without an answer the program goes on and leaves the terminal's own default cursor style
// (not the entry's reset, a steady block).
TEST(TerminalLines, TerminalThatDoesNotAnswerGetsTheEntrysCursor) {
  InstallRun run({});
  ASSERT_TRUE(run.wait_for_screen(PRINT_QUESTION)) << run.screen();
  run.p().signal(SIGTERM);
  ASSERT_TRUE(run.wait_exit());
  EXPECT_EQ(last_cursor_shape(run.output()), "\x1b[0 q");
}

// Only xterm's family is asked: GNU screen and the Linux console never answer.
TEST(TerminalLines, OnlyTheXtermFamilyIsAskedForItsCursorStyle) {
  for (const char* term : {"screen", "linux", "vt220"}) {
    InstallRun run({}, term);
    ASSERT_TRUE(run.wait_for_screen(PRINT_QUESTION)) << term << "\n" << run.screen();
    run.p().signal(SIGTERM);
    ASSERT_TRUE(run.wait_exit());
    EXPECT_EQ(run.output().find("\x1bP$q"), std::string::npos) << term;
  }
}

// A Down arrow at the main menu split by the line: where the wait outlasts the split it is the
// key (the menu stays and 1 goes on to the introduction); had its Esc been taken alone, the run
// would have ended with code 0. A split the test could not make short enough (a busy machine)
// is made again.
TEST(TerminalLines, KeySplitByTheLineIsStillTheKey) {
  struct Split {
    const char* name;
    std::vector<std::string> settings;
    int split_ms;
    int wait_ms;  // the program's wait the split must stay under
  };
  const Split splits[] = {
      {"local line", {}, 30, 100},
      {"ssh", {"SSH_CONNECTION=192.0.2.1 50000 192.0.2.2 22"}, 30, 300},
      {"ssh tty", {"SSH_TTY=/dev/pts/9"}, 30, 300},
      {"ESCDELAY", {"ESCDELAY=1000"}, 30, 1000},
      {"ESCDELAY over ssh",
       {"ESCDELAY=1000", "SSH_CONNECTION=192.0.2.1 50000 192.0.2.2 22"},
       400,
       1000},
  };
  std::string unjudged;
  for (const Split& split : splits) {
    SCOPED_TRACE(split.name);
    bool judged = false;
    for (int attempt = 0; attempt < 5 && !judged; ++attempt) {
      InstallRun run(split.settings);
      ASSERT_TRUE(run.to_main_menu()) << run.screen();
      // From before the Esc is written to after the rest is: the test may lose the processor
      // between a write and reading the clock.
      auto typed = Clock::now();
      run.p().type("\x1b");
      std::this_thread::sleep_for(std::chrono::milliseconds(split.split_ms));
      run.p().type("OB");
      int gap = ms_since(typed);
      // The rest must come well inside the wait, or the attempt says nothing.
      if (gap > split.split_ms + (split.wait_ms - split.split_ms) / 2) continue;
      judged = true;
      run.p().type("1");
      ASSERT_TRUE(run.wait_for_screen(INTRODUCTION)) << run.screen();
      run.p().signal(SIGTERM);
      ASSERT_TRUE(run.wait_exit());
      EXPECT_EQ(run.p().exit_signal(), SIGTERM);
    }
    if (!judged) unjudged += std::string(" ") + split.name;
  }
  // A machine too busy to type the rest in time five times over tells nothing either way.
  if (!unjudged.empty()) GTEST_SKIP() << "the key could not be split in time:" << unjudged;
}

// A lone Esc is taken no sooner than the wait chosen for the line: it ends the main menu (code
// 0) at least that long after it was typed.
TEST(TerminalLines, LoneEscWaitsForTheLinesWait) {
  struct Line {
    const char* name;
    std::vector<std::string> settings;
    int at_least_ms;
  };
  const Line lines[] = {
      {"local line", {}, 100},
      {"ssh", {"SSH_CONNECTION=192.0.2.1 50000 192.0.2.2 22"}, 300},
      {"ESCDELAY", {"ESCDELAY=600"}, 600},
  };
  for (const Line& line : lines) {
    SCOPED_TRACE(line.name);
    InstallRun run(line.settings);
    ASSERT_TRUE(run.to_main_menu()) << run.screen();
    auto typed = Clock::now();
    run.p().type("\x1b");
    ASSERT_TRUE(run.wait_exit());
    EXPECT_GE(ms_since(typed), line.at_least_ms);
    EXPECT_EQ(run.p().exit_code(), 0);
  }
}

// At 79 x 24 only the notice shows, and an Esc typed then is kept, not obeyed, until the
// window is large enough again: then the main menu is drawn again and the Esc ends it.
TEST(TerminalLines, KeysWaitWhileTheWindowIsTooSmall) {
  InstallRun run({});
  ASSERT_TRUE(run.to_main_menu()) << run.screen();
  std::size_t from = run.output().size();
  run.p().resize(24, 79);
  ASSERT_TRUE(run.wait_for_output("needs a terminal of at least 80 x 25", from));
  run.p().type("\x1b");
  std::string rest;
  EXPECT_FALSE(run.p().wait_exit(600, rest)) << "the Esc was obeyed while the notice showed";
  from = run.output().size();
  run.p().resize(25, 80);
  ASSERT_TRUE(run.wait_exit());
  EXPECT_EQ(run.p().exit_code(), 0);
  EXPECT_NE(run.output().find("Full Installation", from), std::string::npos)
      << "the menu was not drawn again";
}

// kill -TSTP (or the shell's job control): while stopped the terminal is as the user had it
// (line editing, echo, signal keys, cursor shown, keypad normal); continued, the program takes
// it again and draws the whole screen. Ctrl-Z typed at the keyboard is a key, not a stop.
TEST(TerminalLines, StopAndContinueHandTheTerminalBackAndTakeItAgain) {
  InstallRun run({}, "xterm-256color", ROWS, COLS, true);
  ASSERT_TRUE(run.to_main_menu()) << run.screen();
  ASSERT_TRUE(run.p().raw_mode());
  std::size_t from = run.output().size();
  run.p().signal(SIGTSTP);
  ASSERT_TRUE(run.p().wait_stopped(LIMIT_MS)) << "not stopped";
  run.take(50);
  EXPECT_TRUE(run.p().line_mode_restored());
  const std::string handed = run.output().substr(from);
  EXPECT_NE(handed.find("\x1b[?25h"), std::string::npos) << printable(handed);
  EXPECT_NE(handed.find("\x1b[?1l"), std::string::npos) << printable(handed);  // rmkx

  from = run.output().size();
  run.p().signal(SIGCONT);
  ASSERT_TRUE(run.wait_for_output("Full Installation", from)) << "not drawn again";
  EXPECT_TRUE(run.p().raw_mode());

  run.p().type("\x1a");
  run.take(300);
  EXPECT_FALSE(run.p().stopped()) << "Ctrl-Z stopped the program";
  run.p().type("\x1b");
  ASSERT_TRUE(run.wait_exit());
  EXPECT_EQ(run.p().exit_code(), 0);
}

// Stopped while a child program has the terminal (the shell's stop key goes to the whole job),
// the program stops with it rather than keeping the job running, and goes on when continued.
TEST(TerminalLines, StopWhileAChildRunsStopsTheProgramToo) {
  const fs::path started = Kits::get().root() / (temp_name() + ".viewer");
  const std::string viewer = "#!/bin/sh\n: > '" + started.string() + "'\nsleep 1\n";
  const fs::path kit = Kits::get().kit_with_viewer("slowviewer", viewer);
  InstallRun run({}, "xterm-256color", ROWS, COLS, true, kit);
  auto until = Clock::now() + std::chrono::milliseconds(LIMIT_MS);
  while (!fs::exists(started) && Clock::now() < until) run.take(10);
  ASSERT_TRUE(fs::exists(started)) << "the viewer did not start";
  run.p().signal_group(SIGTSTP);
  EXPECT_TRUE(run.p().wait_stopped(LIMIT_MS)) << "the program went on with its job stopped";
  run.p().signal_group(SIGCONT);
  ASSERT_TRUE(run.wait_for_screen(PRINT_QUESTION)) << run.screen();
  run.p().signal(SIGTERM);
  ASSERT_TRUE(run.wait_exit());
}

// A window of 80 x 24 in an xterm-like terminal is asked to grow by a row and to report its
// size; the program goes on once it did. Where it cannot be asked, the one line says how to get
// there.
TEST(TerminalLines, WindowOf24RowsIsAskedToGrow) {
  {
    InstallRun run({}, "xterm-256color", 24, 80);
    ASSERT_TRUE(run.wait_for_output("\x1b[8;25;80t\x1b[18t\x1b[c")) << printable(run.output());
    run.p().resize(25, 80);
    ASSERT_TRUE(run.wait_for_screen(PRINT_QUESTION)) << run.screen();
    run.p().signal(SIGTERM);
    ASSERT_TRUE(run.wait_exit());
  }
  InstallRun run({}, "screen", 24, 80);
  ASSERT_TRUE(run.wait_exit());
  EXPECT_EQ(run.p().exit_code(), 1);
  EXPECT_NE(run.output().find("this one is 80x24: make it 25 rows (resize -s 25 80, or the "
                              "terminal's own setting)"),
            std::string::npos)
      << printable(run.output());
  EXPECT_EQ(run.output().find("\x1b[8;"), std::string::npos) << "GNU screen was asked to grow";
}

// Two scripted xterms at 80 x 24 that answer late, after the program's old fixed wait for the
// new size: one that takes window operations reports its size, then grows; one that refuses
// them, as Debian's xterm does by default, answers only its device attributes. The program
// waits for the answer, not for a time, and once the refusal comes it waits no longer: it ends
// at once with what works in such a terminal, its size unchanged (resize -s would be refused
// too). Either way the answers are taken from the line, never shown.
TEST(TerminalLines, WindowOf24RowsWaitsForTheAnswerAndTakesARefusal) {
  constexpr int ANSWER_AFTER_MS = 700;  // the program must keep waiting this long for it
  const std::string query = "\x1b[8;25;80t\x1b[18t\x1b[c";
  for (bool honours : {true, false}) {
    SCOPED_TRACE(honours ? "takes window operations" : "refuses window operations");
    InstallRun run({}, "xterm-256color", 24, 80);
    ASSERT_TRUE(run.wait_for_output(query)) << printable(run.output());
    const Clock::time_point asked = Clock::now();
    while (ms_since(asked) < ANSWER_AFTER_MS) {
      run.take(10);
      ASSERT_FALSE(run.ended_now()) << "ended before the terminal answered\n"
                                    << printable(run.output());
    }
    const std::size_t answered_at = run.output().size();
    if (honours) {
      run.p().type("\x1b[8;24;80t\x1b[?64;1;22c");
      run.p().resize(25, 80);
      ASSERT_TRUE(run.wait_for_screen(PRINT_QUESTION)) << run.screen();
      run.p().signal(SIGTERM);
      ASSERT_TRUE(run.wait_exit());
    } else {
      run.p().type("\x1b[?64;1;22c");
      ASSERT_TRUE(run.wait_exit());
      EXPECT_EQ(run.p().exit_code(), 1);
      EXPECT_NE(run.output().find("this one is 80x24: make it 25 rows (this terminal refuses to "
                                  "be resized: drag its edge or use its own menu, start xterm "
                                  "with -geometry 80x25, or allow it with the resource "
                                  "XTerm*allowWindowOps: true)"),
                std::string::npos)
          << printable(run.output());
      EXPECT_EQ(run.output().find("resize -s"), std::string::npos) << printable(run.output());
    }
    EXPECT_EQ(run.output().find("64;1;22", answered_at), std::string::npos)
        << "the answer was echoed: " << printable(run.output().substr(answered_at));
    EXPECT_TRUE(run.p().line_mode_restored());
  }
}

// Ended while it waits for the window to answer, the program leaves by the same way out as
// always: the line as the user had it, and the signal's own ending.
TEST(TerminalLines, EndedWhileTheWindowIsAskedToGrowRestoresTheLine) {
  InstallRun run({}, "xterm-256color", 24, 80);
  ASSERT_TRUE(run.wait_for_output("\x1b[18t\x1b[c")) << printable(run.output());
  run.p().signal(SIGTERM);
  ASSERT_TRUE(run.wait_exit());
  EXPECT_EQ(run.p().exit_signal(), SIGTERM);
  EXPECT_TRUE(run.p().line_mode_restored());
}

// A key typed while the program pauses before it starts the viewer waits in the terminal for
// the viewer, which reads it.
TEST(TerminalLines, KeyTypedBeforeTheViewerStartsReachesTheViewer) {
  const fs::path typed = Kits::get().root() / (temp_name() + ".typed");
  const std::string viewer =
      "#!/bin/sh\n"
      "stty -icanon -echo min 0 time 20\n"
      "head -c 1 >> " +
      shell_quoted(typed.string()) +
      "\n"
      "stty icanon echo\n";
  const fs::path kit = Kits::get().kit_with_viewer("typeahead", viewer);
  InstallRun run({"QUREL_PACE=50"}, "xterm-256color", ROWS, COLS, false, kit);
  ASSERT_TRUE(run.wait_for_screen("Displaying READ.ME file...")) << run.screen();
  run.p().type("k");
  ASSERT_TRUE(run.wait_for_screen(PRINT_QUESTION)) << run.screen();
  run.p().signal(SIGTERM);
  ASSERT_TRUE(run.wait_exit());
  EXPECT_EQ(testing_files::file_text(typed), "k");
}

}  // namespace
}  // namespace qurel_test
