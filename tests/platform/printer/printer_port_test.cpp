// The printer port targets: the QUREL_PRINTER values, a file printer whose writes fail or
// whose reader is missing, and the state each target reports when a document ends.
#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <thread>

#include "platform/pc/clock.h"
#include "platform/printer/printer.h"
#include "platform/settings/setup_error.h"
#include "testing/file_helpers.h"
#include "testing/headless_face.h"
#include "testing/program_host.h"

namespace printer_test {
namespace {

using Kind = plat::PrinterSetting::Kind;

// Checks how a printer setting becomes a target and what a port opened on it reports.
// parse_printer_setting fills in the kind and its fields or throws a SetupError, and open_printer
// makes a port from the result. The caller polls status(), prints a byte while it is LPT_READY,
// and calls finish_status() at the end of a document to learn whether the held bytes have gone
// out. LPT_BUSY means that asking again may help, as the port keeps the bytes. Real host objects
// such as /dev/full and a FIFO without a reader bring about the failures.
TEST(PrinterSetting, ReadsEveryKindOfTarget) {
  const plat::PrinterSetting file = plat::parse_printer_setting("file:/tmp/out.prn");
  EXPECT_EQ(file.kind, Kind::File);
  EXPECT_EQ(file.path, "/tmp/out.prn");
  const plat::PrinterSetting relative = plat::parse_printer_setting("file:LPT1");
  // A relative path is made absolute while the setting is read, so a later change of directory
  // does not move the output.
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
  // The brackets keep the colons of an IPv6 address apart from the one before the port, and are
  // not part of the host.
  EXPECT_EQ(v6.host, "::1");
}

TEST(PrinterSetting, RefusesBadValuesWithOneLine) {
  // 0 and 65536 lie just outside the valid ports, and the prefixes must be in small letters. A
  // file in a folder that does not exist is refused here, while a missing device passes and fails
  // only when it is printed to.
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
      ADD_FAILURE() << "accepted " << value;
    } catch (const plat::SetupError& e) {
      const std::string message = e.what();
      EXPECT_NE(message.find("QUREL_PRINTER"), std::string::npos) << value;
      // The test for c >= 0 lets bytes above 0x7F pass where char is signed, so only control bytes
      // count as a failure.
      for (const char c : message) EXPECT_FALSE(c >= 0 && c < 0x20) << value;
    }
  }
}

TEST(FilePrinter, AppendsWhatItIsGivenWhenTheDocumentEnds) {
  plat::headless::Session session;
  const std::filesystem::path out = session.folder("out") / "printer.prn";
  // The temporary stream closes at the end of this statement, so "before" is in the file when the
  // port is opened.
  std::ofstream(out, std::ios::binary) << "before";
  const auto port = plat::open_printer(plat::parse_printer_setting("file:" + out.string()));
  for (const char c : std::string("page\f")) {
    ASSERT_EQ(port->status(), plat::LPT_READY);
    port->print(static_cast<uint8_t>(c));
  }
  EXPECT_EQ(port->finish_status(), plat::LPT_READY);
  EXPECT_EQ(testing_files::file_text(out), "beforepage\f");
}

TEST(FilePrinter, AFailedWriteIsAnIOErrorUntilItSucceeds) {
  // /dev/full can be opened but fails each write for lack of space, so the error comes from
  // writing and not from opening.
  const auto port = plat::open_printer(plat::parse_printer_setting("file:/dev/full"));
  port->print('x');
  EXPECT_EQ(port->finish_status(), plat::LPT_IO_ERROR);
  // From now on every poll asks the file, and the answer stays.
  EXPECT_EQ(port->status(), plat::LPT_IO_ERROR);
  EXPECT_EQ(port->status(), plat::LPT_IO_ERROR);
  // While the error lasts the port offers no room for further bytes.
  EXPECT_EQ(port->room(), 0u);
}

TEST(FilePrinter, AFifoWithoutAReaderIsBusyAndNothingCountsAsPrinted) {
  plat::headless::Session session;
  const std::filesystem::path fifo = session.folder("fifo") / "printer";
  ASSERT_TRUE(plat::testing::make_fifo(fifo));
  const auto port = plat::open_printer(plat::parse_printer_setting("file:" + fifo.string()));
  const std::string page = "page one\r\n\f";
  for (const char c : page) {
    // The port is ready although nobody reads the FIFO: ready only means that it can hold another
    // byte. That the page has not gone out shows at finish_status().
    ASSERT_EQ(port->status(), plat::LPT_READY);
    port->print(static_cast<uint8_t>(c));
  }
  EXPECT_EQ(port->finish_status(), plat::LPT_BUSY);
  EXPECT_EQ(port->status(), plat::LPT_BUSY);  // asked again, still nobody reading
  plat::testing::FifoReader reader(fifo);
  // Now that there is a reader, asking again sends the held page, and the comparison below shows
  // that it arrives whole and only once.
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
  // The limit of a million ends the loop even if the port never turns busy, so that the test fails
  // instead of hanging.
  while (port->status() == plat::LPT_READY && taken < 1'000'000) {
    port->print('x');
    ++taken;
  }
  EXPECT_GT(taken, 0u);
  // At most 4096 bytes are taken on trust, so a program soon notices that its printer is not
  // taking data.
  EXPECT_LE(taken, 4096u);
}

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
    // Even the missing device and the refused connection start out ready; their failure shows only
    // after a byte has been printed.
    ASSERT_EQ(port->status(), plat::LPT_READY) << c.setting;
    port->print('x');
    uint8_t status = port->finish_status();
    // A target may answer busy for a while before its final state is known. The count keeps a port
    // that stays busy from holding up the test forever.
    for (int i = 0; i < 1000 && status == plat::LPT_BUSY; ++i) status = port->finish_status();
    EXPECT_EQ(status, c.finished) << c.setting;
  }
}

}  // namespace
}  // namespace printer_test
