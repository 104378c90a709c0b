// The printer port targets: the QUREL_PRINTER values, a file printer whose writes fail, and a
// network printer that stops reading.
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <thread>

#include "platform/clock.h"
#include "platform/exit.h"
#include "platform/printer/printer.h"
#include "platform/printer/testing_host.h"
#include "veldro_fixture.h"

namespace veldro_test {
namespace {

using Kind = plat::PrinterSetting::Kind;

// A document of pages of 3000 letters each (a letter a page), ended by a form feed, of at
// least the given size: large enough that a network printer's buffers cannot take it whole.
std::string big_document(std::size_t at_least) {
  std::string doc;
  // A page is 3003 bytes and only whole pages are added, so the result can exceed the size asked
  // for: 6 MiB takes 2096 pages, or 6,294,288 bytes. The letter changes from page to page, so lost
  // or repeated pages show when the bytes are compared.
  for (int page = 0; doc.size() < at_least; ++page) {
    doc += std::string(3000, static_cast<char>('a' + page % 26)) + "\r\n\f";
  }
  return doc;
}

// Parsing alone is checked here and no port is opened. A relative path is made absolute from the
// current folder, the queue is empty for a plain "lp", and the brackets that keep the colons of an
// IPv6 address apart from the port are taken off the host.
TEST(PrinterSetting, ReadsEveryKindOfTarget) {
  const plat::PrinterSetting file = plat::parse_printer_setting("file:/tmp/out.prn");
  EXPECT_EQ(file.kind, Kind::File);
  EXPECT_EQ(file.path, "/tmp/out.prn");
  const plat::PrinterSetting relative = plat::parse_printer_setting("file:LPT1");
  EXPECT_EQ(relative.path, (std::filesystem::current_path() / "LPT1").string());
  const plat::PrinterSetting device = plat::parse_printer_setting("device:/dev/usb/lp0");
  EXPECT_EQ(device.kind, Kind::Device);
  EXPECT_EQ(device.path, "/dev/usb/lp0");
  const plat::PrinterSetting spooler = plat::parse_printer_setting("lp");
  EXPECT_EQ(spooler.kind, Kind::Spooler);
  EXPECT_EQ(spooler.queue, "");
  EXPECT_EQ(plat::parse_printer_setting("lp:office").queue, "office");
  const plat::PrinterSetting net = plat::parse_printer_setting("socket:printer.lan:9100");
  EXPECT_EQ(net.kind, Kind::Socket);
  EXPECT_EQ(net.host, "printer.lan");
  EXPECT_EQ(net.port, 9100);
  const plat::PrinterSetting v6 = plat::parse_printer_setting("socket:[::1]:9100");
  EXPECT_EQ(v6.host, "::1");
}

// Some of these are close to good values: "lp" alone is accepted but "lp:" without a queue is not,
// the kind must be in small letters, ports run from 1 to 65535 with nothing after the digits, and
// the folder of a file must exist. Two values hold an escape or a line feed, which must not get
// into the message.
TEST(PrinterSetting, RefusesBadValuesWithOneLine) {
  const char* bad[] = {"",
                       "printer",
                       "file:",
                       "device:",
                       "lp:",
                       "lp:two words",
                       "socket:host",
                       "socket::9100",
                       "socket:host:0",
                       "socket:host:65536",
                       "socket:host:91x",
                       "file:/no/such/folder/out.prn",
                       "FILE:/tmp/x",
                       "lp:\x1b[2J",
                       "file:/no/such\nfolder/out.prn"};
  for (const char* value : bad) {
    try {
      plat::parse_printer_setting(value);
      // This records a failure without leaving the loop, so one value wrongly accepted does not
      // hide the others.
      ADD_FAILURE() << "accepted " << value;
    } catch (const plat::SetupError& e) {
      const std::string message = e.what();
      EXPECT_NE(message.find("QUREL_PRINTER"), std::string::npos) << value;
      // Where char is signed, the bytes of non-ASCII text are negative. The first test keeps them
      // from being taken for control characters.
      for (const char c : message) EXPECT_FALSE(c >= 0 && c < 0x20) << value;
    }
  }
}

TEST(FilePrinter, AppendsWhatItIsGivenWhenTheDocumentEnds) {
  plat::headless::Session session;
  const std::filesystem::path out = session.folder("out") / "printer.prn";
  // The temporary stream is closed at the end of this statement, so the text is in the file before
  // the port is opened. It must still be there at the end, in front of the page.
  std::ofstream(out, std::ios::binary) << "before";
  const auto port = plat::open_printer(plat::parse_printer_setting("file:" + out.string()));
  for (const char c : std::string("page\f")) {
    ASSERT_EQ(port->status(), plat::LPT_READY);
    port->print(static_cast<uint8_t>(c));
  }
  // The file is read back while the port is still open, so this call, and not the port's
  // destruction, has to bring the bytes into the file.
  EXPECT_EQ(port->finish_status(), plat::LPT_READY);
  std::ifstream in(out, std::ios::binary);
  EXPECT_EQ(std::string(std::istreambuf_iterator<char>(in), {}), "beforepage\f");
}

TEST(FilePrinter, AFailedWriteIsAnIOErrorUntilItSucceeds) {
  // On Linux, writing to /dev/full fails as on a disk without space, so the error needs no real
  // full disk.
  const auto port = plat::open_printer(plat::parse_printer_setting("file:/dev/full"));
  port->print('x');
  EXPECT_EQ(port->finish_status(), plat::LPT_IO_ERROR);
  // From now on every poll asks the file, and the answer stays.
  EXPECT_EQ(port->status(), plat::LPT_IO_ERROR);
  // Asked a second time because reporting the error must not clear it. With no room left either, a
  // caller that respects room has no way to hand over more bytes.
  EXPECT_EQ(port->status(), plat::LPT_IO_ERROR);
  EXPECT_EQ(port->room(), 0u);
}

// The 11 bytes are accepted one by one with the port ready, yet the document may not count as
// finished, because nobody has read them. Once a reader opens the fifo, asking again delivers the
// page, and it arrives once although delivery was tried before.
TEST(FilePrinter, AFifoWithoutAReaderIsBusyAndNothingCountsAsPrinted) {
  plat::headless::Session session;
  const std::filesystem::path fifo = session.folder("fifo") / "printer";
  ASSERT_TRUE(plat::testing::make_fifo(fifo));
  const auto port = plat::open_printer(plat::parse_printer_setting("file:" + fifo.string()));
  const std::string page = "page one\r\n\f";
  for (const char c : page) {
    ASSERT_EQ(port->status(), plat::LPT_READY);
    port->print(static_cast<uint8_t>(c));
  }
  EXPECT_EQ(port->finish_status(), plat::LPT_BUSY);
  EXPECT_EQ(port->status(), plat::LPT_BUSY);  // asked again, still nobody reading
  plat::testing::FifoReader reader(fifo);
  EXPECT_EQ(port->finish_status(), plat::LPT_READY);
  EXPECT_EQ(reader.read_available(), page);
}

TEST(FilePrinter, ABufferOnlyRunsAheadWhileThePrinterKeepsUp) {
  plat::headless::Session session;
  const std::filesystem::path fifo = session.folder("fifo") / "printer";
  ASSERT_TRUE(plat::testing::make_fifo(fifo));
  const auto port = plat::open_printer(plat::parse_printer_setting("file:" + fifo.string()));
  // Nobody reads: the port takes a small first window, then reports busy.
  std::size_t taken = 0;
  // The large limit only ends the loop if the port never reports busy; the check after the loop
  // then fails, since at most 4096 bytes may be taken.
  while (port->status() == plat::LPT_READY && taken < 1'000'000) {
    port->print('x');
    ++taken;
  }
  EXPECT_GT(taken, 0u);
  EXPECT_LE(taken, 4096u);
}

// A target and the state it must end in after a single byte.
struct TargetCase {
  const char* setting;
  uint8_t finished;  // finish_status() after one byte
};

TEST(PrinterTargets, ReportTheirStateWhenADocumentEnds) {
  plat::headless::Session session;  // the clock of the reconnecting network printer
  const TargetCase cases[] = {
      {"device:/dev/null", plat::LPT_READY},           // takes everything, has no port status
      {"device:/no/such/device", plat::LPT_IO_ERROR},  // not there: an I/O error
      {"file:/dev/null", plat::LPT_READY},
      {"socket:127.0.0.1:1", plat::LPT_IO_ERROR},  // refused
  };
  for (const TargetCase& c : cases) {
    const auto port = plat::open_printer(plat::parse_printer_setting(c.setting));
    // Even the missing device and the refused connection are ready at first. The error shows only
    // when a byte has to be delivered.
    ASSERT_EQ(port->status(), plat::LPT_READY) << c.setting;
    port->print('x');
    uint8_t status = port->finish_status();
    // Busy can be a passing state, as while a connection is being made, so the port is asked up to
    // 1000 more times. A target that stays busy fails the comparison below.
    for (int i = 0; i < 1000 && status == plat::LPT_BUSY; ++i) status = port->finish_status();
    EXPECT_EQ(status, c.finished) << c.setting;
  }
}

// The failed write has to come through the whole program: the user sees error code 0x8, Escape
// ends the run with exit code 1, and completion is never announced.
TEST_F(VeldroRun, AFullDiskShowsAsAPrinterErrorAndEscapeGivesUp) {
  document("D.DOC", "page\f");
  const auto port = plat::open_printer(plat::parse_printer_setting("file:/dev/full"));
  console_.input(answers("D.DOC", 'Y', 'N'));
  console_.input_after_output("Printer is not ready");
  console_.input("\x1b");
  EXPECT_EQ(run({}, port.get()), 1);
  EXPECT_NE(out().find("\rPrinter is not ready... (Error code 0x8)...\r\n"), std::string::npos);
  EXPECT_EQ(out().find("Printing completed"), std::string::npos);
}

TEST_F(VeldroRun, ANetworkPrinterThatStopsReadingIsNotReadyUntilEscape) {
  plat::testing::StallingNetworkPrinter network;
  const std::string doc = big_document(6 * 1024 * 1024);
  document("BIG.DOC", doc);
  network.read_then_stop(200'000);
  std::string received;
  {
    const auto port = plat::open_printer(
        plat::parse_printer_setting("socket:127.0.0.1:" + std::to_string(network.port())));
    console_.input(answers("BIG.DOC", 'Y', 'N'));
    console_.input_after_output("Printer is not ready");
    console_.input("\x1b");
    EXPECT_EQ(run({}, port.get()), 1);
  }
  received = network.read_all();
  EXPECT_NE(out().find("\rPrinter is not ready... (Error code 0x10)...\r\n"), std::string::npos);
  EXPECT_EQ(out().find("Printing completed"), std::string::npos);
  // More than 200,000 bytes arrive although reading stopped there, because the buffers of the
  // connection take some more. They cannot take all of the 6 MiB, which is what makes the printer
  // busy, with code 0x10.
  ASSERT_GT(received.size(), 200'000u);
  ASSERT_LT(received.size(), doc.size());
  // What did arrive must be the beginning of the document, without gaps or repeats.
  EXPECT_EQ(received, doc.substr(0, received.size()));
}

// The ordinary case, with a printer that is never told to stop: both pages arrive byte for byte,
// and no form feed is added to a last page that has its own.
TEST_F(VeldroRun, ANetworkPrinterGetsTheWholeDocumentOnOneConnection) {
  plat::testing::StallingNetworkPrinter network;
  document("D.DOC", "page one\r\n\fpage two\r\n\f");
  {
    const auto port = plat::open_printer(
        plat::parse_printer_setting("socket:127.0.0.1:" + std::to_string(network.port())));
    console_.input(answers("D.DOC", 'Y', 'N'));
    console_.input_later();
    console_.input("N");
    EXPECT_EQ(run({}, port.get()), 0);
  }
  EXPECT_EQ(network.read_all(), "page one\r\n\fpage two\r\n\f");
}

TEST_F(VeldroRun, ANetworkPrinterThatReadsAgainGetsTheRestOfTheDocument) {
  plat::testing::StallingNetworkPrinter network;
  const std::string doc = big_document(3 * 1024 * 1024);
  document("BIG.DOC", doc);
  network.read_then_stop(100'000);
  std::string received;
  // Declared outside the block, like received, because the thread may still be reading when the
  // port is destroyed.
  std::thread reader;
  {
    const auto port = plat::open_printer(
        plat::parse_printer_setting("socket:127.0.0.1:" + std::to_string(network.port())));
    console_.input(answers("BIG.DOC", 'Y', 'N'));
    // Reading goes on only after the message has been shown, so the printer has certainly been
    // reported busy once. It needs a thread of its own, since run keeps this one occupied until
    // the document is sent.
    console_.when_output("Printer is not ready",
                         [&] { reader = std::thread([&] { received = network.read_all(); }); });
    console_.input_later();
    console_.input("N");
    EXPECT_EQ(run({}, port.get()), 0);
  }
  // The join has to come before the checks, as the thread writes received until then.
  reader.join();
  EXPECT_NE(out().find("(Error code 0x10)"), std::string::npos);
  EXPECT_EQ(received.size(), doc.size());
  // The document already ends in a form feed, so the expected text equals the document itself.
  // Comparing inside EXPECT_TRUE keeps a failure from writing megabytes of text.
  EXPECT_TRUE(received == doc.substr(0, doc.size() - 1) + "\f") << "the bytes differ";
}

// The printer closes the connection part way through a document (1,620,001 bytes, of which
// it reads 200,000): an I/O error for the rest of it, no second connection, never completed.
TEST_F(VeldroRun, ANetworkPrinterThatDropsTheConnectionIsAnErrorUntilEscape) {
  plat::testing::StallingNetworkPrinter network;
  std::string doc;
  // 540 blocks of 3000 bytes make exactly 1,620,000. They contain no form feed, so the document is
  // a single page, ended by the one byte added below.
  for (int page = 0; doc.size() < 1'620'000; ++page) {
    doc += std::string(2998, static_cast<char>('a' + page % 26)) + "\r\n";
  }
  doc.resize(1'620'000);
  doc += '\f';
  document("BIG.DOC", doc);
  network.read_then_close(200'000);
  {
    const auto port = plat::open_printer(
        plat::parse_printer_setting("socket:127.0.0.1:" + std::to_string(network.port())));
    console_.input(answers("BIG.DOC", 'Y', 'N'));
    console_.input_after_output("Printer is not ready");
    console_.input("\x1b");
    EXPECT_EQ(run({}, port.get()), 1);
  }
  EXPECT_NE(out().find("\rPrinter is not ready... (Error code 0x8)...\r\n"), std::string::npos);
  // A dropped connection must not pass for a printer that is merely busy, not even for a moment
  // before the error.
  EXPECT_EQ(out().find("(Error code 0x10)"), std::string::npos);
  EXPECT_EQ(out().find("Printing completed"), std::string::npos);
  // A new connection would give the printer the rest of the page as if it were a job of its own.
  EXPECT_EQ(network.later_connections(), 0);
}

}  // namespace
}  // namespace veldro_test
