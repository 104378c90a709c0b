// VELDRO.EXE printing to a CUPS server that stops answering, and ended by Escape or a signal on
// a terminal of its own: the program ends within moments whatever the server does, and leaves
// no job behind.
#include <signal.h>

#include <chrono>
#include <fstream>
#include <memory>
#include <thread>

#include "cups_log.h"
#include "testing/cups_server.h"
#include "testing/headless_face.h"
#include "testing/program_host.h"
#include "testing/pty_program.h"
#include "veldro_fixture.h"

namespace veldro_test {
namespace {

using Server = plat::testing::PrivateCupsServer;

// Generous: the program is to end within a tenth of a second; a loaded machine may take longer.
constexpr double ENDS_WITHIN_MS = 2000;
// For what must happen at all: the program's start, its printing, the server's job.
constexpr int ENDS_AT_ALL_S = 60;
const std::string PRINT = "A.DOC\rYN\r\r\rY";

class SpoolerEnd : public ::testing::Test {
 protected:
  void SetUp() override {
    if (const auto why = Server::unavailable()) GTEST_SKIP() << "no CUPS server: " << *why;
    server_ = std::make_unique<Server>("office", switched_off_.port());
    std::ofstream(folder_ / "A.DOC", std::ios::binary) << "page 1\r\n\fpage 2\r\n\f";
  }

  plat::testing::ProgramRun run(const std::vector<plat::testing::TypedKeys>& steps,
                                const std::string& server) {
    return plat::testing::run_on_terminal(VELDRO_EXE, {}, settings(server), folder_, steps);
  }
  std::map<std::string, std::string> settings(const std::string& server) const {
    return {{"QUREL_PACE", "0"},
            {"QUREL_DRIVE_C", folder_.string()},
            {"QUREL_PRINTER", "lp:office"},
            {"CUPS_SERVER", server}};
  }

  plat::headless::Session session_;  // only for its temporary folder
  std::filesystem::path folder_ = session_.folder("kit");
  plat::testing::RefusingPort switched_off_;  // the queue's printer: a job stays printing
  std::unique_ptr<Server> server_;
  CupsLogOnFailure server_log_{server_};
};

// A server that takes the connection and never answers: a paused cupsd, or something else
// listening where the server should be. It shows as not answering (I/O error and time-out),
// and Escape ends the program at once.
TEST_F(SpoolerEnd, EscapeWhileTheServerDoesNotAnswer) {
  plat::testing::StallingNetworkPrinter silent;  // reads requests, never answers
  silent.read_then_stop(1 << 20);
  const std::string servers[] = {server_->address(), "127.0.0.1:" + std::to_string(silent.port())};
  server_->pause();
  for (const std::string& server : servers) {
    const auto result = run({{"Which file", PRINT}, {"(Error code 0x9)", "\x1b"}}, server);
    EXPECT_EQ(result.exit_code, 1) << server << result.output;
    EXPECT_LT(result.ms_after_last_step, ENDS_WITHIN_MS) << server;
  }
  server_->resume();
  EXPECT_EQ(server_->settled_job_states(), std::vector<int>{});
}

// Ending while the job is on the server (its printer is switched off): Escape, Ctrl-C, the
// terminal closed, SIGTERM. The job is cancelled, and a signal still ends the program as that
// signal does. The way out is taken once the server shows the job, which may be before the
// server's answer to the program has named it.
struct WayOut {
  const char* what;
  plat::testing::TypedKeys step;
  int exit_code;
  int signal;
};
void PrintTo(const WayOut& c, std::ostream* os) {
  *os << c.what;
}

class JobOnServer : public SpoolerEnd, public ::testing::WithParamInterface<WayOut> {};

TEST_P(JobOnServer, IsCancelledOnEveryWayOut) {
  const WayOut& c = GetParam();
  plat::testing::PtyProgram veldro(
      VELDRO_EXE, folder_, plat::testing::environment_with(settings(server_->address())), 25, 80);
  std::string out;
  const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(ENDS_AT_ALL_S);
  auto wait_for = [&](const std::string& text) {
    while (out.find(text) == std::string::npos && !veldro.output_ended() &&
           std::chrono::steady_clock::now() < until) {
      veldro.read_some(out, 50);
    }
    return out.find(text) != std::string::npos;
  };
  ASSERT_TRUE(wait_for("Which file")) << out;
  veldro.type(PRINT);
  ASSERT_TRUE(wait_for(c.step.after)) << out;
  while (server_->jobs().empty() && std::chrono::steady_clock::now() < until) {
    veldro.read_some(out, 10);
  }
  ASSERT_FALSE(server_->jobs().empty()) << out;
  const auto taken = std::chrono::steady_clock::now();
  if (c.step.signal != 0) {
    veldro.signal(c.step.signal);
  } else {
    veldro.type(c.step.keys);
  }
  std::string rest;
  ASSERT_TRUE(veldro.wait_exit(ENDS_AT_ALL_S * 1000, rest)) << out;
  const double ms =
      std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - taken).count();
  out += rest;
  EXPECT_EQ(veldro.exit_code(), c.exit_code) << out;
  EXPECT_EQ(veldro.exit_signal(), c.signal);
  EXPECT_LT(ms, ENDS_WITHIN_MS);
  EXPECT_EQ(server_->settled_job_states(), std::vector<int>{Server::JOB_CANCELED}) << out;
}

INSTANTIATE_TEST_SUITE_P(
    Ways, JobOnServer,
    ::testing::Values(WayOut{"Escape", {"Printer is not ready", "\x1b"}, 1, 0},
                      WayOut{"Ctrl_C", {"Printer is not ready", "\x03"}, -1, SIGINT},
                      WayOut{"SIGHUP", {"Printer is not ready", "", SIGHUP}, -1, SIGHUP},
                      WayOut{"SIGTERM", {"Printer is not ready", "", SIGTERM}, -1, SIGTERM}),
    case_name<WayOut>);

// The server killed while the job is on it, and VELDRO.EXE, leading its terminal's session,
// ended: the terminal's hang-up that follows does not reach the process that goes on asking
// for the cancel, the last line says the job is not cancelled yet, and once the server is
// back the job is cancelled rather than printed.
TEST_F(SpoolerEnd, AJobOnAServerThatIsDownIsCancelledOnceItIsBack) {
  plat::testing::PtyProgram veldro(
      VELDRO_EXE, folder_, plat::testing::environment_with(settings(server_->address())), 25, 80);
  std::string out;
  auto wait_for = [&](const std::string& text) {
    const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(ENDS_AT_ALL_S);
    while (out.find(text) == std::string::npos && !veldro.output_ended() &&
           std::chrono::steady_clock::now() < until) {
      veldro.read_some(out, 50);
    }
    return out.find(text) != std::string::npos;
  };
  ASSERT_TRUE(wait_for("Which file")) << out;
  veldro.type(PRINT);
  ASSERT_TRUE(wait_for("Press <Esc> to cancel printing")) << out;
  const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(ENDS_AT_ALL_S);
  while (server_->jobs().empty() && std::chrono::steady_clock::now() < until) {
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  ASSERT_FALSE(server_->jobs().empty());
  ASSERT_TRUE(server_->job_saved());
  server_->kill_server();
  veldro.type("\x1b");
  std::string rest;
  ASSERT_TRUE(veldro.wait_exit(ENDS_AT_ALL_S * 1000, rest));
  out += rest;
  EXPECT_EQ(veldro.exit_code(), 1) << out;
  EXPECT_NE(out.find("is not cancelled yet: the print server did not answer."), std::string::npos)
      << out;
  server_->start();
  EXPECT_EQ(server_->settled_job_states(), std::vector<int>{Server::JOB_CANCELED});
}

}  // namespace
}  // namespace veldro_test
