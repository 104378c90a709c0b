// The dialog's presentations other than the screens: lines on a console (menus numbered, values
// listed, the default in brackets, pauses, lines no wider than the terminal) and answers from a
// file (what is taken, what ends the run with which code), and answers kept for a file.
#include <gtest/gtest.h>

#include <optional>
#include <ostream>
#include <sstream>
#include <string>
#include <vector>

#include "installer/dialog/answer_dialog.h"
#include "installer/dialog/line_dialog.h"
#include "installer/status/status_messages.h"
#include "platform/exit.h"
#include "testing/scripted_console.h"

namespace {

// The blanks around the texts are padding, which the line dialogs are expected to trim. The
// fallback is given by name, and a numbered menu shows it as its position, 2.
DialogStep tnc_menu() {
  return {.key = "TNC",
          .title = "Choose the TNC Help File to be installed",
          .choices = {{"NONE", " None   (No HELP file required at this time)   "},
                      {"TNC2", " Standard TAPR TNCs incl TNC 2, TINY 2, TNC 220, etc "},
                      {"KAM", " Kantronics incl KAM, KPC-1, KPC-2, KPC-4, KPC-2400 "}},
          .menu = true,
          .fallback = "TNC2"};
}

// A field and not a menu: its choices have no texts, and its values are numbers, which must not be
// taken for positions in the list.
DialogStep baud_field() {
  return {.key = "BAUD",
          .question = "Baud Rate                ",
          .choices = {{"1200", ""}, {"2400", ""}, {"9600", ""}},
          .fallback = "2400"};
}

// The exit code a step ended the run with, or nullopt when it answered.
std::optional<int> exit_of(Dialog& d, const DialogStep& step, std::string* answer = nullptr) {
  // A dialog ends the run by throwing ProgramExit, which is caught here so that the test goes on.
  // In that case the caller's answer is left as it was.
  try {
    // The second argument is the step's screen version. A dialog that used it would answer
    // "screen", which no test expects.
    const std::string a = d.ask(step, [] { return std::string("screen"); });
    if (answer != nullptr) *answer = a;
    return std::nullopt;
  } catch (const plat::ProgramExit& e) {
    return e.code;
  }
}

// A prompt with no line feed after it still counts as a line, and a final line feed adds no empty
// one.
std::vector<std::string> lines_of(const std::string& text) {
  std::vector<std::string> lines;
  std::istringstream in(text);
  for (std::string line; std::getline(in, line);) lines.push_back(line);
  return lines;
}

// What is typed for one menu, possibly over several tries, and the answer that must come out.
struct Typed {
  const char* input;
  const char* answer;
};

void PrintTo(const Typed& c, std::ostream* os) {
  *os << c.answer;
}

class LineMenu : public ::testing::TestWithParam<Typed> {};

// The empty input at the end shows that each refused line was read and the question put again. For
// "4\nx\n\n" that is two refusals, then Enter for the default.
TEST_P(LineMenu, TakesANumberANameOrEnterAndAsksAgainOtherwise) {
  plat::ScriptedConsole console;
  console.input(GetParam().input);
  LineDialog lines(console, 80, true, true);
  std::string answer;
  EXPECT_EQ(exit_of(lines, tnc_menu(), &answer), std::nullopt);
  EXPECT_EQ(answer, GetParam().answer);
  EXPECT_EQ(console.input_left(), 0u);
}

INSTANTIATE_TEST_SUITE_P(Cases, LineMenu,
                         ::testing::Values(Typed{"\n", "TNC2"}, Typed{"3\n", "KAM"},
                                           Typed{"kam\n", "KAM"}, Typed{" 1 \n", "NONE"},
                                           Typed{"4\nx\n\n", "TNC2"}, Typed{"0\nNONE\n", "NONE"}));

// Each item shows its trimmed text and then its name in parentheses, because the name may be typed
// in place of the number.
TEST(LineDialog, ShowsTheMenuAsNumberedItemsWithTheHighlightedOneInBrackets) {
  plat::ScriptedConsole console;
  console.input("\n");
  LineDialog lines(console, 80, true, true);
  exit_of(lines, tnc_menu());
  const std::vector<std::string> expected = {
      "Choose the TNC Help File to be installed",
      "1. None   (No HELP file required at this time) (NONE)",
      "2. Standard TAPR TNCs incl TNC 2, TINY 2, TNC 220, etc (TNC2)",
      "3. Kantronics incl KAM, KPC-1, KPC-2, KPC-4, KPC-2400 (KAM)", "[2] "};
  EXPECT_EQ(lines_of(console.output()), expected);
}

// 1234 is not in the list, so the question comes a second time, but the list of values is written
// only once.
TEST(LineDialog, ListsAFieldsValuesAndTakesOnlyOneOfThem) {
  plat::ScriptedConsole console;
  console.input("1234\n9600\n");
  LineDialog lines(console, 80, true, true);
  std::string answer;
  exit_of(lines, baud_field(), &answer);
  EXPECT_EQ(answer, "9600");
  const std::vector<std::string> expected = {"(1200, 2400, 9600)", "Baud Rate [2400] ",
                                             "Baud Rate [2400] "};
  EXPECT_EQ(lines_of(console.output()), expected);
}

// Lines must be shorter than the 40 columns, not equal to them. The first piece has 34 characters;
// with " printing" it would have 43.
TEST(LineDialog, KeepsEveryLineWithinTheTerminalAndWritesNoEscape) {
  plat::ScriptedConsole console;
  console.input("\n");
  LineDialog lines(console, 40, true, true);
  lines.say("  Copying VELDRO.EXE - a utility for printing Qurel docs and a good deal more  ");
  exit_of(lines, tnc_menu());
  for (const std::string& line : lines_of(console.output())) {
    EXPECT_LT(line.size(), 40u) << line;
  }
  EXPECT_EQ(console.output().find('\x1b'), std::string::npos);
  EXPECT_EQ(lines_of(console.output())[0], "Copying VELDRO.EXE - a utility for");
}

// With pauses off nothing is read either: the Enter stays in the input, where it would answer the
// next question.
TEST(LineDialog, APauseWaitsForEnterUnlessPausesAreOff) {
  for (const bool pauses : {true, false}) {
    plat::ScriptedConsole console;
    console.input("\n");
    LineDialog lines(console, 80, pauses, true);
    lines.pause();
    EXPECT_EQ(console.output(), pauses ? "Press Enter to go on \n" : "") << pauses;
    EXPECT_EQ(console.input_left(), pauses ? 0u : 1u) << pauses;
  }
}

// End of input cannot be answered by asking again, which would never finish. A step with a default
// takes it, 2400 here; one without ends the run with its own unanswered_exit, 3.
TEST(LineDialog, AtTheEndOfInputTakesTheDefaultOrEndsWithTheQuestionsCode) {
  plat::ScriptedConsole console;
  console.end_input();
  LineDialog lines(console, 80, true, true);
  std::string answer;
  EXPECT_EQ(exit_of(lines, baud_field(), &answer), std::nullopt);
  EXPECT_EQ(answer, "2400");
  const DialogStep abort_retry_skip{.question = "A(bort), R(etry), S(kip) <R>",
                                    .choices = {{"A", ""}, {"R", ""}, {"S", ""}},
                                    .has_default = false,
                                    .unanswered_exit = 3};
  EXPECT_EQ(exit_of(lines, abort_retry_skip), 3);
}

// An empty text gives one empty line, not none, and a piece may fill the width exactly. In "one
// two three" at 8, "one two" takes 7, so "three" moves down and the blank between them is dropped.
TEST(WrappedLines, CutsAtBlanksAndCutsAWordLongerThanALine) {
  EXPECT_EQ(wrapped_lines("", 10), std::vector<std::string>{""});
  EXPECT_EQ(wrapped_lines("short", 10), std::vector<std::string>{"short"});
  EXPECT_EQ(wrapped_lines("one two three", 8), (std::vector<std::string>{"one two", "three"}));
  EXPECT_EQ(wrapped_lines("ABCDEFGHIJ", 4), (std::vector<std::string>{"ABCD", "EFGH", "IJ"}));
}

// BAUD is in the file; TNC is not, so its fallback is taken. Trimming touches only the ends of a
// line: the three blanks after "Melted" stay. The pause adds no output and waits for nothing.
TEST(AnswerDialog, TakesTheFilesAnswerOrEntersAndSaysEachAsALine) {
  plat::ScriptedConsole console;
  AnswerDialog answers(console, {{"BAUD", "9600"}});
  std::string answer;
  EXPECT_EQ(exit_of(answers, baud_field(), &answer), std::nullopt);
  EXPECT_EQ(answer, "9600");
  EXPECT_EQ(exit_of(answers, tnc_menu(), &answer), std::nullopt);
  EXPECT_EQ(answer, "TNC2");
  answers.say("  Melted   QUREL.EXE ");
  answers.pause();
  EXPECT_EQ(console.output(),
            "Baud Rate 9600\nChoose the TNC Help File to be installed TNC2\nMelted   QUREL.EXE\n");
}

// A step that a file cannot answer, the code it ends with and the line it leaves on the console.
struct Unanswerable {
  const char* name;
  DialogStep step;
  int code;
  const char* line;
};

void PrintTo(const Unanswerable& c, std::ostream* os) {
  *os << c.name;
}

class AnswerDialogEnds : public ::testing::TestWithParam<Unanswerable> {};

TEST_P(AnswerDialogEnds, WithTheQuestionsCodeAndALineNamingIt) {
  plat::ScriptedConsole console;
  AnswerDialog answers(console, {});
  EXPECT_EQ(exit_of(answers, GetParam().step), GetParam().code);
  EXPECT_EQ(console.output(), GetParam().line);
}

// The first step is barred by from_file alone, for a person has to change the diskette; having no
// key, it is named by its question. The second could be answered from a file, but is not in it and
// has no default. The last argument names the cases, and gtest allows only letters, digits and
// underscores there.
INSTANTIATE_TEST_SUITE_P(
    Cases, AnswerDialogEnds,
    ::testing::Values(
        Unanswerable{"DisketteByHand",
                     {.question = "Change diskettes and press any key when ready",
                      .from_file = false,
                      .unanswered_exit = 7},
                     7,
                     "INSTALL.EXE: no answer can be given: Change diskettes and press any key "
                     "when ready\n"},
        Unanswerable{
            "NoDefault",
            {.key = "DISPLAY", .question = "Which?", .has_default = false, .unanswered_exit = 1},
            1,
            "INSTALL.EXE: no answer for DISPLAY: Which?\n"}),
    [](const auto& p) { return std::string(p.param.name); });

// A file gives the same answer each time, so a caller that refuses it and asks again would loop
// for ever. The second asking of the same key is therefore taken as a refusal and ends the run
// with the step's code.
TEST(AnswerDialog, AQuestionAskedAgainBecauseItsAnswerWasRefusedEndsTheRun) {
  plat::ScriptedConsole console;
  AnswerDialog answers(console, {{"OUTPUT", "C:\\PRN\\"}});
  const DialogStep output{.key = "OUTPUT",
                          .question = "Where shall I put the Output files?",
                          .fallback = "C:\\QUREL\\",
                          .unanswered_exit = 1};
  EXPECT_EQ(exit_of(answers, output), std::nullopt);
  EXPECT_EQ(exit_of(answers, output), 1);
  EXPECT_NE(console.output().find("INSTALL.EXE: OUTPUT was not taken: Where shall I put"),
            std::string::npos)
      << console.output();
}

// The three lines of input go to the three steps: 3 gives KAM, Enter gives TNC2, which replaces
// KAM under the same key, and the last Enter answers the step without a key. PORT gets in through
// record(), without a question.
TEST(SavedAnswers, KeepsTheLastAnswerOfEachKeyAndWhatTheScreensRecorded) {
  plat::ScriptedConsole console;
  console.input("3\n\n\n");
  LineDialog lines(console, 80, true, true);
  SavedAnswers saved(lines);
  exit_of(saved, tnc_menu());
  exit_of(saved, tnc_menu());
  saved.record("PORT", "2");
  // A step without a key is asked but not kept.
  exit_of(saved, DialogStep{.question = "Press any key when ready..."});
  const Answers expected = {{"TNC", "TNC2"}, {"PORT", "2"}};
  EXPECT_EQ(saved.answers(), expected);
  EXPECT_FALSE(saved.on_screen());
}

// The empty message writes no line, and only the message with DELAY_KEY_PAUSE asks for Enter.
TEST(LineDialog, StatusMessagesWithoutTheScreensAreLinesAndTheirKeyPausesItsOwn) {
  plat::ScriptedConsole console;
  console.input("\n");
  LineDialog lines(console, 80, true, true);
  set_dialog(&lines);
  show_message(0, "", DELAY_KEEP, MSG_DISPLAY);
  show_message(0, " I couldn't install QUREL.EXE ", DELAY_KEEP, MSG_ERROR);
  show_message(1, "The disk in C: is full", DELAY_KEY_PAUSE, MSG_ERROR);
  // The dialog in use is global state and lines is local to this test, so it has to be taken out
  // before lines is destroyed. With nullptr set, dialog() is the one on the screens again.
  set_dialog(nullptr);
  EXPECT_EQ(console.output(),
            "I couldn't install QUREL.EXE\nThe disk in C: is full\nPress Enter to go on \n");
  EXPECT_TRUE(dialog().on_screen());
}

// The result is an index from 0, while menu numbers count from 1: "3" gives 2. The number must be
// the whole text, so "2x" matches nothing, and -1 stands for no match.
TEST(FindChoice, NamesInAnyCaseAndMenuNumbersFromOne) {
  const DialogStep menu = tnc_menu();
  EXPECT_EQ(find_choice(menu, "tnc2"), 1);
  EXPECT_EQ(find_choice(menu, "3"), 2);
  EXPECT_EQ(find_choice(menu, "4"), -1);
  EXPECT_EQ(find_choice(menu, "2x"), -1);
  // Values that are numbers are names, not positions.
  EXPECT_EQ(find_choice(baud_field(), "2"), -1);
  EXPECT_EQ(find_choice(baud_field(), "9600"), 2);
}

}  // namespace
