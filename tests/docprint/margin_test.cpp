// Printing as it is with a top margin: the pages read in large chunks and their margins go to
// the printer in stretches of one gathered write. What reaches the printer must be exactly the
// pages with their margins wherever a read, a stretch or a write ends, however short the
// writes the printer takes, and after a write that fails.
#include <algorithm>
#include <cstddef>
#include <optional>
#include <string>
#include <vector>

#include "docprint/document.h"
#include "platform/dos/file_faults.h"
#include "testing/program_host.h"
#include "veldro_fixture.h"

namespace veldro_test {
namespace {

// What VELDRO prints of pages first..last of a document (counted from 1) with a top margin: the
// margin before each page, a form feed between two pages, and one that ejects the last unless
// the last character printed is a form feed.
std::string with_margin(const std::string& doc, std::size_t margin, int first, int last) {
  std::vector<std::string> pages(1);
  for (const char c : doc) {
    if (c == '\f') {
      pages.emplace_back();
    } else {
      pages.back() += c;
    }
  }
  std::string out(margin, '\n');
  bool form_feed_last = false;
  for (int page = first; page <= last && page <= static_cast<int>(pages.size()); ++page) {
    if (page > first) {
      out += '\f' + std::string(margin, '\n');
      form_feed_last = true;
    }
    const std::string& text = pages[static_cast<std::size_t>(page - 1)];
    out += text;
    if (text.find_first_not_of("\r\n") != std::string::npos) form_feed_last = false;
  }
  if (!form_feed_last) out += '\f';
  return out;
}

std::string page_of(std::size_t length, char letter) {
  std::string page(length, letter);
  for (std::size_t at = 78; at + 1 < length; at += 80) page.replace(at, 2, "\r\n");
  return page;
}

// Pages of `length` bytes each until the document holds `total` bytes, ended by form feeds.
std::string pages_of(std::size_t length, std::size_t total) {
  std::string doc;
  for (char letter = 'a'; doc.size() < total; letter = letter == 'z' ? 'a' : letter + 1) {
    doc += page_of(std::min(length, total - doc.size()), letter) + "\f";
  }
  return doc;
}

constexpr std::size_t READ = veldro::LARGE_READ_BYTES;

struct MarginCase {
  const char* what;
  std::string document;
  std::size_t margin;
  int first, last;  // 0: the default
};
void PrintTo(const MarginCase& c, std::ostream* os) {
  *os << c.what;
}

std::vector<MarginCase> margin_cases() {
  const std::string ends_a_read = page_of(READ - 1, 'a') + "\f" + page_of(5000, 'b') + "\f";
  const std::string begins_a_read = page_of(READ, 'a') + "\f" + page_of(5000, 'b');
  return {
      {"a form feed as the last byte of a read", ends_a_read, 2, 0, 0},
      {"a form feed as the first byte of a read", begins_a_read, 2, 0, 0},
      {"a page longer than two reads",
       page_of(5000, 'x') + "\f" + page_of(2 * READ + 77, 'y') + "\f" + page_of(300, 'z'), 3, 0, 0},
      // Two pieces a page: a stretch ends after about 500 pages, well within a read.
      {"more pages than one write takes", pages_of(40, 120000), 1, 0, 0},
      // Three pieces a page, the margin longer than one run of line feeds.
      {"a margin of more than one run", pages_of(300, 200000), 300, 0, 0},
      {"empty pages and pages of line ends", "\f\f\r\n\f\f a\r\n\f\r\n", 2, 0, 0},
      {"a range ending within a stretch", pages_of(3000, READ + 200000), 2, 3, 300},
      {"a range beginning in the second read", pages_of(4700, 3 * READ), 2, 250, 0},
  };
}

std::string number_or_default(int n) {
  return n == 0 ? "" : std::to_string(n);
}

// The pages VELDRO counts: one more than the form feeds, less a last one of nothing but line
// ends.
int pages_in(const std::string& doc) {
  const auto feeds = static_cast<int>(std::count(doc.begin(), doc.end(), '\f'));
  const std::size_t last_feed = doc.rfind('\f');
  const bool empty_tail = last_feed != std::string::npos &&
                          doc.find_first_not_of("\r\n", last_feed + 1) == std::string::npos;
  return empty_tail ? feeds : feeds + 1;
}

class Margins : public VeldroRun,
                public ::testing::WithParamInterface<std::tuple<MarginCase, Where>> {};

TEST_P(Margins, EveryPageHasItsMarginWhereverAReadOrAStretchEnds) {
  const auto& [c, where] = GetParam();
  const int last = c.last == 0 ? pages_in(c.document) : c.last;
  console_.input(answers("DOC.TXT", 'Y', 'N', std::to_string(c.margin), number_or_default(c.first),
                         number_or_default(c.last)));
  console_.input_later();
  console_.input("N");
  EXPECT_EQ(run_in(where, "DOC.TXT", c.document), 0);
  const std::string expected = with_margin(c.document, c.margin, std::max(c.first, 1), last);
  ASSERT_EQ(printed().size(), expected.size());
  EXPECT_TRUE(printed() == expected)
      << "differs from byte "
      << std::mismatch(expected.begin(), expected.end(), printed().begin()).first -
             expected.begin();
  EXPECT_EQ(count_in_output("\rPage "), static_cast<std::size_t>(last - std::max(c.first, 1) + 1));
}

// A file printer takes the stretches in gathered writes. (Documents of megabytes fit no
// diskette image, and the scripted printer, which takes a byte a poll, stops at a million
// polls; the pages' tests print small documents with margins there.)
INSTANTIATE_TEST_SUITE_P(Stretches, Margins,
                         ::testing::Combine(::testing::ValuesIn(margin_cases()),
                                            ::testing::Values(Where::FilePrinter)),
                         case_and_place_name<MarginCase>);

// A file printer whose writes the fault seam cuts short or fails.
class FaultyWrites : public VeldroRun {
 protected:
  ~FaultyWrites() override {
    plat::dos::set_short_write_hook({});
    plat::dos::set_fault_hook({});
  }

  std::string print(const std::string& doc, std::size_t margin) {
    console_.input(answers("DOC.TXT", 'Y', 'N', std::to_string(margin)));
    console_.input_later();
    console_.input("N");
    code_ = run_in(Where::FilePrinter, "DOC.TXT", doc);
    return with_margin(doc, margin, 1, pages_in(doc));
  }
  std::optional<int> code_;
};

// Every third write is cut short: inside a page, inside a margin, between a form feed and its
// line feeds, and one byte short of a whole stretch.
class ShortWrites : public FaultyWrites, public ::testing::WithParamInterface<std::size_t> {};

TEST_P(ShortWrites, GoOnWhereTheyStopped) {
  const std::size_t cut = GetParam();
  std::size_t writes = 0;
  plat::dos::set_short_write_hook(
      [&](std::size_t count) { return ++writes % 3 == 0 ? std::min(cut, count) : count; });
  const std::string expected = print(pages_of(4741, 3 * READ / 2), 2);
  EXPECT_EQ(code_, 0);
  EXPECT_GT(writes, 3u);
  EXPECT_TRUE(printed() == expected)
      << "printed " << printed().size() << " of " << expected.size() << " bytes";
}

INSTANTIATE_TEST_SUITE_P(Cuts, ShortWrites, ::testing::Values(1, 2, 4742, 4744, 65537, READ - 1));

TEST_F(FaultyWrites, AFailedWriteIsTriedAgainWithNothingLostOrTwice) {
  const std::string doc = pages_of(4741, 3 * READ);
  int write = 0;
  // Every write takes half of what it is given. The first (the first page's margin) goes, the
  // second is half the first stretch, the third and fourth fail.
  plat::dos::set_short_write_hook([](std::size_t count) { return count / 2 + 1; });
  plat::dos::set_fault_hook([&](plat::dos::FileChange change) {
    if (change != plat::dos::FileChange::Write) return true;
    ++write;
    return write != 3 && write != 4;
  });
  const std::string expected = print(doc, 2);
  EXPECT_EQ(code_, 0);
  EXPECT_GT(write, 3);
  EXPECT_TRUE(printed() == expected)
      << "printed " << printed().size() << " of " << expected.size() << " bytes";
  EXPECT_EQ(count_in_output("Printer is not ready"), 0u);
}

TEST_F(FaultyWrites, APrinterThatKeepsFailingIsGivenUpWithWhatItTook) {
  const std::string doc = pages_of(4741, 2 * READ);
  std::size_t allowed = 0;
  int writes = 0;
  plat::dos::set_short_write_hook([&](std::size_t count) {
    const std::size_t n = std::min<std::size_t>(count, 300000);
    allowed += n;
    return n;
  });
  // Two writes go (cut short), every one after fails: a full disk.
  plat::dos::set_fault_hook([&](plat::dos::FileChange change) {
    return change != plat::dos::FileChange::Write || ++writes <= 2;
  });
  console_.input(answers("DOC.TXT", 'Y', 'N', "2"));
  console_.end_input();
  EXPECT_EQ(run_in(Where::FilePrinter, "DOC.TXT", doc), 1);
  const std::string expected = with_margin(doc, 2, 1, pages_in(doc));
  EXPECT_EQ(printed().size(), allowed);
  EXPECT_EQ(printed(), expected.substr(0, allowed));
  EXPECT_EQ(count_in_output("\rPrinter is not ready... (Error code 0x8)...\r\n"), 1u);
  EXPECT_EQ(out().find("Printing completed"), std::string::npos);
}

// A network printer that stops reading: the connection takes part of a stretch and then no
// more. What it got is exactly the front of the pages with their margins, and Escape ends the
// wait.
TEST_F(VeldroRun, ANetworkPrinterThatStopsReadingGetsTheFrontOfTheStretches) {
  plat::testing::StallingNetworkPrinter network;
  const std::string doc = pages_of(4741, 6 * READ);
  document("DOC.TXT", doc);
  network.read_then_stop(200'000);
  {
    const auto port = plat::open_printer(
        plat::parse_printer_setting("socket:127.0.0.1:" + std::to_string(network.port())));
    console_.input(answers("DOC.TXT", 'Y', 'N', "2"));
    console_.input_after_output("Printer is not ready");
    console_.input("\x1b");
    EXPECT_EQ(run({}, port.get()), 1);
  }
  const std::string received = network.read_all();
  const std::string expected = with_margin(doc, 2, 1, pages_in(doc));
  EXPECT_NE(out().find("\rPrinter is not ready... (Error code 0x10)...\r\n"), std::string::npos);
  ASSERT_GT(received.size(), 200'000u);
  ASSERT_LT(received.size(), expected.size());
  EXPECT_TRUE(received == expected.substr(0, received.size()))
      << "received " << received.size() << " bytes";
}

}  // namespace
}  // namespace veldro_test
