// The answer file's keys as the installer checks them: the sample answer file in the docs is
// taken whole and names every key, and each key refuses a value its question has no place for.
#include "installer/sequence/answer_keys.h"

#include <gtest/gtest.h>

#include <ostream>
#include <string>
#include <variant>

namespace {

TEST(AnswerKeys, TheSampleAnswerFileIsTakenAndNamesEveryKey) {
  const auto read = read_answer_file(SAMPLE_ANSWERS, installer_answer_keys());
  ASSERT_TRUE(std::holds_alternative<Answers>(read)) << std::get<std::string>(read);
  for (const AnswerKey& key : installer_answer_keys()) {
    EXPECT_NE(find_answer(std::get<Answers>(read), key.key), nullptr) << key.key;
  }
}

struct KeyValue {
  const char* line;
  bool taken;
};

void PrintTo(const KeyValue& c, std::ostream* os) {
  *os << c.line;
}

class AnswerKeyValues : public ::testing::TestWithParam<KeyValue> {};

TEST_P(AnswerKeyValues, AreTheQuestionsOwn) {
  const auto read = parse_answers(GetParam().line, installer_answer_keys());
  EXPECT_EQ(std::holds_alternative<Answers>(read), GetParam().taken) << GetParam().line;
}

INSTANTIATE_TEST_SUITE_P(
    Cases, AnswerKeyValues,
    ::testing::Values(
        KeyValue{"DISPLAY=Mono", true}, KeyValue{"DISPLAY=2", false}, KeyValue{"TNC=pk-232", true},
        KeyValue{"TNC=0", false}, KeyValue{"TNC=none", true}, KeyValue{"PORT=4", true},
        KeyValue{"PORT=5", false}, KeyValue{"BAUD=19200", true}, KeyValue{"BAUD=38400", false},
        KeyValue{"PARITY=E", true}, KeyValue{"PARITY=Even", false}, KeyValue{"AWLEN=6", false},
        KeyValue{"STOPS=2", true}, KeyValue{"KEEP_CONFIG=N", true},
        KeyValue{"PRINT_INSTALL_DOC=yes", false}, KeyValue{"OUTPUT=D:\\RADIO\\QUREL\\", true}));

}  // namespace
