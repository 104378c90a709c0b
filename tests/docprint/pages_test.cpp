// What reaches the printer: pages, form feeds, ranges, odd and even pages, the top margin and
// the conversion of the extended characters.
#include <functional>
#include <utility>

#include "docprint/conversion.h"
#include "veldro_fixture.h"

namespace veldro_test {
namespace {

// Runs the program on scripted answers and compares the bytes that reach the printer, and in
// places the text on the screen, with exact strings. The case tables pair a document and answers
// with the expected output, and PageCount and Range repeat each case for the places in ALL_PLACES.
// Tests that need a printer with a will of its own hand run() a PrinterPort defined here, which
// cuts the document short or stops copying part way. Scripts are queued before the run, with the
// final N behind input_later(), since keys found waiting while pages print are dropped.
struct PageCase {
  const char* what;
  std::string document;
  int pages;
  // Includes the closing form feed, which is added when the last page of the document does not
  // bring its own.
  std::string printed;
};
void PrintTo(const PageCase& c, std::ostream* os) {
  *os << c.what;
}

class PageCount : public VeldroRun,
                  public ::testing::WithParamInterface<std::tuple<PageCase, Where>> {};

TEST_P(PageCount, CountsThePagesAndEjectsTheLastOneOnce) {
  const auto& [c, where] = GetParam();
  // The name is typed in lower case although the file is DOC.TXT, so the match without regard to
  // case is tested too.
  console_.input(answers("doc.txt", 'Y', 'N'));
  console_.input_later();
  console_.input("N");
  EXPECT_EQ(run_in(where, "DOC.TXT", c.document), 0);
  EXPECT_EQ(printed(), c.printed) << c.what;
  // Joined below with the question that follows it, so that it must be the final count and not one
  // shown on the way.
  const std::string last_count = "\rCounting the pages: " + std::to_string(c.pages);
  EXPECT_NE(out().find(last_count + "\n\rDoes your printer"), std::string::npos) << out();
  EXPECT_NE(out().find("Ending page number? <" + std::to_string(c.pages) + ">"), std::string::npos);
}

// An empty document still counts as one page and gives a lone form feed. In "a\fb\f\r\n\r\n" the
// line ends after the second form feed make no third page and are not printed. A document that
// ends in a form feed gets no second one.
INSTANTIATE_TEST_SUITE_P(
    Documents, PageCount,
    ::testing::Combine(::testing::Values(PageCase{"three pages, each ended",
                                                  "one\r\n\ftwo\r\n\fthree\r\n\f", 3,
                                                  "one\r\n\ftwo\r\n\fthree\r\n\f"},
                                         PageCase{"no form feed at all", "only\r\npage\r\n", 1,
                                                  "only\r\npage\r\n\f"},
                                         PageCase{"empty", "", 1, "\f"},
                                         PageCase{"line ends after the last form feed",
                                                  "a\fb\f\r\n\r\n", 2, "a\fb\f"},
                                         PageCase{"last page not ended", "a\fb", 2, "a\fb\f"},
                                         PageCase{"only a form feed", "\f", 1, "\f"}),
                       ::testing::ValuesIn(ALL_PLACES)),
    case_and_place_name<PageCase>);

struct RangeCase {
  const char* what;
  std::string document;
  // 'N' prints odd and even pages alike, 'O' the odd ones and 'E' the even ones.
  char mode;
  // Kept as typed text, so that a case can accept a default with an empty string or type something
  // that is not a number.
  std::string margin, first, last;
  std::string printed;
  std::vector<std::string> progress;  // the "Page n" lines, in order
};
void PrintTo(const RangeCase& c, std::ostream* os) {
  *os << c.what;
}

class Range : public VeldroRun,
              public ::testing::WithParamInterface<std::tuple<RangeCase, Where>> {};

TEST_P(Range, PrintsThePagesOfTheRangeAndKind) {
  const auto& [c, where] = GetParam();
  console_.input(answers("DOC.TXT", 'Y', c.mode, c.margin, c.first, c.last));
  console_.input_later();
  console_.input("N");
  EXPECT_EQ(run_in(where, "DOC.TXT", c.document), 0);
  EXPECT_EQ(printed(), c.printed) << c.what;
  // Progress lines are collected from here on, which leaves out the questions and the page count
  // before it.
  std::size_t at = out().find("Press <Esc> to cancel printing");
  ASSERT_NE(at, std::string::npos);
  std::string shown;
  for (at = out().find("\rPage ", at); at != std::string::npos;
       at = out().find("\rPage ", at + 1)) {
    // The match starts at the carriage return, so the text begins one further and runs to the next
    // line end: "\rPage 3\r" gives "Page 3;". A missing, repeated or misplaced page changes the
    // joined string.
    shown += out().substr(at + 1, out().find_first_of("\r\n", at + 1) - at - 1) + ";";
  }
  std::string expected;
  for (const std::string& p : c.progress) expected += p + ";";
  EXPECT_EQ(shown, expected) << c.what;
}

// Each page holds its own number, so the printed bytes show which pages were chosen.
const std::string FOUR = "1\f2\f3\f4\f";
const std::string FIVE = "1\f2\f3\f4\f5\f";
// A run of one letter, made at run time: as part of a constant the compiler would spend
// seconds evaluating strings of this size.
std::string run_of(std::size_t count, char letter) {
  // The parentheses matter: braces would select the constructor that takes a list of characters.
  return std::string(count, letter);
}

// Pages longer than one read of the document, with form feeds at the last byte of the first
// 256 KiB and at the first byte after it; the last page is not ended.
const std::string LONG_PAGES = run_of(262143, 'a') + "\f" + "\f" + run_of(100000, 'c') + "\f" +
                               run_of(70000, 'd') + "\f" + run_of(1000, 'e');

// Odd pages starting from a typed 2 begin at page 3. A first page of 5 in a two-page document is
// reported as page 3 and still gives the margin and a form feed. When the last page of the range
// holds nothing but line ends, no form feed follows it: "a\f\r\n\r\n". An odd range that runs into
// an unfinished even page 4 stops after "3\f" with no extra form feed. LONG_PAGES has five pages,
// the second of them empty, so its even pages print as a bare form feed and then the 70000 letters
// d.
INSTANTIATE_TEST_SUITE_P(
    Ranges, Range,
    ::testing::Combine(
        ::testing::Values(
            RangeCase{"odd pages of four", FOUR, 'O', "", "", "", "1\f3\f", {"Page 1", "Page 3"}},
            RangeCase{"even pages of five", FIVE, 'E', "", "", "", "2\f4\f", {"Page 2", "Page 4"}},
            RangeCase{"even pages of four", FOUR, 'E', "", "", "", "2\f4\f", {"Page 2", "Page 4"}},
            RangeCase{"odd from a typed even first page",
                      FIVE,
                      'O',
                      "",
                      "2",
                      "",
                      "3\f5\f",
                      {"Page 3", "Page 5"}},
            RangeCase{"a middle range", FIVE, 'N', "", "2", "3", "2\f3\f", {"Page 2", "Page 3"}},
            RangeCase{"a margin before every page",
                      "A\fB\f",
                      'N',
                      "2",
                      "",
                      "",
                      "\n\nA\f\n\nB\f",
                      {"Page 1", "Page 2"}},
            RangeCase{"a margin longer than one run of line feeds",
                      "A\fB\f",
                      'N',
                      "300",
                      "",
                      "",
                      run_of(300, '\n') + "A\f" + run_of(300, '\n') + "B\f",
                      {"Page 1", "Page 2"}},
            RangeCase{"no margin for zero or less",
                      "A\fB\f",
                      'N',
                      "-4",
                      "",
                      "",
                      "A\fB\f",
                      {"Page 1", "Page 2"}},
            RangeCase{"a range that ends on a page of line ends",
                      "a\f\r\n\r\n\fb",
                      'N',
                      "",
                      "",
                      "2",
                      "a\f\r\n\r\n",
                      {"Page 1", "Page 2"}},
            RangeCase{
                "first page beyond the end", "A\fB\f", 'N', "1", "5", "9", "\n\f", {"Page 3"}},
            RangeCase{"odd pages ending in an even page",
                      "1\f2\f3\f4",
                      'O',
                      "",
                      "",
                      "9",
                      "1\f3\f",
                      {"Page 1", "Page 3"}},
            RangeCase{"the end within a skipped page ends even a large range",
                      "1\f2\f3\f4",
                      'O',
                      "1",
                      "",
                      "20000",
                      "\n1\f\n3\f",
                      {"Page 1", "Page 3"}},
            RangeCase{"odd pages longer than a read",
                      LONG_PAGES,
                      'O',
                      "",
                      "",
                      "",
                      std::string(262143, 'a') + "\f" + std::string(100000, 'c') + "\f" +
                          std::string(1000, 'e') + "\f",
                      {"Page 1", "Page 3", "Page 5"}},
            RangeCase{"even pages longer than a read",
                      LONG_PAGES,
                      'E',
                      "",
                      "",
                      "",
                      "\f" + std::string(70000, 'd') + "\f",
                      {"Page 2", "Page 4"}},
            RangeCase{"text instead of a number takes the default",
                      FOUR,
                      'N',
                      "",
                      "abc",
                      "x",
                      FOUR,
                      {"Page 1", "Page 2", "Page 3", "Page 4"}}),
        ::testing::ValuesIn(ALL_PLACES)),
    case_and_place_name<RangeCase>);

TEST_F(VeldroRun, AnEvenPageOfAOnePageDocumentIsTriedAgain) {
  document("ONE.DOC", "just one\r\n");
  // The three empty lines accept the defaults for margin, first and last page. With one page the
  // even defaults are 2 and 0, a range that ends before it starts, so the dialog returns to the
  // file name and offers ONE.DOC again.
  console_.input("ONE.DOC\nYE\n\n\n");
  console_.input("NONE\n");
  EXPECT_EQ(run(), 0);
  EXPECT_NE(out().find("Starting page number? <2>Ending page number? <0>Let's try that again, "
                       "shall we?\r\n\rWhich file would you like to print? <ONE.DOC>"),
            std::string::npos)
      << out();
  EXPECT_EQ(printer_.received(), "");
}

TEST_F(VeldroRun, AFirstPageBeyondTheEndOfTheOtherKindPrintsNothing) {
  document("DOC.TXT", "1\f2\f3\f");
  // The document has three pages, so the page after its end is 4, which is even while odd pages
  // were asked for. Unlike the 'N' case in the table above, neither the margin of 2 nor a form
  // feed may appear.
  console_.input(answers("DOC.TXT", 'Y', 'O', "2", "5", "9"));
  console_.input("NONE\n");
  EXPECT_EQ(run(), 0);
  EXPECT_EQ(printer_.received(), "");
  EXPECT_NE(out().find("cancel printing\r\n\rWhich file would you like to print? <DOC.TXT>"),
            std::string::npos);
}

// A printer port that cuts the document short when the first byte reaches it, as a user who
// overwrites the file while it prints.
class ShrinkingPrinter final : public plat::PrinterPort {
 public:
  explicit ShrinkingPrinter(std::filesystem::path document)
      : PrinterPort(0), document_(std::move(document)) {}
  std::string received;

 protected:
  uint8_t deliver() override { return plat::LPT_READY; }
  uint8_t read_status_direct() override { return plat::LPT_READY; }
  void print_direct(uint8_t byte) override {
    // Nothing has been received before the first byte, so the file is cut exactly once, while the
    // program is in the middle of printing it.
    if (received.empty()) std::filesystem::resize_file(document_, 0);
    received.push_back(static_cast<char>(byte));
  }

 private:
  std::filesystem::path document_;
};

TEST_F(VeldroRun, ADocumentCutShortWhilePrintingEndsWhereItWasCut) {
  const std::string text(1 << 20, 'x');
  document("BIG.DOC", text);
  ShrinkingPrinter printer(folder_ / "BIG.DOC");
  console_.input(answers("BIG.DOC", 'Y', 'N'));
  console_.input_later();
  console_.input("N");
  EXPECT_EQ(run({}, &printer), 0);
  // How many letters still come out depends on how much was read before the cut, so only bounds
  // are checked: at least one letter and the form feed, and less than the full 1048576.
  ASSERT_GE(printer.received.size(), 2u);
  EXPECT_LT(printer.received.size(), text.size());
  EXPECT_EQ(printer.received.back(), '\f');
  // The first byte that is not an x must be the last one, so no stray bytes and no second form
  // feed came out.
  EXPECT_EQ(printer.received.find_first_not_of('x'), printer.received.size() - 1);
}

// What was counted has changed by the time the pages print: the pages are found again in the
// document as it is now.
TEST_F(VeldroRun, ADocumentChangedAfterItWasCountedPrintsAsItIsNow) {
  // The question comes after the count, so the new text replaces a document whose pages were found
  // at other offsets: page 2 started at byte 2 and now starts at byte 4.
  console_.when_output("OK to continue?", [&] { document("DOC.TXT", "one\ftwo\fthree\f"); });
  console_.input(answers("DOC.TXT", 'Y', 'N'));
  console_.input_later();
  console_.input("N");
  EXPECT_EQ(run_in(Where::FilePrinter, "DOC.TXT", "1\f2\f3\f"), 0);
  EXPECT_EQ(printed(), "one\ftwo\fthree\f");
}

// A printer that copies from file to file for its first `budget` bytes and then no longer, as
// a target that stops taking copies: the pages go on as bytes from where it stopped.
class CopyingUntil final : public plat::PrinterPort {
 public:
  // before_first_copy: what happens in the world as the first copy begins.
  explicit CopyingUntil(std::size_t budget, std::function<void()> before_first_copy = {})
      : PrinterPort(4096), budget_(budget), before_first_copy_(std::move(before_first_copy)) {}
  std::string received;

 protected:
  uint8_t deliver() override {
    // The bytes must be taken before drop_delivered(), which gives them up.
    received.append(reinterpret_cast<const char*>(pending()), pending_count());
    drop_delivered(pending_count());
    return plat::LPT_READY;
  }
  // Turns false once the budget is spent, and from then on the bytes have to arrive through
  // deliver().
  bool copies_files() override { return budget_ > 0; }
  std::size_t deliver_from_file(const plat::dos::File& file, uint64_t offset,
                                std::size_t count) override {
    // The exchange empties the member before the call, so the action runs for the first copy and
    // not again.
    if (before_first_copy_) std::exchange(before_first_copy_, {})();
    // Capped by the budget, so a copy may take fewer bytes than asked; the return value tells the
    // caller how far it got.
    std::string bytes(std::min(count, budget_), '\0');
    const long n = file.read_at(bytes.data(), bytes.size(), offset);
    if (n <= 0) {
      budget_ = 0;  // as a file printer does when a copy fails
      return 0;
    }
    // A read can come back short, and the unread rest of the buffer is still zero bytes, so just
    // the first n are kept.
    received.append(bytes, 0, static_cast<std::size_t>(n));
    budget_ -= static_cast<std::size_t>(n);
    return static_cast<std::size_t>(n);
  }

 private:
  std::size_t budget_;
  std::function<void()> before_first_copy_;
};

struct CopyCase {
  const char* what;
  // Bytes the printer copies before it stops; 0 means that it never copies.
  std::size_t budget;
  char mode;
  std::string printed;
};
void PrintTo(const CopyCase& c, std::ostream* os) {
  *os << c.what;
}

// No place is part of the parameter, because the test passes its own printer to run().
class CopiesStop : public VeldroRun, public ::testing::WithParamInterface<CopyCase> {};

TEST_P(CopiesStop, ThePagesGoOnAsBytes) {
  const CopyCase& c = GetParam();
  document("DOC.TXT", LONG_PAGES);
  CopyingUntil printer(c.budget);
  console_.input(answers("DOC.TXT", 'Y', c.mode));
  console_.input_later();
  console_.input("N");
  EXPECT_EQ(run({}, &printer), 0);
  EXPECT_EQ(printer.received, c.printed);
}

TEST_F(VeldroRun, ADocumentCutShortWhileItIsCopiedEndsWhereItWasCut) {
  document("DOC.TXT", LONG_PAGES);
  // The budget covers the whole document, so copying ends because of the cut and not because the
  // budget ran out. The file shrinks before the first read, so no byte beyond the first 1000 can
  // be printed.
  CopyingUntil printer(LONG_PAGES.size(),
                       [&] { std::filesystem::resize_file(folder_ / "DOC.TXT", 1000); });
  console_.input(answers("DOC.TXT", 'Y', 'N'));
  console_.input_later();
  console_.input("N");
  EXPECT_EQ(run({}, &printer), 0);
  EXPECT_EQ(printer.received, std::string(1000, 'a') + "\f");
}

// Pages 1, 3 and 5 of LONG_PAGES; the last gets the form feed that the document lacks.
const std::string ODD_LONG_PAGES =
    run_of(262143, 'a') + "\f" + run_of(100000, 'c') + "\f" + run_of(1000, 'e') + "\f";
// The expected bytes do not depend on the budget, so a byte lost or doubled where copying stops
// shows up. 262143 is the text of the first page without its form feed. For odd pages 262143 +
// 50000 lands about halfway through the third page, since the second is skipped.
INSTANTIATE_TEST_SUITE_P(
    Budgets, CopiesStop,
    ::testing::Values(CopyCase{"never", 0, 'N', LONG_PAGES + "\f"},
                      CopyCase{"after one byte", 1, 'N', LONG_PAGES + "\f"},
                      CopyCase{"at the end of the first page", 262143, 'N', LONG_PAGES + "\f"},
                      CopyCase{"within the third page", 300000, 'N', LONG_PAGES + "\f"},
                      CopyCase{"within the last page", LONG_PAGES.size() - 10, 'N',
                               LONG_PAGES + "\f"},
                      CopyCase{"within a page of odd ones", 262143 + 50000, 'O', ODD_LONG_PAGES}),
    case_name<CopyCase>);

// The replacements, one by one, as the printer manual of the kit lists them.
uint8_t plain_ascii(int code) {
  // The arrows 0x10, 0x11, 0x1E and 0x1F lie below 128 and need their own cases, or the default
  // would pass them through unchanged.
  switch (code) {
    case 0x10:
      return '>';
    case 0x11:
      return '<';
    case 0x1E:
      return '^';
    case 0x1F:
      return 'v';
    case 0xB3:
    case 0xBA:
      return '|';
    case 0xC4:
    case 0xCD:
      return '-';
    case 0xFD:
      return '`';
    default:
      // Control codes and plain text stay as they are; codes from 128 up without a case become
      // '+', so 0xC9 gives '+' while 0xB3 gives '|'.
      return static_cast<uint8_t>(code < 128 ? code : '+');
  }
}

// Every code in every lane of a block and in the bytes after the last whole block.
TEST(Conversion, EveryCodeAtEveryPlaceOfARun) {
  std::vector<uint8_t> in(256 + 77);
  std::vector<uint8_t> out(in.size());
  for (int shift = 0; shift < 64; ++shift) {
    // Places 0, 64, 128 and 192 hold shift plus 0, 192, 128 and 64 modulo 256. The 64 shifts
    // therefore bring all 256 codes to each place within a block of 64.
    for (std::size_t i = 0; i < in.size(); ++i) in[i] = static_cast<uint8_t>(i * 7 + shift);
    // 31 and 33 lie on either side of 32, and a run of 0 must write nothing.
    for (const std::size_t n : {in.size(), std::size_t{31}, std::size_t{33}, std::size_t{0}}) {
      std::fill(out.begin(), out.end(), 0);
      veldro::convert_to_ascii(in.data(), out.data(), n);
      for (std::size_t i = 0; i < n; ++i) {
        ASSERT_EQ(out[i], plain_ascii(in[i])) << "code " << int{in[i]} << " at " << i;
      }
      // The full length has no byte behind it to look at. The buffer was cleared before the call,
      // so a nonzero byte here was written by the conversion.
      if (n < out.size()) {
        EXPECT_EQ(out[n], 0) << "written past the run";
      }
    }
  }
}

TEST_F(VeldroRun, PrintersWithoutExtendedCharactersGetEveryCodeConverted) {
  std::string all;
  for (int c = 0; c < 256; ++c) all.push_back(static_cast<char>(c));
  // Code 12 is itself a form feed, so this document has two pages: codes 0 to 12, then 13 to 255.
  document("ALL.BIN", all);
  console_.input(answers("ALL.BIN", 'N', 'N'));
  console_.input_later();
  console_.input("N");
  EXPECT_EQ(run(), 0);
  std::string expected;
  for (int c = 0; c < 256; ++c) expected.push_back(static_cast<char>(plain_ascii(c)));
  expected.push_back('\f');  // the page after the form feed is ended by the closing one
  // Stops the test before the loop indexes a shorter string; the loop then names the code that
  // differs, which the final comparison does not.
  ASSERT_EQ(printer_.received().size(), expected.size());
  for (int c = 0; c < 256; ++c) {
    EXPECT_EQ(static_cast<uint8_t>(printer_.received()[c]), plain_ascii(c)) << "code " << c;
  }
  EXPECT_EQ(printer_.received(), expected);
}

TEST_F(VeldroRun, PrintersWithExtendedCharactersGetTheDocumentsOwnBytes) {
  // Holds 0x10 as well as box characters, so a conversion applied by mistake would show below 128
  // too.
  const std::string box = "\xC9\xCD\xBB\r\n\xBA\x10\xBA\r\n\xC8\xCD\xBC\r\n";
  document("BOX.DOC", box);
  // Enter takes the default answer, which the screen check at the end expects to be shown as Y.
  console_.input(answers("BOX.DOC", '\r', 'N'));
  console_.input_later();
  console_.input("N");
  EXPECT_EQ(run(), 0);
  EXPECT_EQ(printer_.received(), box + "\f");
  EXPECT_NE(out().find("<Y> Y\r\n"), std::string::npos);
}

}  // namespace
}  // namespace veldro_test
