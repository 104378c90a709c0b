#include "testing/pty_program.h"

#include <fcntl.h>
#include <poll.h>
#include <pty.h>
#include <signal.h>
#include <sys/ioctl.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <stdexcept>
#include <thread>

namespace plat::testing {
namespace {

constexpr std::size_t READ_CHUNK = 64 * 1024;
// How often wait_exit looks whether the program has ended while it reads its output.
constexpr int EXIT_LOOK_MS = 10;

winsize window(int rows, int cols) {
  winsize size{};
  size.ws_row = static_cast<unsigned short>(rows);
  size.ws_col = static_cast<unsigned short>(cols);
  return size;
}

int ms_until(std::chrono::steady_clock::time_point until) {
  const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
                        until - std::chrono::steady_clock::now())
                        .count();
  return left > 0 ? static_cast<int>(left) : 0;
}

}  // namespace

PtyProgram::PtyProgram(const std::filesystem::path& program, const std::vector<std::string>& args,
                       const std::filesystem::path& dir, const std::vector<std::string>& env,
                       int rows, int cols) {
  winsize size = window(rows, cols);
  // Everything for the child is made before the fork: after it only exec-safe calls.
  std::vector<std::string> argv_text{program.string()};
  argv_text.insert(argv_text.end(), args.begin(), args.end());
  std::vector<char*> argv;
  argv.reserve(argv_text.size() + 1);
  for (std::string& a : argv_text) argv.push_back(a.data());
  argv.push_back(nullptr);
  std::vector<char*> envp;
  envp.reserve(env.size() + 1);
  for (const std::string& e : env) envp.push_back(const_cast<char*>(e.c_str()));
  envp.push_back(nullptr);
  const std::string where = dir.string();

  pid_ = ::forkpty(&master_, nullptr, nullptr, &size);
  if (pid_ < 0) throw std::runtime_error("no pseudo-terminal for " + program.string());
  if (pid_ == 0) {
    if (::chdir(where.c_str()) != 0) ::_exit(126);
    ::execve(argv[0], argv.data(), envp.data());
    ::_exit(127);
  }
  // Programs the test starts later must not hold this terminal open.
  ::fcntl(master_, F_SETFD, FD_CLOEXEC);
}

PtyProgram::~PtyProgram() {
  if (pid_ > 0 && !exited_) {
    ::kill(pid_, SIGKILL);
    while (::waitpid(pid_, nullptr, 0) < 0 && errno == EINTR) {
    }
  }
  if (master_ >= 0) ::close(master_);
}

bool PtyProgram::type(std::string_view bytes) {
  std::size_t done = 0;
  while (done < bytes.size()) {
    const ssize_t n = ::write(master_, bytes.data() + done, bytes.size() - done);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return false;
    done += static_cast<std::size_t>(n);
  }
  return true;
}

bool PtyProgram::read_some(std::string& out, int ms) {
  if (output_ended_) return false;
  const auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(ms);
  pollfd p{master_, POLLIN, 0};
  int ready = 0;
  while ((ready = ::poll(&p, 1, ms_until(until))) < 0 && errno == EINTR) {
  }
  if (ready <= 0) return false;
  char buffer[READ_CHUNK];
  ssize_t n = 0;
  while ((n = ::read(master_, buffer, sizeof buffer)) < 0 && errno == EINTR) {
  }
  if (n <= 0) {
    output_ended_ = true;  // EIO: every holder of the program's side has closed it
    return false;
  }
  out.append(buffer, static_cast<std::size_t>(n));
  return true;
}

std::string PtyProgram::read(int ms) {
  std::string out;
  const auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(ms);
  while (read_some(out, ms_until(until))) {
  }
  return out;
}

void PtyProgram::signal(int sig) {
  if (pid_ > 0 && !exited_) ::kill(pid_, sig);
}

void PtyProgram::resize(int rows, int cols) {
  const winsize size = window(rows, cols);
  ::ioctl(master_, TIOCSWINSZ, &size);
}

void PtyProgram::note_end(int status) {
  exited_ = true;
  if (WIFEXITED(status)) exit_code_ = WEXITSTATUS(status);
  if (WIFSIGNALED(status)) exit_signal_ = WTERMSIG(status);
}

bool PtyProgram::wait_exit(int ms, std::string& rest) {
  const auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(ms);
  while (!exited_) {
    const auto look =
        std::min(std::chrono::steady_clock::now() + std::chrono::milliseconds(EXIT_LOOK_MS), until);
    while (read_some(rest, ms_until(look))) {
    }
    int status = 0;
    if (::wait4(pid_, &status, WNOHANG, &usage_) == pid_) {
      note_end(status);
      break;
    }
    if (std::chrono::steady_clock::now() >= until) return false;
    // A program that has closed its terminal is ending: look again soon, without spinning.
    if (output_ended_) std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
  rest += read(0);
  return true;
}

void PtyProgram::wait_until_exit() {
  if (exited_) return;
  int status = 0;
  while (::wait4(pid_, &status, 0, &usage_) < 0) {
    if (errno != EINTR) throw std::runtime_error("lost the program on the pseudo-terminal");
  }
  note_end(status);
}

bool PtyProgram::line_mode_restored() const {
  termios t{};
  if (::tcgetattr(master_, &t) != 0) return false;
  return (t.c_lflag & ICANON) != 0 && (t.c_lflag & ECHO) != 0 && (t.c_lflag & ISIG) != 0;
}

}  // namespace plat::testing
