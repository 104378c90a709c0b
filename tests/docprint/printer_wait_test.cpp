// Waiting for the printer: the poll before every byte, the not-ready message, and Escape.
#include "platform/pc/clock.h"
#include "veldro_fixture.h"

namespace veldro_test {
namespace {

// Scripts the printer's status poll by poll and checks what a run prints, reports and returns.
// Each script_status() call queues a status for a number of polls, in the order of the calls; a
// ready poll lets one byte out, so the counts decide at which byte the printer stalls. Keys are
// queued the same way, either at once, after a given output or behind input_later(), and the tests
// combine the two to place Escape, other keys or the end of input at a chosen moment.
const std::string NOT_READY = "\rPrinter is not ready... (Error code 0x10)...\r\n";

struct WaitCase {
  std::size_t not_ready_polls;
  // One for each full 10001 polls without a ready one: 25000 polls give 2, and 10000 give none.
  std::size_t messages;
};
void PrintTo(const WaitCase& c, std::ostream* os) {
  *os << c.not_ready_polls << " polls";
}

class PrinterWait : public VeldroRun, public ::testing::WithParamInterface<WaitCase> {};

TEST_P(PrinterWait, ReportsOncePerRunOfMoreThan10000Polls) {
  const WaitCase& c = GetParam();
  document("D.DOC", "ab\f");
  printer_.script_status(plat::LPT_READY, 1);  // 'a' goes out
  printer_.script_status(plat::LPT_BUSY, c.not_ready_polls);
  console_.input(answers("D.DOC", 'Y', 'N'));
  console_.input_later();
  console_.input("N");
  // Pauses are counted below, so those logged before the run must not be among them.
  session_.clear_logs();
  EXPECT_EQ(run(), 0);
  EXPECT_EQ(printer_.received(), "ab\f");
  EXPECT_EQ(printer_.not_ready_polls(), c.not_ready_polls);
  EXPECT_EQ(count_in_output(NOT_READY), c.messages);
  // A 2 ms pause after every poll that found the printer not ready, and no other.
  EXPECT_EQ(session_.pauses().size(), c.not_ready_polls);
  EXPECT_EQ(printer_.rests(), 0u);
  for (const uint32_t ms : session_.pauses()) ASSERT_EQ(ms, 2u);
}

INSTANTIATE_TEST_SUITE_P(Polls, PrinterWait,
                         ::testing::Values(WaitCase{1, 0}, WaitCase{10000, 0}, WaitCase{10001, 1},
                                           WaitCase{20002, 2}, WaitCase{25000, 2},
                                           WaitCase{30003, 3}),
                         [](const auto& case_info) {
                           // The poll counts differ from case to case, which keeps the test names
                           // unique.
                           return std::to_string(case_info.param.not_ready_polls) + "_polls";
                         });

TEST_F(VeldroRun, WithoutPausesAWaitRestsThePortInstead) {
  document("D.DOC", "ab\f");
  printer_.script_status(plat::LPT_READY, 1);
  printer_.script_status(plat::LPT_BUSY, 500);
  console_.input(answers("D.DOC", 'Y', 'N'));
  console_.input_later();
  console_.input("N");
  // At a pace of 0 there are no pauses to wait in, so each of the 500 busy polls is expected to
  // rest the port once.
  plat::set_pace_percent(0);
  EXPECT_EQ(run(), 0);
  EXPECT_EQ(printer_.rests(), 500u);
  EXPECT_EQ(printer_.received(), "ab\f");
}

TEST_F(VeldroRun, ThePollCountStartsAgainAfterAReadyByte) {
  document("D.DOC", "abc\f");
  printer_.script_status(plat::LPT_READY, 1);
  // Together the two waits make 12000 polls, enough for a message if the count ran on over the
  // ready poll between them; each alone stays below the limit.
  printer_.script_status(0x30, 6000);  // out of paper
  printer_.script_status(plat::LPT_READY, 1);
  printer_.script_status(0x30, 6000);
  console_.input(answers("D.DOC", 'Y', 'N'));
  console_.input_later();
  console_.input("N");
  EXPECT_EQ(run(), 0);
  EXPECT_EQ(printer_.received(), "abc\f");
  EXPECT_EQ(count_in_output("Printer is not ready"), 0u);
}

TEST_F(VeldroRun, EscapeWhileWaitingEndsWithoutTheClosingFormFeed) {
  document("D.DOC", "ab\fcd\f");
  // The two ready polls let "ab" out, so the wait begins at the form feed of the first page.
  printer_.script_status(plat::LPT_READY, 2);
  printer_.script_status(plat::LPT_FAILED, 100000);
  console_.input(answers("D.DOC", 'Y', 'N'));
  console_.input_after_output("Printer is not ready");
  console_.input("\x1b");
  EXPECT_EQ(run(), 1);
  EXPECT_EQ(printer_.received(), "ab");
  // The status is queued for 100000 polls, enough for nine messages, so a single one shows that
  // Escape ended the wait before the next was due.
  EXPECT_EQ(count_in_output("\rPrinter is not ready... (Error code 0x8)...\r\n"), 1u);
  EXPECT_EQ(out().find("Printing completed"), std::string::npos);
}

TEST_F(VeldroRun, OtherKeysWhileWaitingAreDropped) {
  document("D.DOC", "ab\f");
  printer_.script_status(plat::LPT_READY, 1);
  // Just enough polls for one message, after which the printer is ready again and the rest of the
  // page follows.
  printer_.script_status(plat::LPT_BUSY, 10001);
  console_.input(answers("D.DOC", 'Y', 'N'));
  console_.input_after_output("Printer is not ready");
  console_.input("xyz");
  console_.input_later();
  console_.input("N");
  EXPECT_EQ(run(), 0);
  EXPECT_EQ(printer_.received(), "ab\f");
  // Both the dropped keys and the final N have been read; had x been kept, it would have met the
  // question about more printing.
  EXPECT_EQ(console_.input_left(), 0u);
}

TEST_F(VeldroRun, EscapeWhilePrintingEndsAtOnce) {
  document("D.DOC", "abc\fdef\f");
  console_.input(answers("D.DOC", 'Y', 'N'));
  console_.input("\x1b");  // already waiting when printing starts
  EXPECT_EQ(run(), 1);
  // The keyboard is looked at once the first byte is out, so one letter is printed and no form
  // feed follows.
  EXPECT_EQ(printer_.received(), "a");
  EXPECT_EQ(out().find("Printing completed"), std::string::npos);
}

TEST_F(VeldroRun, OtherKeysWhilePrintingAreDropped) {
  document("D.DOC", "abc\fdef\f");
  console_.input(answers("D.DOC", 'Y', 'N'));
  // Waiting before the first byte; they must not be taken as the answer to the question after
  // printing.
  console_.input("qq");
  console_.input_later();
  console_.input("N");
  EXPECT_EQ(run(), 0);
  EXPECT_EQ(printer_.received(), "abc\fdef\f");
}

TEST_F(VeldroRun, EscapeWhileTheTestSampleWaitsEndsTheProgram) {
  // Busy from the first poll, so no byte of the sample gets out.
  printer_.script_status(plat::LPT_BUSY, 100000);
  console_.input("TEST\n");
  console_.input_after_output("Printer is not ready");
  console_.input("\x1b");
  EXPECT_EQ(run(), 1);
  EXPECT_EQ(printer_.received(), "");
}

// Input that has ended while the printer is not ready: given up as with Escape once the
// not-ready message shows, at each place where printing waits.
struct EndedInputCase {
  const char* what;
  std::string document;
  // What is typed before the input ends.
  std::string script;
  std::size_t ready_polls;  // before the printer stops being ready
  std::string printed;      // what reached the printer before
};

void PrintTo(const EndedInputCase& c, std::ostream* os) {
  *os << c.what;
}

class EndedInput : public VeldroRun, public ::testing::WithParamInterface<EndedInputCase> {};

TEST_P(EndedInput, WhileWaitingIsEscape) {
  const EndedInputCase& c = GetParam();
  document("D.DOC", c.document);
  printer_.script_status(plat::LPT_READY, c.ready_polls);
  printer_.script_status(plat::LPT_FAILED, 100'000);
  console_.input(c.script);
  console_.end_input();
  EXPECT_EQ(run(), 1);
  EXPECT_EQ(printer_.received(), c.printed);
  // The end of input is acted on at the first message, so a second one never appears.
  EXPECT_EQ(count_in_output("\rPrinter is not ready... (Error code 0x8)...\r\n"), 1u);
  EXPECT_EQ(out().find("Printing completed"), std::string::npos);
}

// The number of ready polls picks the place of the stall. With a margin of 3 and one ready poll,
// one of the three line feeds is out; with three ready polls "abc" is out and the wait is for the
// form feed the program adds itself.
INSTANTIATE_TEST_SUITE_P(
    Waits, EndedInput,
    ::testing::Values(
        EndedInputCase{"test sample", "", "TEST\n", 5, "\xC9\xCD\xCD\xCD\xCD"},
        EndedInputCase{"first byte", "ab\f", answers("D.DOC", 'Y', 'N'), 0, ""},
        EndedInputCase{"top margin", "ab\f", answers("D.DOC", 'Y', 'N', "3"), 1, "\n"},
        EndedInputCase{"within a page", "abc\f", answers("D.DOC", 'Y', 'N'), 2, "ab"},
        EndedInputCase{"closing form feed", "abc", answers("D.DOC", 'Y', 'N'), 3, "abc"},
        // The answer to "any more to print?" is still unread: it can never be Escape.
        EndedInputCase{"answers left unread", "ab\f", answers("D.DOC", 'Y', 'N') + "N", 1, "a"}),
    case_name<EndedInputCase>);

TEST_F(VeldroRun, EndedInputDoesNotStopAPrinterThatIsOnlyBusyForAMoment) {
  document("D.DOC", "ab\f");
  printer_.script_status(plat::LPT_READY, 1);
  // 5000 polls stay below the limit, so no message shows and the ended input does not cancel the
  // printing.
  printer_.script_status(plat::LPT_BUSY, 5000);
  console_.input(answers("D.DOC", 'Y', 'N'));
  console_.end_input();
  EXPECT_EQ(run(), 0);  // the end of input at "any more to print?"
  EXPECT_EQ(printer_.received(), "ab\f");
}

}  // namespace
}  // namespace veldro_test
