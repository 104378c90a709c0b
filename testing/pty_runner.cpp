// A program run on a pseudo-terminal of its own, with keys typed when the output shows a text.
#include <fcntl.h>
#include <poll.h>
#include <pty.h>
#include <signal.h>
#include <sys/ioctl.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <stdexcept>

#include "testing/program_host.h"

namespace plat::testing {
namespace {

constexpr int STEP_TIMEOUT_MS = 10000;

// Reads what the terminal shows for up to timeout_ms; false once the program has closed it.
bool read_some(int master, std::string& out, int timeout_ms) {
  pollfd p{master, POLLIN, 0};
  const int n = ::poll(&p, 1, timeout_ms);
  if (n <= 0) return true;
  char buffer[4096];
  const ssize_t got = ::read(master, buffer, sizeof buffer);
  if (got > 0) {
    out.append(buffer, static_cast<std::size_t>(got));
    return true;
  }
  return got < 0 && errno == EINTR;
}

}  // namespace

ProgramRun run_on_terminal(const std::filesystem::path& program,
                           const std::vector<std::string>& args,
                           const std::map<std::string, std::string>& settings,
                           const std::filesystem::path& cwd, const std::vector<TypedKeys>& steps) {
  winsize size{};
  size.ws_row = 25;
  size.ws_col = 80;
  ProgramVectors vectors(program, args, settings);

  int master = -1;
  const pid_t pid = ::forkpty(&master, nullptr, nullptr, &size);
  if (pid < 0) throw std::runtime_error("no pseudo-terminal");
  if (pid == 0) {
    if (::chdir(cwd.c_str()) != 0) ::_exit(127);
    ::execve(vectors.argv()[0], vectors.argv(), vectors.envp());
    ::_exit(127);
  }
  ::fcntl(master, F_SETFD, FD_CLOEXEC);

  ProgramRun run;
  bool open = true;
  bool timed_out = false;
  std::size_t searched_from = 0;  // each step waits for text shown after the step before
  for (const TypedKeys& step : steps) {
    const auto until =
        std::chrono::steady_clock::now() + std::chrono::milliseconds(STEP_TIMEOUT_MS);
    std::size_t at = std::string::npos;
    while ((at = run.output.find(step.after, searched_from)) == std::string::npos && open &&
           std::chrono::steady_clock::now() < until) {
      open = read_some(master, run.output, 50);
    }
    if (at == std::string::npos) {
      timed_out = true;
      break;
    }
    searched_from = at + step.after.size();
    if (::write(master, step.keys.data(), step.keys.size()) < 0) break;
  }
  if (timed_out) ::kill(pid, SIGKILL);
  const auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(STEP_TIMEOUT_MS);
  while (open && std::chrono::steady_clock::now() < until) open = read_some(master, run.output, 50);
  if (open) ::kill(pid, SIGKILL);
  int status = 0;
  while (::waitpid(pid, &status, 0) < 0 && errno == EINTR) {
  }
  ::close(master);
  run.exit_code = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  return run;
}

}  // namespace plat::testing
