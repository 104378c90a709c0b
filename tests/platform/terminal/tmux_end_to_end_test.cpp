// The terminal face in a real terminal: the demo program runs in a tmux pane (TERM=tmux-256color),
// keys are typed with send-keys and the pane is read back with capture-pane.
#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include "platform/terminal/attribute_map.h"
#include "testing/file_helpers.h"
#include "testing/shell_command.h"
#include "testing/temp_folder.h"
#include "testing/terminal_model.h"
#include "testing/tmux_session.h"

namespace plat::term {
namespace {

namespace fs = std::filesystem;
using plat::testing::run_shell;
using plat::testing::shell_quoted;
using plat::testing::TempFolder;
using plat::testing::TmuxSession;
using testing_files::file_text;

std::vector<std::string> lines_of(const std::string& text) {
  std::vector<std::string> out;
  std::istringstream in(text);
  for (std::string line; std::getline(in, line);) out.push_back(line);
  return out;
}

// The first n characters of a UTF-8 line, trailing blanks dropped.
std::string first_columns(const std::string& line, int n) {
  std::size_t i = 0;
  for (int col = 0; col < n && i < line.size(); ++col) {
    unsigned char c = static_cast<unsigned char>(line[i]);
    i += c < 0x80 ? 1 : c >= 0xF0 ? 4 : c >= 0xE0 ? 3 : 2;
  }
  std::string out = line.substr(0, std::min(i, line.size()));
  while (!out.empty() && out.back() == ' ') out.pop_back();
  return out;
}

// One tmux server of its own with one pane that runs the demo, then tells how it ended and
// whether the terminal's line mode came back.
class TmuxPane : public ::testing::Test {
 public:
  void SetUp() override {
    if (!TmuxSession::available()) GTEST_SKIP() << "tmux is not installed";
    dump_ = dir_ / "screen.txt";
    pane_.emplace(dir_.path().filename().string());
  }

  // The pane's programs go before their folder.
  void TearDown() override { pane_.reset(); }

  void stop() { pane_->stop(); }

  void start(int cols, int rows, const std::string& locale = "C.UTF-8",
             const std::string& video = "colour", const std::string& term = "tmux-256color") {
    mono_ = video == "mono";
    std::string program = "env TERM=" + term + " QUREL_VIDEO=" + video + " LANG=" + locale +
                          " LC_ALL= LC_CTYPE= QUREL_SOUND=off " +
                          shell_quoted(QUREL_TERMINAL_DEMO) + " " + shell_quoted(dump_.string()) +
                          "; echo EXIT $?; stty -a | tr ' ' '\\n' | grep -x -e icanon -e -icanon "
                          "-e echo -e -echo | tr '\\n' ' '; echo; sleep 600";
    ASSERT_TRUE(pane_->start(program, cols, rows)) << "tmux did not start";
  }

  std::string capture(bool attributes = false) const { return pane_->capture(attributes); }

  void keys(const std::string& names) const { pane_->send_keys(names); }

  // The demo writes its process id beside its screen.
  void signal_demo(const std::string& name) const {
    long pid = 0;
    std::istringstream(file_text(dump_.string() + ".pid")) >> pid;
    ASSERT_GT(pid, 0);
    run_shell("kill -" + name + " " + std::to_string(pid));
  }

  bool wait_for(const std::string& text) const { return pane_->wait_for(text); }

  struct Dump {
    std::vector<std::string> text;   // 25 rows, UTF-8
    std::vector<std::string> attrs;  // 25 rows of 160 hex digits
  };
  Dump read_dump() const {
    std::vector<std::string> lines = lines_of(file_text(dump_));
    Dump d;
    if (lines.size() < 50) return d;
    d.text.assign(lines.begin(), lines.begin() + 25);
    d.attrs.assign(lines.begin() + 25, lines.begin() + 50);
    return d;
  }

  // The pane's first 25 rows and 80 columns are the demo's cell memory, character by
  // character and in the colours of its attributes.
  void expect_pane_shows_dump() const {
    Dump d = read_dump();
    ASSERT_EQ(d.text.size(), 25u) << "no screen dump";
    std::vector<std::string> pane = lines_of(capture());
    ASSERT_GE(pane.size(), 25u);
    for (int r = 0; r < 25; ++r) {
      EXPECT_EQ(first_columns(pane[r], 80), first_columns(d.text[r], 80)) << "row " << r;
    }
    testing::TerminalModel model(100, 31);  // room for the line feed after the last row
    std::string styled = capture(true);
    std::string crlf;
    for (char c : styled) crlf += c == '\n' ? std::string("\r\n") : std::string(1, c);
    model.feed(crlf);
    int faults = 0;
    for (int r = 0; r < 25 && faults < 5; ++r) {
      // The pane leaves out the blanks after the last character of a row, colours and all.
      int last = -1;
      for (int c = 0; c < 80; ++c) {
        if (model.ch(r, c) != U' ') last = c;
      }
      for (int c = 0; c <= last && faults < 5; ++c) {
        uint8_t attr = static_cast<uint8_t>(std::stoi(d.attrs[r].substr(2 * c, 2), nullptr, 16));
        // The adapter's colours, as the pane's 256-colour palette shows them (the terminal's
        // own 16 are drawn for contrast, not by meaning).
        CellStyle want = style_of(attr, mono_, ColourDepth::Indexed256);
        CellStyle shown = model.style(r, c);
        if (model.ch(r, c) == U' ' && !want.reverse) {
          // A blank shows its background only.
          want.fg = shown.fg = -1;
          want.bold = shown.bold = false;
        }
        if (want.invisible) want = CellStyle{};
        if (!(shown == want)) {
          ADD_FAILURE() << "cell " << r << "," << c << " attr " << std::hex << int(attr)
                        << " shows fg " << std::dec << shown.fg << " bg " << shown.bg;
          ++faults;
        }
      }
    }
  }

  TempFolder dir_{"qurel-term"};
  fs::path dump_;
  std::optional<TmuxSession> pane_;
  bool mono_ = false;
};

TEST_F(TmuxPane, ScreenKeysAndTheLastScreen) {
  start(100, 30);
  ASSERT_TRUE(wait_for("READY")) << capture();
  expect_pane_shows_dump();

  struct Typed {
    const char* keys;
    const char* shows;
  };
  // Each key waits for the one before to arrive, so that a lone Esc stays alone.
  // clang-format off
  const Typed typed[] = {
      {"Escape", "LAST 011B #1"},
      {"Up", "LAST 48E0 #2"},
      {"Down", "LAST 50E0 #3"},
      {"Left", "LAST 4BE0 #4"},
      {"Right", "LAST 4DE0 #5"},
      {"Home", "LAST 47E0 #6"},
      {"F1", "LAST 3B00 #7"},
      {"C-c", "LAST 2E03 #8"},
      {"M-p", "LAST 1900 #9"},
      {"F12", "LAST 8600 #10"},
      {"C-F4 a", "LAST 1E61 #11"},    // Ctrl-F4 changes diskettes and is no key of the program
      {"-l 'é'", "LAST 0082 #12"},  // typed characters in code page 437
      {"-l '€' b", "LAST 3062 #13"},  // one without a code is dropped
      {"KPEnter", "LAST E00D #14"},
      {"BSpace", "LAST 0E08 #15"},
  };
  // clang-format on
  for (const Typed& t : typed) {
    keys(t.keys);
    ASSERT_TRUE(wait_for(t.shows)) << t.keys << "\n" << capture();
  }
  expect_pane_shows_dump();

  keys("q");
  ASSERT_TRUE(wait_for("EXIT 0")) << capture();
  ASSERT_TRUE(wait_for("icanon echo")) << capture();
  std::vector<std::string> pane = lines_of(capture());
  Dump d = read_dump();
  ASSERT_EQ(d.text.size(), 25u);
  ASSERT_GE(pane.size(), 27u);
  for (int r = 0; r < 25; ++r) {
    EXPECT_EQ(first_columns(pane[r], 80), first_columns(d.text[r], 80)) << "row " << r;
  }
  EXPECT_EQ(pane[25], "EXIT 0");
  EXPECT_EQ(pane[26], "icanon echo");
}

TEST_F(TmuxPane, EveryWayOutRestoresTheTerminal) {
  struct Ending {
    const char* how;
    std::function<void(TmuxPane&)> act;
    const char* exit_line;
  };
  const Ending endings[] = {
      {"exit code", [](TmuxPane& p) { p.keys("M-x"); }, "EXIT 3"},
      {"uncaught exception", [](TmuxPane& p) { p.keys("u"); }, "the demo failed\nEXIT 1\n"},
      {"Ctrl-\\", [](TmuxPane& p) { p.keys("'C-\\'"); }, "EXIT 130"},
      {"SIGTERM", [](TmuxPane& p) { p.signal_demo("TERM"); }, "EXIT 143"},
      {"SIGINT", [](TmuxPane& p) { p.signal_demo("INT"); }, "EXIT 130"},
      {"SIGHUP", [](TmuxPane& p) { p.signal_demo("HUP"); }, "EXIT 129"},
  };
  for (const Ending& e : endings) {
    start(100, 30);
    ASSERT_TRUE(wait_for("READY")) << e.how << "\n" << capture();
    e.act(*this);
    ASSERT_TRUE(wait_for(e.exit_line)) << e.how << "\n" << capture();
    ASSERT_TRUE(wait_for("icanon echo")) << e.how << "\n" << capture();
    // The screen stays (the shell's own report of a signal may scroll it up a line).
    EXPECT_NE(capture().find("READY"), std::string::npos) << e.how << "\n" << capture();
    stop();
  }
}

TEST_F(TmuxPane, ChildProgramGetsTheTerminalInItsNormalMode) {
  start(100, 30);
  ASSERT_TRUE(wait_for("READY")) << capture();
  keys("c");
  ASSERT_TRUE(wait_for("LAST 2E63 #1")) << capture();
  // The next key is read once the child has ended: then the terminal is the program's again,
  // its keys decoded as before.
  keys("Up");
  ASSERT_TRUE(wait_for("LAST 48E0 #2")) << capture();
  const std::string settings = file_text(dump_.string() + ".child");
  std::string words = " " + settings + " ";
  for (char& c : words) c = c == '\n' || c == ';' ? ' ' : c;
  EXPECT_NE(words.find(" icanon "), std::string::npos) << settings;
  EXPECT_NE(words.find(" echo "), std::string::npos) << settings;
  // And the whole screen is drawn again.
  expect_pane_shows_dump();
}

TEST_F(TmuxPane, TooSmallAtStartAndDuringTheRun) {
  start(70, 20);
  ASSERT_TRUE(wait_for("EXIT 1")) << capture();
  EXPECT_NE(capture().find("needs a terminal of at least 80 x 25, this one is 70x20"),
            std::string::npos)
      << capture();
  stop();

  start(100, 30);
  ASSERT_TRUE(wait_for("READY")) << capture();
  pane_->resize(90, 24);
  ASSERT_TRUE(wait_for("needs a terminal of at least 80 x 25, this one is 90x24")) << capture();
  pane_->resize(100, 30);
  ASSERT_TRUE(wait_for("READY")) << capture();
  expect_pane_shows_dump();
  keys("Up");
  ASSERT_TRUE(wait_for("LAST 48E0 #1")) << capture();
}

TEST_F(TmuxPane, MonochromeVideoMode) {
  start(100, 30, "C.UTF-8", "mono");
  ASSERT_TRUE(wait_for("READY")) << capture();
  expect_pane_shows_dump();
}

// tmux takes xterm's erase of cells in the background colour too: the renderer uses it for
// runs of blanks when TERM says xterm.
TEST_F(TmuxPane, XtermEntryWithErasing) {
  start(100, 30, "C.UTF-8", "colour", "xterm-256color");
  ASSERT_TRUE(wait_for("READY")) << capture();
  expect_pane_shows_dump();
  keys("Up");
  ASSERT_TRUE(wait_for("LAST 48E0 #1")) << capture();
  expect_pane_shows_dump();
}

TEST_F(TmuxPane, AsciiOutsideUtf8Locales) {
  start(100, 30, "C");
  ASSERT_TRUE(wait_for("READY")) << capture();
  std::vector<std::string> pane = lines_of(capture());
  ASSERT_GE(pane.size(), 7u);
  EXPECT_EQ(first_columns(pane[2], 80).substr(0, 4), "  +-");
  EXPECT_EQ(first_columns(pane[6], 80).substr(0, 10), "  | Cafe L");
}

TEST(TerminalFace, NotATerminal) {
  std::string out =
      run_shell(shell_quoted(QUREL_TERMINAL_DEMO) + " </dev/null 2>&1; echo \"STATUS $?\"").output;
  EXPECT_NE(out.find("STATUS 1"), std::string::npos) << out;
  EXPECT_NE(out.find("needs a terminal of at least 80 x 25; standard input is not a terminal"),
            std::string::npos)
      << out;
}

}  // namespace
}  // namespace plat::term
