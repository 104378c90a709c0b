/*
 * Starts a child on a new pseudo-terminal and holds its master end, through which input, output
 * and the terminal's settings all pass. pid_ stays positive until wait_exit() has reaped the child
 * and then becomes -1, so neither signal() nor the destructor can hit a process that later got the
 * same number. wait_exit() calls read() as it waits, because a child blocked on a full terminal
 * buffer would never end.
 */
#include "pty_program.h"

#include <poll.h>
#include <pty.h>
#include <signal.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <stdexcept>

namespace qurel_test {

PtyProgram::PtyProgram(const std::filesystem::path& program, const std::filesystem::path& dir,
                       const std::vector<std::string>& env, int rows, int cols) {
  winsize size{};
  size.ws_row = static_cast<unsigned short>(rows);
  size.ws_col = static_cast<unsigned short>(cols);
  // Everything for the child is made before the fork: after it only exec-safe calls.
  std::vector<char*> envp;
  envp.reserve(env.size() + 1);
  for (const std::string& e : env) envp.push_back(const_cast<char*>(e.c_str()));
  envp.push_back(nullptr);
  std::string path = program.string();
  std::string name = program.filename().string();
  char* argv[] = {name.data(), nullptr};
  std::string where = dir.string();
  pid_ = forkpty(&master_, nullptr, nullptr, &size);
  if (pid_ < 0) throw std::runtime_error("forkpty failed");
  // _exit keeps the child from running the test program's exit handlers or flushing its copied
  // buffers.
  if (pid_ == 0) {
    if (chdir(where.c_str()) != 0) _exit(126);
    execve(path.c_str(), argv, envp.data());
    _exit(127);
  }
}

PtyProgram::~PtyProgram() {
  if (pid_ > 0) {
    // SIGKILL cannot be caught, so the blocking waitpid ends and leaves no zombie.
    kill(pid_, SIGKILL);
    waitpid(pid_, nullptr, 0);
  }
  if (master_ >= 0) close(master_);
}

void PtyProgram::type(std::string_view bytes) {
  std::size_t done = 0;
  while (done < bytes.size()) {
    ssize_t n = write(master_, bytes.data() + done, bytes.size() - done);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return;
    done += static_cast<std::size_t>(n);
  }
}

// ms bounds the whole call, not each chunk: in read(10), bytes arriving after 4 ms leave at most 6
// for the next poll.
std::string PtyProgram::read(int ms) {
  std::string out;
  auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(ms);
  for (;;) {
    auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
                    until - std::chrono::steady_clock::now())
                    .count();
    pollfd p{master_, POLLIN, 0};
    int ready = poll(&p, 1, left > 0 ? static_cast<int>(left) : 0);
    if (ready <= 0) {
      if (ready < 0 && errno == EINTR) continue;
      break;
    }
    char buf[8192];
    ssize_t n = ::read(master_, buf, sizeof buf);
    if (n <= 0) break;  // the program's side is closed
    out.append(buf, static_cast<std::size_t>(n));
  }
  return out;
}

void PtyProgram::signal(int sig) {
  if (pid_ > 0) kill(pid_, sig);
}

bool PtyProgram::wait_exit(int ms, std::string& rest) {
  auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(ms);
  while (pid_ > 0) {
    rest += read(10);
    int status = 0;
    if (waitpid(pid_, &status, WNOHANG) == pid_) {
      pid_ = -1;
      // Just one of the two applies: a normal exit with 0 gives code 0 and signal 0, SIGTERM gives
      // -1 and 15.
      if (WIFEXITED(status)) exit_code_ = WEXITSTATUS(status);
      if (WIFSIGNALED(status)) exit_signal_ = WTERMSIG(status);
      break;
    }
    if (std::chrono::steady_clock::now() > until) return false;
  }
  // Output written after the last read but before the child ended is still in the terminal.
  rest += read(0);
  return true;
}

bool PtyProgram::line_mode_restored() const {
  termios t{};
  if (tcgetattr(master_, &t) != 0) return false;
  return (t.c_lflag & ICANON) != 0 && (t.c_lflag & ECHO) != 0 && (t.c_lflag & ISIG) != 0;
}

}  // namespace qurel_test
