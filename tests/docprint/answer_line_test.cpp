// Answer lines typed at a terminal: VELDRO.EXE on a pseudo-terminal, with cursor and function
// keys among the typed keys.
#include <signal.h>

#include <chrono>
#include <fstream>
#include <thread>

#include "testing/file_helpers.h"
#include "testing/headless_face.h"
#include "testing/program_host.h"
#include "testing/pty_program.h"
#include "veldro_fixture.h"

namespace veldro_test {
namespace {

using plat::testing::TypedKeys;

const std::string LEFT = "\x1b[D";
// Terminals send the cursor keys in this second form while in application cursor mode, so the
// program has to know both.
const std::string LEFT_KEYPAD = "\x1bOD";
const std::string UP = "\x1b[A";
const std::string RIGHT = "\x1b[C";
const std::string F1 = "\x1bOP";
const std::string F5 = "\x1b[15~";
const std::string DELETE_KEY = "\x1b[3~";
const std::string BACKSPACE = "\x7f";
const std::string CTRL_H = "\b";

class AnswerLine : public ::testing::Test {
 protected:
  // Three form feeds make three pages, which is why the ending page question offers <3>. The file
  // name is in upper case, while the first test types it in lower case.
  AnswerLine() : folder_(session_.folder("kit")) {
    std::ofstream(folder_ / "A.DOC", std::ios::binary) << "one\f"
                                                       << "two\f"
                                                       << "three\f";
  }

  // Each step pairs the text to wait for with the keys typed once it shows. The printer is a file
  // in the test's folder, so what was printed can be read back after the run.
  plat::testing::ProgramRun run(const std::vector<TypedKeys>& steps) {
    return plat::testing::run_on_terminal(VELDRO_EXE, {},
                                          {{"QUREL_PRINTER", "file:" + printed_path().string()},
                                           {"QUREL_PACE", "0"},
                                           {"QUREL_DRIVE_C", folder_.string()},
                                           {"TERM", "xterm"}},
                                          folder_, steps);
  }
  std::filesystem::path printed_path() const { return folder_ / "printer.out"; }
  std::string printed() const { return testing_files::file_text(printed_path()); }

  // Must stay declared before folder_: members are initialised in this order, and the constructor
  // takes folder_ from session_.
  plat::headless::Session session_;  // only for its temporary folder
  std::filesystem::path folder_;
};

// Each answer line mends a typo with Left or Backspace; other keys change nothing.
TEST_F(AnswerLine, LeftAndBackspaceMendTheLineOtherKeysDoNothing) {
  // Left erases like Backspace. "a.dox", Left, "c" gives a.doc. The margin goes 5, empty, 9,
  // empty, 2, and Up and Right add nothing. The starting page goes 3, empty, 2. The ending page
  // goes 33, 3, is untouched by Delete, then empty; two more Lefts on the empty line do no harm,
  // and 3 is typed.
  const auto result = run({
      {"Which file would you like to print? <NONE>", "a.dox" + LEFT + "c" + F1 + "\r"},
      {"(Y/N)?   <Y> ", "Y"},
      {"(N/O/E)?  <N> ", "N"},
      {"Top Margin? <0> ", "5" + BACKSPACE + "9" + LEFT_KEYPAD + "2" + UP + RIGHT + "\r"},
      {"Starting page number? <1>", "3" + CTRL_H + F5 + "2\r"},
      {"Ending page number? <3>", "33" + LEFT + DELETE_KEY + BACKSPACE + LEFT + LEFT + "3\r"},
      {"OK to continue? <Y>  ", "Y"},
      {"any more to print? <Y/N> ", "N"},
  });
  EXPECT_EQ(result.exit_code, 0) << result.output;
  EXPECT_NE(result.output.find("from file A.DOC."), std::string::npos) << result.output;
  EXPECT_NE(result.output.find("With 2 additional blank lines as Top Margin"), std::string::npos)
      << result.output;
  EXPECT_NE(result.output.find("Page 2 to page 3..."), std::string::npos) << result.output;
  // Page 1 is outside the range, and the margin of 2 puts two line feeds before each printed page.
  EXPECT_EQ(printed(), "\n\ntwo\f\n\nthree\f");
}

// The Escape key alone is Escape in every answer line: the dialog ends at once, code 0.
TEST_F(AnswerLine, TheEscapeKeyAloneEndsTheDialog) {
  // The answers that lead to the margin question, shared by the later cases.
  const std::vector<TypedKeys> to_margin = {
      {"Which file would you like to print? <NONE>", "A.DOC\r"},
      {"(Y/N)?   <Y> ", "Y"},
      {"(N/O/E)?  <N> ", "N"},
  };
  // One case for each of the four typed answers: file, margin, starting page and ending page. The
  // cursor and function keys begin with the same byte as Escape, so each case ends with a bare one
  // that nothing follows. In the last case F1 comes just before it, and the two must not be taken
  // for one key.
  const std::vector<std::vector<TypedKeys>> cases = {
      {{"Which file would you like to print? <NONE>", "A." + LEFT + "\x1b"}},
      {to_margin[0], to_margin[1], to_margin[2], {"Top Margin? <0> ", "1\x1b"}},
      {to_margin[0],
       to_margin[1],
       to_margin[2],
       {"Top Margin? <0> ", "\r"},
       {"Starting page number? <1>", "\x1b"}},
      {to_margin[0],
       to_margin[1],
       to_margin[2],
       {"Top Margin? <0> ", "\r"},
       {"Starting page number? <1>", "\r"},
       {"Ending page number? <3>", F1 + "\x1b"}},
  };
  for (std::size_t i = 0; i < cases.size(); ++i) {
    const auto result = run(cases[i]);
    EXPECT_EQ(result.exit_code, 0) << "case " << i << result.output;
    // The confirmation must not show either: Escape leaves the dialog instead of accepting the
    // default of the question it was typed at.
    EXPECT_EQ(result.output.find("OK to continue"), std::string::npos) << "case " << i;
    EXPECT_EQ(printed(), "") << "case " << i;
  }
}

// Left split by the line inside the lone Esc's wait mends the line instead of ending the
// dialog, with the wait INSTALL takes: ESCDELAY, else longer over a remote login. A split the
// machine could not make short enough is made again, and one never made tells nothing.
TEST_F(AnswerLine, AKeySplitByTheLineIsStillTheKey) {
  struct Split {
    const char* name;
    std::map<std::string, std::string> settings;
    int split_ms;
    int wait_ms;  // the wait the split must stay under
  };
  const Split splits[] = {
      {"local line", {}, 60, 100},
      {"ssh", {{"SSH_CONNECTION", "192.0.2.1 50000 192.0.2.2 22"}}, 150, 300},
      {"ESCDELAY", {{"ESCDELAY", "1000"}}, 400, 1000},
  };
  const std::string question = "Which file would you like to print? <NONE>";
  std::string unjudged;
  for (const Split& split : splits) {
    SCOPED_TRACE(split.name);
    bool judged = false;
    for (int attempt = 0; attempt < 5 && !judged; ++attempt) {
      std::map<std::string, std::string> settings = {
          {"QUREL_PRINTER", "file:" + printed_path().string()},
          {"QUREL_PACE", "0"},
          {"QUREL_DRIVE_C", folder_.string()},
          {"TERM", "xterm"}};
      settings.insert(split.settings.begin(), split.settings.end());
      plat::testing::PtyProgram veldro(VELDRO_EXE, folder_,
                                       plat::testing::environment_with(settings), 25, 80);
      std::string out;
      const auto limit = std::chrono::steady_clock::now() + std::chrono::seconds(60);
      while (out.find(question) == std::string::npos && std::chrono::steady_clock::now() < limit)
        veldro.read_some(out, 50);
      ASSERT_NE(out.find(question), std::string::npos) << out;
      // The gap is measured from before the Esc is written to after the rest is: a test
      // that lost the processor between a write and reading the clock must not take a
      // longer split for a short one.
      const auto typed = std::chrono::steady_clock::now();
      veldro.type("a.docx\x1b");
      std::this_thread::sleep_for(std::chrono::milliseconds(split.split_ms));
      veldro.type("[D\r");
      const auto gap = std::chrono::duration_cast<std::chrono::milliseconds>(
                           std::chrono::steady_clock::now() - typed)
                           .count();
      if (gap > split.split_ms + (split.wait_ms - split.split_ms) / 2) continue;
      judged = true;
      const std::string next = "(Y/N)?   <Y> ";
      const auto next_limit = std::chrono::steady_clock::now() + std::chrono::seconds(60);
      while (out.find(next) == std::string::npos && !veldro.output_ended() &&
             std::chrono::steady_clock::now() < next_limit)
        veldro.read_some(out, 50);
      EXPECT_NE(out.find(next), std::string::npos) << out;
      veldro.signal(SIGTERM);
      std::string rest;
      EXPECT_TRUE(veldro.wait_exit(30000, rest));
    }
    if (!judged) unjudged += std::string(" ") + split.name;
  }
  if (!unjudged.empty()) GTEST_SKIP() << "the key could not be split in time:" << unjudged;
}

}  // namespace
}  // namespace veldro_test
