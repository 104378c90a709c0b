// Printing through a real CUPS server: a private cupsd with a raw queue whose device is a
// network printer the test listens on.
#include <fstream>
#include <memory>

#include "platform/printer/printer.h"
#include "testing/cups_server.h"
#include "testing/file_helpers.h"
#include "testing/program_host.h"
#include "veldro_fixture.h"

namespace veldro_test {
namespace {

using Server = plat::testing::PrivateCupsServer;

constexpr int JOB_CANCELED = 7;
constexpr int JOB_COMPLETED = 9;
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

struct HeldQueueCase {
  const char* what;
  void (Server::*hold)();
  void (Server::*release)();
};

class HeldQueue : public CupsQueue, public ::testing::WithParamInterface<HeldQueueCase> {};

// Nothing is queued while the queue would not print it; once it would, the document prints.
TEST_P(HeldQueue, IsNotReadyUntilItPrintsAgain) {
  const HeldQueueCase& c = GetParam();
  (server_.get()->*c.hold)();
  document("D.DOC", "page\r\n\f");
  console_.input(answers("D.DOC", 'Y', 'N'));
  std::vector<int> jobs_while_held{-1};
  console_.when_output("Printer is not ready", [&] {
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

TEST_F(CupsQueue, EscapeMidJobCancelsTheJob) {
  std::string doc;
  for (int page = 0; page < 50; ++page) doc += std::string(40'000, 'a') + "\r\n\f";
  document("BIG.DOC", doc);
  console_.input(answers("BIG.DOC", 'Y', 'N'));
  console_.input_after_output("\rPage 4");
  console_.input("\x1b");
  EXPECT_EQ(print(), 1);
  port_.reset();  // the program has ended
  EXPECT_EQ(job_states(), std::vector<int>{JOB_CANCELED});
  EXPECT_EQ(device_.jobs(1, std::chrono::milliseconds(500)), std::vector<std::string>{});
}

TEST_F(CupsQueue, EscapeWhileTheJobWaitsInAStoppedQueueCancelsIt) {
  // The first page is more than the port holds back: the job is under way when page 2 begins,
  // and then the queue is stopped.
  document("D.DOC", std::string(10'000, 'a') + "\fpage 2\f");
  console_.input(answers("D.DOC", 'Y', 'N'));
  std::vector<int> jobs_when_stopped;
  console_.when_output("\rPage 2", [&] {
    jobs_when_stopped = job_states();
    server_->stop_queue();
  });
  console_.input_after_output("Printer is not ready");
  console_.input("\x1b");
  EXPECT_EQ(print(), 1);
  port_.reset();
  EXPECT_EQ(jobs_when_stopped.size(), 1u);
  EXPECT_EQ(job_states(), std::vector<int>{JOB_CANCELED});
  EXPECT_NE(out().find("\rPrinter is not ready... (Error code 0x8)...\r\n"), std::string::npos);
}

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
  }
  EXPECT_EQ(server_->jobs().size(), 6u);
}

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
  settings["QUREL_PRINTER"] = "";
  result = plat::testing::run_with_input(VELDRO_EXE, {}, settings, folder, "A.DOC\nYN\n\n\nYN");
  EXPECT_EQ(result.exit_code, 0);
  EXPECT_EQ(testing_files::file_text(folder / "LPT1"), "text\f");
}

}  // namespace
}  // namespace veldro_test
