// The dialog: its texts, the answers that carry over, TEST, and every way it ends.
#include "docprint/framed_texts.h"
#include "veldro_fixture.h"

namespace veldro_test {
namespace {

// Enter on the <NONE> default ends the run, so the output holds the opening and one question, with
// nothing after it.
TEST_F(VeldroRun, OpensWithTheFramedTextAndTheFileQuestion) {
  console_.input("\n");
  EXPECT_EQ(run(), 0);
  const std::string opening = veldro::opening_text();
  ASSERT_EQ(out().substr(0, opening.size()), opening);
  EXPECT_EQ(out().substr(opening.size()), "\rWhich file would you like to print? <NONE>");

  std::vector<std::string> lines;
  // Cuts the text at its line feeds, which are left out of the lines and so of the widths checked
  // below.
  for (std::size_t at = 0; at < opening.size();) {
    const std::size_t end = opening.find('\n', at);
    lines.push_back(opening.substr(at, end - at));
    at = end + 1;
  }
  ASSERT_EQ(lines.size(), 24u);
  for (const std::string& line : lines) {
    // Two spaces of indent, a border, 73 columns inside and a border make 77.
    EXPECT_EQ(line.size(), 77u) << line;
    EXPECT_EQ(line.substr(0, 2), "  ");
  }
  EXPECT_EQ(lines[0], "  \xC9" + std::string(73, '\xCD') + "\xBB");
  EXPECT_EQ(lines[23], "  \xC8" + std::string(73, '\xCD') + "\xBC");
  // The title has 15 characters: 26 + 15 + 32 fills the 73 columns.
  EXPECT_EQ(lines[1],
            "  \xBA" + std::string(26, ' ') + "VELDRO vers 2.0" + std::string(32, ' ') + "\xBA");
  EXPECT_EQ(lines[7], "  \xBA" + std::string(73, ' ') + "\xBA");
  // The longest rows touch the right border.
  EXPECT_EQ(lines[14].substr(73), "des\xBA");
  // From column 73 on, four characters are left: the last three of the text and the border, with
  // no space between them.
  EXPECT_EQ(lines[17].substr(73), "VEN\xBA");
}

TEST_F(VeldroRun, TestSampleGoesOutUnconvertedAndKeepsTheDefault) {
  document("A.DOC", "x");
  // The first document makes the run convert; the sample still is not.
  console_.input(answers("A.DOC", 'N', 'N'));
  console_.input_later();
  console_.input("Y");
  // The first line asks for the sample; the empty one answers the file question that comes back
  // after it, and so takes A.DOC.
  console_.input("test\n\n");
  console_.input("N");
  // Enter for margin, first page and last page, then Y to confirm.
  console_.input("\n\n\nY");
  console_.input_later();
  console_.input("N");
  EXPECT_EQ(run(), 0);
  ASSERT_EQ(printer_.documents().size(), 3u);
  const std::string sample = printer_.documents()[1];
  EXPECT_EQ(sample, veldro::test_sample());
  // Twelve rows of 76 bytes (two borders, 72 columns between them, CR and LF) and one form feed:
  // 913 bytes.
  ASSERT_EQ(sample.size(), 12u * 76u + 1u);
  EXPECT_EQ(sample.substr(0, 76), "\xC9" + std::string(72, '\xCD') + "\xBB\r\n");
  // The sentence has 47 characters: 12 + 47 + 13 fills the 72 columns.
  EXPECT_EQ(sample.substr(3 * 76, 76), "\xBA" + std::string(12, ' ') +
                                           "There is a double lined box around this sample." +
                                           std::string(13, ' ') + "\xBA\r\n");
  EXPECT_EQ(sample.back(), '\f');
  // Back at the file question, the default is still the document printed before.
  EXPECT_EQ(count_in_output("Which file would you like to print? <A.DOC>"), 2u);
  // A.DOC holds just "x": the form feed that ends its page is added in printing.
  EXPECT_EQ(printer_.documents()[2], "x\f");
}

// The answer N turns the box characters into plain ones: 0xCD prints as '-' and 0xBA as '|'. The
// margin of 3 is only offered again, so the second document takes it with Enter.
TEST_F(VeldroRun, ASecondDocumentKeepsTheExtendedAnswerAndOffersTheMargin) {
  document("ONE.DOC", "\xCD\f");
  document("TWO.DOC", "\xBA\f");
  console_.input(answers("ONE.DOC", 'N', 'N', "3"));
  console_.input_later();
  console_.input("Y");
  console_.input("TWO.DOC\nN\n\n\nY");  // no key for the Extended ASCII question
  console_.input_later();
  console_.input("N");
  EXPECT_EQ(run(), 0);
  ASSERT_EQ(printer_.documents().size(), 2u);
  EXPECT_EQ(printer_.documents()[0], "\n\n\n-\f");
  EXPECT_EQ(printer_.documents()[1], "\n\n\n|\f");
  // The second time the question is written with the earlier answer filled in, without reading a
  // key. Reading one would take the N meant for the mode question and put every later answer out
  // of step.
  EXPECT_EQ(count_in_output("Extended ASCII characters (Y/N)?   <Y> N\r\n"), 2u);
  EXPECT_NE(out().find("Top Margin? <3> "), std::string::npos);
  EXPECT_NE(out().find("\tWith 3 additional blank lines as Top Margin\n\r"), std::string::npos);
  EXPECT_NE(out().find("any more to print? <Y/N> Y \n\rWhich file would you like to print? "
                       "<ONE.DOC>"),
            std::string::npos);
}

// The file and mode answers are typed in lower case. Of four pages the odd ones are 1 and 3, so
// the summary's range ends at 3, not 4.
TEST_F(VeldroRun, TheSummaryNamesModeFileAndRange) {
  document("M.DOC", "1\f2\f3\f4\f");
  console_.input(answers("m.doc", 'Y', 'o'));
  console_.input_later();
  console_.input("n");
  EXPECT_EQ(run(), 0);
  EXPECT_NE(out().find("\n\tPrinting Odd pages from file M.DOC.\n\r\t\tPage 1 to page 3...\n\n\r"
                       "OK to continue? <Y>  \rPress <Esc> to cancel printing\r\n\rPage 1"),
            std::string::npos)
      << out();
}

// Unlike the questions before it, the confirmation does not end on Escape: both Escapes and the x
// are passed over until N refuses with code 1. No input left over shows that each key was read.
TEST_F(VeldroRun, EscapeAtTheConfirmationIsIgnoredAndNRefuses) {
  document("D.DOC", "text\f");
  console_.input("D.DOC\nYN\n\n\n\x1b\x1bx");
  console_.input("N");
  EXPECT_EQ(run(), 1);
  EXPECT_EQ(printer_.received(), "");
  EXPECT_EQ(console_.input_left(), 0u);
}

TEST_F(VeldroRun, EscapeAtTheConfirmationThenYPrints) {
  document("D.DOC", "text\f");
  // Ctrl-C (0x03) is passed over here just as Escape is.
  console_.input("D.DOC\nYN\n\n\n\x1b\x03Y");
  console_.input_later();
  console_.input("N");
  EXPECT_EQ(run(), 0);
  EXPECT_EQ(printer_.received(), "text\f");
}

TEST_F(VeldroRun, ADocumentThatCannotBeOpenedMakesNoneTheDefault) {
  // The second Enter takes the <NONE> default, which ends the dialog with code 0.
  console_.input("missing.doc\n\n");
  EXPECT_EQ(run(), 0);
  EXPECT_NE(out().find("I can't open MISSING.DOC.\n\rWhich file would you like to print? <NONE>"),
            std::string::npos)
      << out();
}

TEST_F(VeldroRun, ALowerCaseNameOnTheCommandLineIsShownAndOpenedInUpperCase) {
  document("man01.doc", "manual\f");
  // The empty first line accepts the name from the command line, which is offered as the default.
  console_.input("\nYN\n\n\nY");
  console_.input_later();
  console_.input("N");
  EXPECT_EQ(run({"man01.doc"}), 0);
  EXPECT_NE(out().find("Which file would you like to print? <MAN01.DOC>"), std::string::npos);
  EXPECT_NE(out().find("from file MAN01.DOC."), std::string::npos);
  EXPECT_EQ(printer_.received(), "manual\f");
}

TEST_F(VeldroRun, OnlyTheFirstArgumentCountsAndIsCutToAnAnswerLine) {
  console_.input("\x1b\n");
  // Of the 100 letters 79 are kept. Names are shown in upper case, so a second argument that got
  // through would show as OTHER.
  EXPECT_EQ(run({std::string(100, 'a'), "other"}), 0);
  EXPECT_NE(out().find("<" + std::string(79, 'A') + ">"), std::string::npos);
  EXPECT_EQ(out().find("OTHER"), std::string::npos);
}

struct EndCase {
  const char* what;
  std::string input;
  int code;
};
// GoogleTest finds this by its name and uses it to print the parameter; without it a failure would
// show the raw bytes of the struct.
void PrintTo(const EndCase& c, std::ostream* os) {
  *os << c.what;
}

class DialogEnd : public VeldroRun, public ::testing::WithParamInterface<EndCase> {};

TEST_P(DialogEnd, EndsWithItsExitCode) {
  const EndCase& c = GetParam();
  document("D.DOC", "page\f");
  // '|': what follows is typed only when asked for, not while printing.
  std::string segment;
  // "D.DOC\nYN\n\n\nY|N" becomes two inputs: all up to the confirming Y at once, and the N held
  // back until the program asks after printing. Typed ahead, it would be there while the document
  // prints.
  for (const char ch : c.input) {
    if (ch == '|') {
      console_.input(segment);
      console_.input_later();
      segment.clear();
    } else {
      segment.push_back(ch);
    }
  }
  console_.input(segment);
  EXPECT_EQ(run(), c.code) << c.what;
  // A key left unread would mean that the dialog ended earlier than the case says.
  EXPECT_EQ(console_.input_left(), 0u) << c.what;
}

// Escape in a typed answer is followed by Enter, which the run must read as well; at the
// single-key questions Escape or Ctrl-C is the last key. Refusing the confirmation is the one
// ending here with code 1. The x and q before some Escapes are keys their question does not
// accept.
INSTANTIATE_TEST_SUITE_P(
    Ends, DialogEnd,
    ::testing::Values(EndCase{"Escape in the file answer", "D.DOC\x1b\n", 0},
                      EndCase{"NONE as the file name", "none\n", 0},
                      EndCase{"Enter on the NONE default", "\n", 0},
                      EndCase{"Escape at the Extended ASCII question", "D.DOC\nx\x1b", 0},
                      EndCase{"Ctrl-C at the Extended ASCII question", "D.DOC\n\x03", 0},
                      EndCase{"Escape at the mode question", "D.DOC\nYq\x1b", 0},
                      EndCase{"Ctrl-C at the mode question", "D.DOC\nY\x03", 0},
                      EndCase{"Escape in the margin answer", "D.DOC\nYN\x1b\n", 0},
                      EndCase{"Escape in the first page answer", "D.DOC\nYN\n1\x1b\n", 0},
                      EndCase{"Escape in the last page answer", "D.DOC\nYN\n\n\x1b\n", 0},
                      EndCase{"N at the confirmation", "D.DOC\nYN\n\n\nN", 1},
                      EndCase{"N at any more to print", "D.DOC\nYN\n\n\nY|N", 0},
                      EndCase{"Escape at any more to print", "D.DOC\nYN\n\n\nY|q\x1b", 0},
                      EndCase{"Ctrl-C at any more to print", "D.DOC\nYN\n\n\nY|\x03", 0}),
    case_name<EndCase>);

TEST_F(VeldroRun, AnyOtherKeyAtAnyMoreToPrintAsksAgain) {
  document("D.DOC", "page\f");
  console_.input("D.DOC\nYN\n\n\nY");
  console_.input_later();
  // The q is echoed and the question written again after a carriage return alone, so it lands on
  // the same row; N then ends the run.
  console_.input("qN");
  EXPECT_EQ(run(), 0);
  EXPECT_NE(out().find("\rPrinting completed... any more to print? <Y/N> q"
                       "\rPrinting completed... any more to print? <Y/N> N"),
            std::string::npos)
      << out();
}

TEST_F(VeldroRun, InputThatEndsEndsTheDialog) {
  document("D.DOC", "page\f");
  // The three Enters settle margin and page range, so the input runs out just at the confirmation
  // and counts as a refusal.
  console_.input("D.DOC\nYN\n\n\n");
  console_.end_input();
  EXPECT_EQ(run(), 1);  // nobody confirmed
  EXPECT_EQ(printer_.received(), "");
}

struct NumberCase {
  std::string line;
  int16_t value;
};

// Blanks and tabs before the number are skipped, a sign counts only directly before a digit ("- 4"
// gives 0), and reading stops at the first other character ("3 4" gives 3). Without digits the
// value is 0. Numbers beyond 16 bits stop at the nearest limit instead of wrapping: 99999 gives
// 32767.
TEST(AnswerNumber, ReadsLeadingDecimalDigits) {
  const NumberCase cases[] = {{"12", 12},       {"  7", 7},         {"\t-3", -3}, {"+5", 5},
                              {"12abc", 12},    {"abc", 0},         {"", 0},      {"- 4", 0},
                              {"99999", 32767}, {"-99999", -32768}, {"0012", 12}, {"3 4", 3}};
  for (const NumberCase& c : cases) EXPECT_EQ(veldro::answer_number(c.line), c.value) << c.line;
}

}  // namespace
}  // namespace veldro_test
