// Printing through a real CUPS server: a private cupsd with a raw queue whose device is a
// network printer the test listens on.
#include <chrono>
#include <fstream>
#include <memory>
#include <thread>

#include "cups_log.h"
#include "platform/pc/clock.h"
#include "platform/printer/printer.h"
#include "testing/cups_server.h"
#include "testing/file_helpers.h"
#include "testing/program_host.h"
#include "veldro_fixture.h"

namespace veldro_test {
namespace {

using Server = plat::testing::PrivateCupsServer;

constexpr int JOB_COMPLETED = 9;
// The port's end waits for nothing the server does (the job is cancelled apart): it ends at all
// within this, however busy the machine; the events that matter are asserted on the server.
constexpr auto PORT_ENDS_AT_ALL = std::chrono::seconds(60);
const char* const QUEUE = "office";

// A VELDRO run whose printer is the queue of a CUPS server of its own.
class CupsQueue : public VeldroRun {
 protected:
  void SetUp() override {
    if (const auto why = Server::unavailable()) GTEST_SKIP() << "no CUPS server: " << *why;
    server_ = std::make_unique<Server>(QUEUE, device_.port());
    port_ = plat::open_printer(plat::parse_printer_setting(std::string("lp:") + QUEUE));
  }

  std::optional<int> print() { return run({}, port_.get()); }
  std::vector<int> job_states() {
    std::vector<int> states;
    for (const Server::Job& job : server_->jobs()) states.push_back(job.state);
    return states;
  }

  plat::testing::RecordingNetworkPrinter device_;
  std::unique_ptr<Server> server_;
  CupsLogOnFailure server_log_{server_};
  std::unique_ptr<plat::PrinterPort> port_;
};

TEST_F(CupsQueue, EachDocumentIsOneJobWithItsBytes) {
  document("A.DOC", "first page\r\n\fsecond\r\n\f");
  document("B.DOC", "\xC9\xCD\xBB");
  console_.input(answers("A.DOC", 'Y', 'N'));
  console_.input_later();
  console_.input("Y" + answers("B.DOC", 0, 'N'));
  console_.input_later();
  console_.input("N");
  EXPECT_EQ(print(), 0);
  EXPECT_EQ(device_.jobs(2),
            (std::vector<std::string>{"first page\r\n\fsecond\r\n\f", "\xC9\xCD\xBB\f"}));
  EXPECT_EQ(job_states(), (std::vector<int>{JOB_COMPLETED, JOB_COMPLETED}));
  EXPECT_NE(out().find("Printing completed"), std::string::npos);
}

// A server that keeps no job history forgets a job as soon as it has printed: a job gone after
// the server took the whole document has printed, and the next document follows.
class CupsWithoutHistory : public CupsQueue {
 protected:
  void SetUp() override {
    if (const auto why = Server::unavailable()) GTEST_SKIP() << "no CUPS server: " << *why;
    server_ = std::make_unique<Server>(QUEUE, device_.port(), std::vector<Server::Queue>{}, false);
    port_ = plat::open_printer(plat::parse_printer_setting(std::string("lp:") + QUEUE));
  }
};

TEST_F(CupsWithoutHistory, AJobGoneFromTheServerHasPrinted) {
  document("A.DOC", "first page\r\n\fsecond\r\n\f");
  document("B.DOC", "third\r\n");
  console_.input(answers("A.DOC", 'Y', 'N'));
  console_.input_later();
  console_.input("Y" + answers("B.DOC", 0, 'N'));
  console_.input_later();
  console_.input("N");
  EXPECT_EQ(print(), 0) << out();
  EXPECT_EQ(device_.jobs(2),
            (std::vector<std::string>{"first page\r\n\fsecond\r\n\f", "third\r\n\f"}));
  // Busy while it prints (an in-process run polls without pausing), never failed.
  EXPECT_EQ(out().find("(Error code 0x8)"), std::string::npos);
  EXPECT_NE(out().find("Printing completed"), std::string::npos);
}

// Answers from a script whose input has ended: a job that the printer prints slowly but
// steadily is waited for however long it takes, past many not-ready messages; one whose
// printer is switched off (it refuses the connection) is given up at the first message.
class ScriptedCupsQueue : public VeldroRun {
 protected:
  void SetUp() override {
    if (const auto why = Server::unavailable()) GTEST_SKIP() << "no CUPS server: " << *why;
    server_ = std::make_unique<Server>(
        QUEUE, slow_.port(), std::vector<Server::Queue>{{"off", switched_off_.port(), {}}});
    // The waits between polls of a printer that is not ready take real time, as in the program
    // with its pauses off: the not-ready message comes after a second or more of waiting.
    plat::set_pace_percent(0);
  }
  void TearDown() override { plat::set_pace_percent(100); }
  std::optional<int> print(const std::string& queue) {
    port_ = plat::open_printer(plat::parse_printer_setting("lp:" + queue));
    console_.input(answers("A.DOC", 'Y', 'N') + "N");
    console_.end_input();
    return run({}, port_.get());
  }

  plat::testing::RecordingNetworkPrinter slow_{std::chrono::milliseconds(10)};
  plat::testing::RefusingPort switched_off_;
  std::unique_ptr<Server> server_;
  CupsLogOnFailure server_log_{server_};
  std::unique_ptr<plat::PrinterPort> port_;
};

TEST_F(ScriptedCupsQueue, ASlowPrinterIsWaitedFor) {
  const std::string page(2000, 'x');
  std::string text;
  for (int i = 0; i < 150; ++i) text += page + "\r\n\f";
  document("A.DOC", text);
  EXPECT_EQ(print(QUEUE), 0) << out().substr(out().size() > 2000 ? out().size() - 2000 : 0);
  const std::vector<std::string> jobs = slow_.jobs(1);
  ASSERT_EQ(jobs.size(), 1u);
  EXPECT_EQ(jobs[0].size(), text.size());
  EXPECT_NE(out().find("Printing completed"), std::string::npos);
}

TEST_F(ScriptedCupsQueue, AStalledPrinterIsGivenUp) {
  document("A.DOC", "page\r\n\f");
  EXPECT_EQ(print("off"), 1);
  EXPECT_NE(out().find("Printer is not ready"), std::string::npos);
  port_.reset();
  const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(20);
  std::vector<Server::Job> jobs = server_->jobs("off");
  while (!jobs.empty() && jobs[0].state < Server::JOB_CANCELED &&
         std::chrono::steady_clock::now() < until) {
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
    jobs = server_->jobs("off");
  }
  ASSERT_EQ(jobs.size(), 1u);
  EXPECT_EQ(jobs[0].state, Server::JOB_CANCELED);
}

// A queue with a driver (the text-only printer of cups-filters, a filter chain that makes
// pages of plain text, here printing them in code page 437; it prints nothing at all of a
// document with a character that code page has no letter for, such as the arrows of its
// control codes): the document goes as UTF-8 text,
// and what reaches the printer is pages that carry its text, box characters and all, the pages
// of the range and the top margin.
class CupsTextQueue : public VeldroRun {
 protected:
  void SetUp() override {
    if (const auto why = Server::text_driver_unavailable()) GTEST_SKIP() << *why;
    const std::filesystem::path ppd = Server::text_only_ppd(session_.folder("driver"));
    server_ = std::make_unique<Server>(
        QUEUE, raw_device_.port(), std::vector<Server::Queue>{{"text", text_device_.port(), ppd}});
    port_ = plat::open_printer(plat::parse_printer_setting("lp:text"));
  }

  plat::testing::RecordingNetworkPrinter raw_device_;
  plat::testing::RecordingNetworkPrinter text_device_;
  std::unique_ptr<Server> server_;
  CupsLogOnFailure server_log_{server_};
  std::unique_ptr<plat::PrinterPort> port_;
};

TEST_F(CupsTextQueue, GetsTheDocumentAsTextAndMakesItsPages) {
  document("A.DOC",
           "\xC9\xCD\xCD\xBB first page\r\n\xC8\xCD\xCD\xBC\r\n\f"
           "second page \xE1\r\n\fthird page\r\n\f");
  console_.input(answers("A.DOC", 'Y', 'N', "2", "1", "2"));
  console_.input_later();
  console_.input("N");
  EXPECT_EQ(run({}, port_.get()), 0);
  const std::vector<std::string> jobs = text_device_.jobs(1);
  ASSERT_EQ(jobs.size(), 1u);
  const std::string& printed = jobs[0];
  const std::size_t first = printed.find("\xC9\xCD\xCD\xBB first page");
  const std::size_t second = printed.find("second page \xE1");
  ASSERT_NE(first, std::string::npos) << printed;
  ASSERT_NE(second, std::string::npos) << printed;
  EXPECT_NE(printed.find("\xC8\xCD\xCD\xBC"), std::string::npos);
  EXPECT_EQ(printed.find("third page"), std::string::npos);
  // The driver's page break between the two pages.
  EXPECT_NE(printed.find('\f', first), std::string::npos);
  EXPECT_LT(printed.find('\f', first), second);
  EXPECT_EQ(server_->jobs("text").size(), 1u);
  EXPECT_EQ(raw_device_.jobs(1, std::chrono::milliseconds(200)), std::vector<std::string>{});
}

struct HeldQueueCase {
  const char* what;
  void (Server::*hold)();
  void (Server::*release)();
};

void PrintTo(const HeldQueueCase& c, std::ostream* os) {
  *os << c.what;
}

class HeldQueue : public CupsQueue, public ::testing::WithParamInterface<HeldQueueCase> {};

// Nothing is queued while the queue would not print it; once it would, the document prints.
TEST_P(HeldQueue, IsNotReadyUntilItPrintsAgain) {
  const HeldQueueCase& c = GetParam();
  (server_.get()->*c.hold)();
  document("D.DOC", "page\r\n\f");
  console_.input(answers("D.DOC", 'Y', 'N'));
  std::vector<int> jobs_while_held{-1};
  // The polls of an in-process run take no time: the queue's state shows after some of them.
  console_.when_output("(Error code 0x8)", [&] {
    jobs_while_held = job_states();
    (server_.get()->*c.release)();
  });
  console_.input_later();
  console_.input("N");
  EXPECT_EQ(print(), 0);
  EXPECT_NE(out().find("\rPrinter is not ready... (Error code 0x8)...\r\n"), std::string::npos);
  EXPECT_EQ(jobs_while_held, std::vector<int>{});
  EXPECT_EQ(device_.jobs(1), std::vector<std::string>{"page\r\n\f"});
  EXPECT_EQ(job_states(), std::vector<int>{JOB_COMPLETED});
}

INSTANTIATE_TEST_SUITE_P(
    Queue, HeldQueue,
    ::testing::Values(HeldQueueCase{"stopped", &Server::stop_queue, &Server::start_queue},
                      HeldQueueCase{"rejecting jobs", &Server::reject_jobs, &Server::accept_jobs}),
    case_name<HeldQueueCase>);

// A document given up half sent leaves nothing in the queue: the job only comes into being
// once the whole document is on the server. So it is whatever the server does meanwhile.
struct HalfSentCase {
  const char* what;
  void (Server::*meanwhile)();  // when page 2 begins
  void (Server::*after)();      // once the program has ended
};
void PrintTo(const HalfSentCase& c, std::ostream* os) {
  *os << c.what;
}

class HalfSent : public CupsQueue, public ::testing::WithParamInterface<HalfSentCase> {};

TEST_P(HalfSent, LeavesNoJob) {
  const HalfSentCase& c = GetParam();
  std::string doc;
  for (int page = 0; page < 200; ++page) doc += std::string(40'000, 'a') + "\r\n\f";
  document("BIG.DOC", doc);
  console_.input(answers("BIG.DOC", 'Y', 'N'));
  if (c.meanwhile != nullptr) {
    console_.when_output("\rPage 2", [&] { (server_.get()->*c.meanwhile)(); });
    console_.input_after_output("Printer is not ready");
  } else {
    console_.input_after_output("\rPage 4");
  }
  console_.input("\x1b");
  EXPECT_EQ(print(), 1);
  const auto ending = std::chrono::steady_clock::now();
  port_.reset();  // the program has ended
  EXPECT_LT(std::chrono::steady_clock::now() - ending, PORT_ENDS_AT_ALL);
  if (c.after != nullptr) (server_.get()->*c.after)();
  EXPECT_EQ(job_states(), std::vector<int>{});
  EXPECT_EQ(device_.jobs(1, std::chrono::milliseconds(500)), std::vector<std::string>{});
}

INSTANTIATE_TEST_SUITE_P(
    Server, HalfSent,
    ::testing::Values(HalfSentCase{"Escape", nullptr, nullptr},
                      HalfSentCase{"paused server", &Server::pause, &Server::resume},
                      HalfSentCase{"killed server", &Server::kill_server, &Server::start}),
    case_name<HalfSentCase>);

// A text-only printer's filter prints nothing at all of a job with a character the printer's
// character set does not hold: such a queue gets only what it holds, the extended characters
// as VELDRO's plain replacements where the printer has no code page 437, the triangles as
// those replacements and no other control codes (Escape, Ctrl-Z) at all.
struct TextOnlyCase {
  const char* what;  // the printer's character set, as its driver names it
  const char* printed;
};
void PrintTo(const TextOnlyCase& c, std::ostream* os) {
  *os << c.what;
}

class TextOnlyQueue : public VeldroRun, public ::testing::WithParamInterface<TextOnlyCase> {
 protected:
  void SetUp() override {
    if (const auto why = Server::text_driver_unavailable()) GTEST_SKIP() << *why;
    const std::filesystem::path ppd =
        Server::text_only_ppd(session_.folder("driver"), GetParam().what);
    server_ = std::make_unique<Server>(
        QUEUE, raw_device_.port(), std::vector<Server::Queue>{{"text", text_device_.port(), ppd}});
    port_ = plat::open_printer(plat::parse_printer_setting("lp:text"));
  }

  plat::testing::RecordingNetworkPrinter raw_device_;
  plat::testing::RecordingNetworkPrinter text_device_;
  std::unique_ptr<Server> server_;
  CupsLogOnFailure server_log_{server_};
  std::unique_ptr<plat::PrinterPort> port_;
};

TEST_P(TextOnlyQueue, GetsOnlyWhatItsCharacterSetHolds) {
  document("A.DOC", "\xC9\xCD\xBB \x10go\x11 \x1E\x1F\x1b[1m\x1a end\r\n\f");
  console_.input(answers("A.DOC", 'Y', 'N'));
  console_.input_later();
  console_.input("N");
  EXPECT_EQ(run({}, port_.get()), 0);
  const std::vector<std::string> jobs = text_device_.jobs(1);
  ASSERT_EQ(jobs.size(), 1u) << "the filter printed nothing";
  EXPECT_NE(jobs[0].find(GetParam().printed), std::string::npos) << jobs[0];
}

INSTANTIATE_TEST_SUITE_P(Encodings, TextOnlyQueue,
                         ::testing::Values(TextOnlyCase{"ASCII", "+-+ >go< ^v[1m end"},
                                           TextOnlyCase{"CP437", "\xC9\xCD\xBB >go< ^v[1m end"}),
                         case_name<TextOnlyCase>);

// A text-only printer's filter that can print nothing of a job still ends it as completed, with
// no page printed: the document has not printed. (Here the filter prints nothing of anything.)
// The not-ready message comes, as for a job the server aborted, and Esc gives up; a document of
// blanks alone makes no page, and is printed.
struct NoPageCase {
  const char* what;
  const char* document;
  int code;
  bool completed;
};
void PrintTo(const NoPageCase& c, std::ostream* os) {
  *os << c.what;
}

class TextOnlyNoPage : public VeldroRun, public ::testing::WithParamInterface<NoPageCase> {
 protected:
  void SetUp() override {
    if (const auto why = Server::text_driver_unavailable()) GTEST_SKIP() << *why;
    const std::filesystem::path ppd = Server::text_only_ppd(session_.folder("driver"), "ASCII");
    std::string text = testing_files::file_text(ppd);
    const std::string filter = " texttotext\"";
    for (std::size_t at = text.find(filter); at != std::string::npos; at = text.find(filter, at)) {
      text.replace(at, filter.size(), " /bin/true\"");
    }
    ASSERT_TRUE(testing_files::put_text(ppd, text));
    server_ = std::make_unique<Server>(
        QUEUE, raw_device_.port(), std::vector<Server::Queue>{{"text", text_device_.port(), ppd}});
    port_ = plat::open_printer(plat::parse_printer_setting("lp:text"));
  }

  plat::testing::RecordingNetworkPrinter raw_device_;
  plat::testing::RecordingNetworkPrinter text_device_;
  std::unique_ptr<Server> server_;
  CupsLogOnFailure server_log_{server_};
  std::unique_ptr<plat::PrinterPort> port_;
};

TEST_P(TextOnlyNoPage, AJobThatMadeNoPageHasNotPrinted) {
  const NoPageCase& c = GetParam();
  document("A.DOC", c.document);
  console_.input(answers("A.DOC", 'Y', 'N'));
  if (c.completed) {
    console_.input_later();
    console_.input("N");
  } else {
    console_.input_after_output("(Error code 0x8)");
    console_.input("\x1b");
  }
  EXPECT_EQ(run({}, port_.get()), c.code) << out();
  EXPECT_EQ(out().find("Printing completed") != std::string::npos, c.completed) << out();
}

INSTANTIATE_TEST_SUITE_P(Documents, TextOnlyNoPage,
                         ::testing::Values(NoPageCase{"text", "some text\r\n\f", 1, false},
                                           NoPageCase{"blanks", "  \r\n\f", 0, true}),
                         case_name<NoPageCase>);

// A job that is on the server when the program ends is cancelled, whatever the server does:
// one that does not answer at that moment is asked again once it does.
struct JobLeftCase {
  const char* what;
  void (Server::*when_waiting)();  // once the job is there, before Escape
};
void PrintTo(const JobLeftCase& c, std::ostream* os) {
  *os << c.what;
}

class JobLeft : public VeldroRun, public ::testing::WithParamInterface<JobLeftCase> {
 protected:
  void SetUp() override {
    if (const auto why = Server::unavailable()) GTEST_SKIP() << "no CUPS server: " << *why;
    server_ = std::make_unique<Server>(QUEUE, switched_off_.port());
    port_ = plat::open_printer(plat::parse_printer_setting(std::string("lp:") + QUEUE));
  }

  plat::testing::RefusingPort switched_off_;  // the queue's printer: the job stays printing
  std::unique_ptr<Server> server_;
  CupsLogOnFailure server_log_{server_};
  std::unique_ptr<plat::PrinterPort> port_;
};

TEST_P(JobLeft, IsCancelled) {
  const JobLeftCase& c = GetParam();
  document("D.DOC", "page 1\fpage 2\f");
  console_.input(answers("D.DOC", 'Y', 'N'));
  bool job_there = false;
  console_.when_output("Printer is not ready", [&] {
    // The polls of an in-process run take no time: the job may still be on its way.
    const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (!job_there && std::chrono::steady_clock::now() < until) {
      job_there = !server_->jobs().empty();
      std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    if (c.when_waiting != nullptr) (server_.get()->*c.when_waiting)();
    console_.input("\x1b");
  });
  EXPECT_EQ(run({}, port_.get()), 1);
  EXPECT_TRUE(job_there);
  const auto ending = std::chrono::steady_clock::now();
  port_.reset();
  EXPECT_LT(std::chrono::steady_clock::now() - ending, PORT_ENDS_AT_ALL);
  server_->resume();
  EXPECT_EQ(server_->settled_job_states(), std::vector<int>{Server::JOB_CANCELED});
}

INSTANTIATE_TEST_SUITE_P(Server, JobLeft,
                         ::testing::Values(JobLeftCase{"printing", nullptr},
                                           JobLeftCase{"stopped queue", &Server::stop_queue},
                                           JobLeftCase{"paused server", &Server::pause}),
                         case_name<JobLeftCase>);

// VELDRO.EXE with the server named in its environment.
class CupsProgram : public ::testing::Test {
 protected:
  void SetUp() override {
    if (const auto why = Server::unavailable()) GTEST_SKIP() << "no CUPS server: " << *why;
    server_ = std::make_unique<Server>(QUEUE, device_.port());
  }
  plat::testing::ProgramRun run(const std::string& input,
                                std::map<std::string, std::string> settings) {
    settings.emplace("QUREL_PACE", "0");
    settings.emplace("QUREL_DRIVE_C", folder_.string());
    settings.emplace("CUPS_SERVER", server_->address());
    return plat::testing::run_with_input(VELDRO_EXE, {}, settings, folder_, input);
  }

  plat::headless::Session session_;  // only for its temporary folder
  std::filesystem::path folder_ = session_.folder("kit");
  plat::testing::RecordingNetworkPrinter device_;
  std::unique_ptr<Server> server_;
  CupsLogOnFailure server_log_{server_};
};

TEST_F(CupsProgram, TheDefaultIsTheServersDefaultDestination) {
  std::ofstream(folder_ / "A.DOC", std::ios::binary) << "first\f";
  std::ofstream(folder_ / "B.DOC", std::ios::binary) << "second";
  // QUREL_PRINTER unset: the default destination; then lp:QUEUE names it.
  const char* const settings[] = {"", "lp:office"};
  for (std::size_t i = 0; i < 2; ++i) {
    const auto result =
        run("A.DOC\nYN\n\n\nYYTEST\nB.DOC\nN\n\n\nYN", {{"QUREL_PRINTER", settings[i]}});
    EXPECT_EQ(result.exit_code, 0) << settings[i] << result.output << result.errors;
    const std::vector<std::string> jobs = device_.jobs(3 * (i + 1));
    ASSERT_EQ(jobs.size(), 3 * (i + 1)) << settings[i];
    EXPECT_EQ(jobs[3 * i], "first\f");
    EXPECT_EQ(jobs[3 * i + 1].size(), 12u * 76u + 1u);
    EXPECT_EQ(jobs[3 * i + 2], "second\f");
    EXPECT_EQ(result.errors, "") << settings[i];
    EXPECT_FALSE(std::filesystem::exists(folder_ / "LPT1"));
    EXPECT_EQ(result.output.find("No printer found"), std::string::npos);
  }
  EXPECT_EQ(server_->jobs().size(), 6u);
}

// A server that answers only after the first question has come (on a slow machine, or a busy
// one) still names the default destination: the answer is taken when the printer is first
// needed. The server is stopped from before VELDRO starts until well after the first question
// (which waits two seconds at most).
TEST_F(CupsProgram, ALateAnswerStillNamesTheDefaultDestination) {
  std::ofstream(folder_ / "A.DOC", std::ios::binary) << "first\f";
  server_->pause();
  std::thread resume([this] {
    std::this_thread::sleep_for(std::chrono::seconds(4));
    server_->resume();
  });
  const auto result = run("A.DOC\nYN\n\n\nYN", {{"QUREL_PRINTER", ""}});
  resume.join();
  EXPECT_EQ(result.exit_code, 0) << result.output << result.errors;
  EXPECT_EQ(device_.jobs(1), std::vector<std::string>{"first\f"});
  EXPECT_FALSE(std::filesystem::exists(folder_ / "LPT1"));
  EXPECT_EQ(result.output.find("No printer found"), std::string::npos) << result.output;
  EXPECT_EQ(result.errors, "");
}

const std::string NO_PRINTER =
    "No printer found: printing goes to the file LPT1 in the current folder.\r\n";

TEST(CupsServerGone, PrintingWaitsAndTheDefaultIsAFile) {
  plat::headless::Session session;
  const std::filesystem::path folder = session.folder("kit");
  std::ofstream(folder / "A.DOC", std::ios::binary) << "text\f";
  std::map<std::string, std::string> settings{
      {"QUREL_PACE", "0"}, {"QUREL_DRIVE_C", folder.string()}, {"CUPS_SERVER", "127.0.0.1:1"}};
  settings["QUREL_PRINTER"] = "lp:office";
  auto result = plat::testing::run_with_input(VELDRO_EXE, {}, settings, folder, "A.DOC\nYN\n\n\nY");
  EXPECT_EQ(result.exit_code, 1);
  EXPECT_NE(result.output.find("\rPrinter is not ready... (Error code 0x9)...\r\n"),
            std::string::npos)
      << result.output;
  EXPECT_EQ(result.output.find("No printer found"), std::string::npos);
}

// Without QUREL_PRINTER and without a server that names a default destination (none there, or
// one that takes the connection and never answers), printing goes to LPT1, and the user is told
// so before the first question where that is known by then, else once the document is named:
// before the next question in either case.
TEST(CupsServerGone, TheDefaultFileIsNamedBeforeItIsPrinted) {
  plat::headless::Session session;
  const std::filesystem::path folder = session.folder("kit");
  std::ofstream(folder / "A.DOC", std::ios::binary) << "text\f";
  plat::testing::StallingNetworkPrinter silent;
  silent.read_then_stop(1 << 20);
  for (const std::string& server :
       {std::string("127.0.0.1:1"), "127.0.0.1:" + std::to_string(silent.port())}) {
    std::filesystem::remove(folder / "LPT1");
    const std::map<std::string, std::string> settings{{"QUREL_PACE", "0"},
                                                      {"QUREL_DRIVE_C", folder.string()},
                                                      {"CUPS_SERVER", server},
                                                      {"QUREL_PRINTER", ""}};
    const auto result =
        plat::testing::run_with_input(VELDRO_EXE, {}, settings, folder, "A.DOC\nYN\n\n\nYN");
    EXPECT_EQ(result.exit_code, 0) << server;
    const std::size_t notice = result.output.find(NO_PRINTER);
    EXPECT_NE(notice, std::string::npos) << server << result.output;
    EXPECT_LT(notice, result.output.find("Does your printer handle")) << server;
    EXPECT_EQ(result.output.find(NO_PRINTER, notice + 1), std::string::npos) << server;
    EXPECT_EQ(testing_files::file_text(folder / "LPT1"), "text\f") << server;
  }
}

}  // namespace
}  // namespace veldro_test
