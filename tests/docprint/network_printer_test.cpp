// VELDRO with real printer targets: a full disk, and network printers that stop reading, read
// again and drop the connection.
#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <chrono>

#include <cstdlib>
#include <fstream>
#include <iterator>
#include <thread>

#include "platform/pc/clock.h"
#include "platform/printer/printer.h"
#include "platform/settings/setup_error.h"
#include "testing/file_helpers.h"
#include "testing/headless_face.h"
#include "testing/program_host.h"
#include "testing/pty_program.h"
#include "veldro_fixture.h"

namespace veldro_test {
namespace {

using Kind = plat::PrinterSetting::Kind;

// A document of pages of 3000 letters each (a letter a page), ended by a form feed, of at
// least the given size: large enough that a network printer's buffers cannot take it whole.
std::string big_document(std::size_t at_least) {
  std::string doc;
  for (int page = 0; doc.size() < at_least; ++page) {
    doc += std::string(3000, static_cast<char>('a' + page % 26)) + "\r\n\f";
  }
  return doc;
}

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
  ASSERT_GT(received.size(), 200'000u);
  ASSERT_LT(received.size(), doc.size());
  EXPECT_EQ(received, doc.substr(0, received.size()));
}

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
  std::thread reader;
  {
    const auto port = plat::open_printer(
        plat::parse_printer_setting("socket:127.0.0.1:" + std::to_string(network.port())));
    console_.input(answers("BIG.DOC", 'Y', 'N'));
    console_.when_output("Printer is not ready",
                         [&] { reader = std::thread([&] { received = network.read_all(); }); });
    console_.input_later();
    console_.input("N");
    EXPECT_EQ(run({}, port.get()), 0);
  }
  reader.join();
  EXPECT_NE(out().find("(Error code 0x10)"), std::string::npos);
  EXPECT_EQ(received.size(), doc.size());
  EXPECT_TRUE(received == doc.substr(0, doc.size() - 1) + "\f") << "the bytes differ";
}

// The printer closes the connection part way through a document (1,620,001 bytes, of which
// it reads 200,000): an I/O error for the rest of it, no second connection, never completed.
TEST_F(VeldroRun, ANetworkPrinterThatDropsTheConnectionIsAnErrorUntilEscape) {
  plat::testing::StallingNetworkPrinter network;
  std::string doc;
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
  EXPECT_EQ(out().find("(Error code 0x10)"), std::string::npos);
  EXPECT_EQ(out().find("Printing completed"), std::string::npos);
  EXPECT_EQ(network.later_connections(), 0);
}

// VELDRO.EXE printing to network printers by name and by address.
class NetworkProgram : public ::testing::Test {
 protected:
  plat::testing::ProgramRun run(const std::string& printer, const std::string& input,
                                const std::string& pace = "0") {
    return plat::testing::run_with_input(VELDRO_EXE, {}, settings(printer, pace), folder_, input);
  }
  std::map<std::string, std::string> settings(const std::string& printer,
                                              const std::string& pace) const {
    return {{"QUREL_PACE", pace}, {"QUREL_DRIVE_C", folder_.string()}, {"QUREL_PRINTER", printer}};
  }

  plat::headless::Session session_;  // only for its temporary folder
  std::filesystem::path folder_ = session_.folder("kit");
};

// A name with two addresses, the first of which refuses (the printer listens on IPv4 only, and
// the name is first ::1, as Debian's localhost is): the second takes the document. The name is
// given in a hosts file of the program's own, in a mount namespace of its own.
TEST_F(NetworkProgram, EveryAddressOfTheNameIsTried) {
  if (::geteuid() != 0) GTEST_SKIP() << "a hosts file of its own needs root";
  if (::access("/usr/bin/unshare", X_OK) != 0) GTEST_SKIP() << "no unshare";
  plat::testing::RecordingNetworkPrinter network;
  const std::filesystem::path hosts = session_.folder("etc") / "hosts";
  ASSERT_TRUE(testing_files::put_text(hosts, "::1 dual-printer\n127.0.0.1 dual-printer\n"));
  ASSERT_TRUE(testing_files::put_text(folder_ / "A.DOC", "page 1\r\n\fpage 2\r\n\f"));
  const std::string printer = "socket:dual-printer:" + std::to_string(network.port());
  const auto result = plat::testing::run_with_input(
      "/usr/bin/unshare",
      {"-m", "sh", "-c", "mount --bind \"$1\" /etc/hosts && exec \"$2\"", "sh", hosts.string(),
       VELDRO_EXE},
      settings(printer, "0"), folder_, "A.DOC\nYN\n\n\nYN");
  EXPECT_EQ(result.exit_code, 0) << result.output << result.errors;
  EXPECT_EQ(network.jobs(1), std::vector<std::string>{"page 1\r\n\fpage 2\r\n\f"});
}

// A printer that drops connection attempts: each address is given up after a few seconds and
// the printer is in error (I/O error) from then on, not busy. With pauses of 1 ms the message
// comes after 10 s of waiting, when the first attempt has long been given up.
TEST_F(NetworkProgram, APrinterThatDropsConnectionAttemptsIsAnError) {
  plat::testing::UnansweringPort unanswering;
  ASSERT_TRUE(testing_files::put_text(folder_ / "A.DOC", "text\f"));
  const auto result =
      run("socket:127.0.0.1:" + std::to_string(unanswering.port()), "A.DOC\nYN\n\n\nY", "50");
  EXPECT_EQ(result.exit_code, 1);
  EXPECT_NE(result.output.find("\rPrinter is not ready... (Error code 0x8)...\r\n"),
            std::string::npos)
      << result.output;
}

// A name server that never answers: VELDRO.EXE on a terminal, in a mount namespace of its own
// whose resolv.conf names a server on 127.0.0.2 that reads nothing. A network printer by that
// name is busy while its name is looked up, and Escape still ends the program at once; a CUPS
// server by that name (QUREL_PRINTER unset) keeps the first question no longer than the two
// seconds the default destination is asked for. The bounds only ask that it happens at all
// well before the resolver's 30 s.
TEST_F(NetworkProgram, ANameServerThatNeverAnswersHoldsNothing) {
  if (::geteuid() != 0) GTEST_SKIP() << "a resolv.conf of its own needs root";
  if (::access("/usr/bin/unshare", X_OK) != 0) GTEST_SKIP() << "no unshare";
  const int silent = ::socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0);
  sockaddr_in addr{};
  addr.sin_family = AF_INET;
  addr.sin_port = htons(53);
  ::inet_pton(AF_INET, "127.0.0.2", &addr.sin_addr);
  if (::bind(silent, reinterpret_cast<const sockaddr*>(&addr), sizeof addr) != 0) {
    ::close(silent);
    GTEST_SKIP() << "127.0.0.2:53 is taken";
  }
  const std::filesystem::path resolv = session_.folder("etc") / "resolv.conf";
  ASSERT_TRUE(testing_files::put_text(resolv, "nameserver 127.0.0.2\noptions timeout:30\n"));
  ASSERT_TRUE(testing_files::put_text(folder_ / "A.DOC", "page 1\r\n\fpage 2\r\n\f"));
  constexpr auto BOUND = std::chrono::seconds(8);
  struct Case {
    const char* what;
    std::map<std::string, std::string> settings;
    bool to_printing;  // Escape while printing; else only the first question
  };
  const Case cases[] = {
      {"socket printer", {{"QUREL_PRINTER", "socket:printer.example:9100"}}, true},
      {"CUPS server", {{"QUREL_PRINTER", ""}, {"CUPS_SERVER", "printer.example"}}, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    std::map<std::string, std::string> env = settings("", "0");
    for (const auto& [name, value] : c.settings) env[name] = value;
    const auto started = std::chrono::steady_clock::now();
    plat::testing::PtyProgram veldro(
        "/usr/bin/unshare",
        {"-m", "sh", "-c", "mount --bind \"$1\" /etc/resolv.conf && exec \"$2\"", "sh",
         resolv.string(), VELDRO_EXE},
        folder_, plat::testing::environment_with(env), 25, 80);
    std::string out;
    auto wait_for = [&](const std::string& text) {
      const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(60);
      while (out.find(text) == std::string::npos && !veldro.output_ended() &&
             std::chrono::steady_clock::now() < until) {
        veldro.read_some(out, 50);
      }
      return out.find(text) != std::string::npos;
    };
    ASSERT_TRUE(wait_for("Which file")) << out;
    EXPECT_LT(std::chrono::steady_clock::now() - started, BOUND);
    if (c.to_printing) {
      veldro.type("A.DOC\rYN\r\r\rY");
      ASSERT_TRUE(wait_for("Press <Esc> to cancel printing")) << out;
    }
    const auto escape = std::chrono::steady_clock::now();
    veldro.type("\x1b");
    std::string rest;
    ASSERT_TRUE(veldro.wait_exit(60000, rest));
    EXPECT_LT(std::chrono::steady_clock::now() - escape, BOUND);
    EXPECT_EQ(veldro.exit_code(), c.to_printing ? 1 : 0) << out << rest;
  }
  ::close(silent);
}

}  // namespace
}  // namespace veldro_test
