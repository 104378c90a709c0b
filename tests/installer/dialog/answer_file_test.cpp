// Answer files: what a sound file gives, the one line that a faulty one is refused with, and a
// saved file read back as it was written.
#include "installer/dialog/answer_file.h"

#include <gtest/gtest.h>

#include <ostream>
#include <string>
#include <variant>
#include <vector>

#include "testing/file_helpers.h"
#include "testing/temp_folder.h"

namespace {

// Both kinds of key: DISPLAY and BAUD take one of the listed values, INPUT has an empty list and
// takes free text of at most 10 characters.
const std::vector<AnswerKey> KEYS = {
    {"DISPLAY", {"colour", "mono"}},
    {"BAUD", {"1200", "9600"}},
    {"INPUT", {}, 10},
};

// Blanks around key and value and a CR before the line feed are dropped, and MONO comes back as
// the table's "mono". INPUT has no list to match, so its letters stay as typed. The commented-out
// BAUD counts neither as a second BAUD nor as a wrong value.
TEST(AnswerFile, GivesEachKeyItsValueAsTheTableSpellsIt) {
  const auto read = parse_answers(
      "# a club's machines\n\n  DISPLAY = MONO \r\nBAUD=9600\nINPUT=a:\\qurel\\\n#BAUD=1234\n",
      KEYS);
  // The variant's other alternative is the refusal text. It is streamed only when the assertion
  // fails, so the get is then valid.
  ASSERT_TRUE(std::holds_alternative<Answers>(read)) << std::get<std::string>(read);
  const Answers& a = std::get<Answers>(read);
  const Answers expected = {{"DISPLAY", "mono"}, {"BAUD", "9600"}, {"INPUT", "a:\\qurel\\"}};
  EXPECT_EQ(a, expected);
}

// Without this rule "BAUD=" would be refused as a value outside the list. The last line also shows
// that a file need not end in a line feed.
TEST(AnswerFile, AnEmptyValueCountsAsLeftOut) {
  const auto read = parse_answers("BAUD=\nDISPLAY=colour", KEYS);
  ASSERT_TRUE(std::holds_alternative<Answers>(read));
  EXPECT_EQ(find_answer(std::get<Answers>(read), "BAUD"), nullptr);
  ASSERT_NE(find_answer(std::get<Answers>(read), "DISPLAY"), nullptr);
}

struct Faulty {
  const char* text;
  const char* line;  // the one line the file is refused with
};

// Makes gtest name a case by its expected message instead of dumping the struct's bytes.
void PrintTo(const Faulty& c, std::ostream* os) {
  *os << c.line;
}

class FaultyAnswerFile : public ::testing::TestWithParam<Faulty> {};

TEST_P(FaultyAnswerFile, IsOneLineNamingTheLineAndTheKey) {
  const auto read = parse_answers(GetParam().text, KEYS);
  ASSERT_TRUE(std::holds_alternative<std::string>(read));
  EXPECT_EQ(std::get<std::string>(read), GetParam().line);
}

// The long path has 21 characters. "C:" with a control character has only three, yet it is refused
// with the same words. Keys must match in case, so "display" is unknown although the value MONO is
// taken.
INSTANTIATE_TEST_SUITE_P(
    Cases, FaultyAnswerFile,
    ::testing::Values(
        Faulty{"DISPLAY=mono\nBAUD=1234\n", "line 2: BAUD: \"1234\" is not one of 1200, 9600"},
        Faulty{"# first\nSPEED=9600\n", "line 2: SPEED: unknown key"},
        Faulty{"DISPLAY=mono\n\nBAUD 9600\n", "line 3: \"BAUD 9600\" is not KEY=VALUE"},
        Faulty{"=mono\n", "line 1: no key before '='"},
        Faulty{"BAUD=1200\nBAUD=9600\n", "line 2: BAUD: given twice"},
        Faulty{"INPUT=C:\\A\\VERY\\LONG\\PLACE\\",
               "line 1: INPUT: \"C:\\A\\VERY\\LONG\\PLACE\\\" is "
               "not at most 10 characters"},
        Faulty{"INPUT=C:\x01\n", "line 1: INPUT: \"C:\x01\" is not at most 10 characters"},
        Faulty{"display=mono\n", "line 1: display: unknown key"}));

// The old text is put there first, so that an append or a partial overwrite would spoil the
// reading back. An empty string from write_answer_file means success.
TEST(AnswerFile, ASavedFileReadsBackAsItsAnswersAndReplacesTheOldOneWhole) {
  plat::testing::TempFolder dir("answer-file");
  const auto path = dir.path() / "answers.txt";
  testing_files::put_text(path, "old text\n");
  const Answers saved = {{"DISPLAY", "mono"}, {"INPUT", "A:\\"}};
  ASSERT_EQ(write_answer_file(path, saved), "");
  const auto read = read_answer_file(path, KEYS);
  ASSERT_TRUE(std::holds_alternative<Answers>(read));
  EXPECT_EQ(std::get<Answers>(read), saved);
  // Nothing beside it is left behind.
  int files = 0;
  // Counts whatever is in the folder, so a temporary file left over from saving would make it 2.
  for ([[maybe_unused]] const auto& entry : std::filesystem::directory_iterator(dir.path()))
    ++files;
  EXPECT_EQ(files, 1);
}

// The folder itself does not exist, so neither call can succeed, and saving must report that
// instead of creating the folder.
TEST(AnswerFile, OneThatCannotBeReadOrWrittenSaysSo) {
  const auto read = read_answer_file("/nonexistent/answers.txt", KEYS);
  ASSERT_TRUE(std::holds_alternative<std::string>(read));
  EXPECT_EQ(std::get<std::string>(read), "/nonexistent/answers.txt: cannot be read");
  EXPECT_EQ(write_answer_file("/nonexistent/answers.txt", {}),
            "/nonexistent/answers.txt: cannot be written");
}

}  // namespace
