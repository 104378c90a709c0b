/*
 * Runs a program on a pseudo-terminal and lets a test drive it from the master side. The
 * constructor forks with the terminal attached; the test then writes and reads through master_,
 * and the program is reaped by wait_exit, wait_until_exit or the destructor. Under job control
 * there are two processes: the session leader in pid_, which is waited for, and the job in
 * program_, which gets the signals; otherwise both hold the same id. exited_ and output_ended_ are
 * separate facts, since a program can close its terminal before it ends, and once set neither is
 * cleared.
 */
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

#include "testing/descriptor_io.h"
#include "testing/file_helpers.h"
#include "testing/program_host.h"

namespace plat::testing {
namespace {

constexpr std::size_t READ_CHUNK = 64 * 1024;
// How often wait_exit looks whether the program has ended while it reads its output.
constexpr int EXIT_LOOK_MS = 10;

// The sizes are narrowed to unsigned short, so rows and cols must lie in 0 to 65535. The pixel
// sizes stay 0.
winsize window(int rows, int cols) {
  winsize size{};
  size.ws_row = static_cast<unsigned short>(rows);
  size.ws_col = static_cast<unsigned short>(cols);
  return size;
}

// Never negative, because poll takes a negative timeout as "wait for ever". Part milliseconds are
// cut off: 0.9 ms left gives 0, which makes poll look once and return.
int ms_until(std::chrono::steady_clock::time_point until) {
  const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
                        until - std::chrono::steady_clock::now())
                        .count();
  return left > 0 ? static_cast<int>(left) : 0;
}

// In the child that forkpty made, the session leader: starts the program as a foreground job
// of its own, reports its process id, and ends as the job ends.
[[noreturn]] void run_as_job(const char* path, char* const* argv, char* const* envp,
                             const int report[2]) {
  ::close(report[0]);
  const pid_t job = ::fork();
  if (job < 0) ::_exit(125);
  // The job and its parent both set the job's process group, so it is in place whichever of them
  // runs first. SIGTTOU goes back to its default before execve because an ignored signal stays
  // ignored in the new program.
  if (job == 0) {
    ::setpgid(0, 0);
    // Taking the foreground from the background group would stop it: SIGTTOU is ignored
    // meanwhile.
    ::signal(SIGTTOU, SIG_IGN);
    ::tcsetpgrp(STDIN_FILENO, ::getpid());
    ::signal(SIGTTOU, SIG_DFL);
    ::execve(path, argv, envp);
    ::_exit(127);
  }
  ::setpgid(job, job);
  // Sent before the wait below, since the constructor blocks until it has the job's id.
  [[maybe_unused]] const ssize_t n = ::write(report[1], &job, sizeof job);
  ::close(report[1]);
  int status = 0;
  while (::waitpid(job, &status, 0) < 0 && errno == EINTR) {
  }
  // The leader ends itself by the signal that ended the job, so that whoever waits for pid_ sees
  // the same signal. The default action is restored first; if the leader still lives on, it exits
  // with 126.
  if (WIFSIGNALED(status)) {
    ::signal(WTERMSIG(status), SIG_DFL);
    ::kill(::getpid(), WTERMSIG(status));
  }
  ::_exit(WIFEXITED(status) ? WEXITSTATUS(status) : 126);
}

}  // namespace

PtyProgram::PtyProgram(const std::filesystem::path& program, const std::vector<std::string>& args,
                       const std::filesystem::path& dir, const std::vector<std::string>& env,
                       int rows, int cols, bool job_control) {
  winsize size = window(rows, cols);
  // Everything for the child is made before the fork: after it only exec-safe calls.
  ProgramVectors vectors(program, args, env);
  const std::string where = dir.string();

  int report[2] = {-1, -1};
  if (job_control && ::pipe(report) != 0) throw std::runtime_error("no pipe for the job");

  pid_ = ::forkpty(&master_, nullptr, nullptr, &size);
  if (pid_ < 0) throw std::runtime_error("no pseudo-terminal for " + program.string());
  if (pid_ == 0) {
    if (::chdir(where.c_str()) != 0) ::_exit(126);
    if (job_control) run_as_job(vectors.argv()[0], vectors.argv(), vectors.envp(), report);
    ::execve(vectors.argv()[0], vectors.argv(), vectors.envp());
    ::_exit(127);
  }
  program_ = pid_;
  if (job_control) {
    ::close(report[1]);
    pid_t job = -1;
    // With this process's write end closed, a child that ends before reporting gives end of file
    // here instead of a read that blocks. That happens when chdir or the second fork fails: read
    // returns 0 and job stays -1.
    if (::read(report[0], &job, sizeof job) != static_cast<ssize_t>(sizeof job)) job = -1;
    ::close(report[0]);
    if (job <= 0) throw std::runtime_error("the job did not start: " + program.string());
    program_ = job;
  }
  // Programs the test starts later must not hold this terminal open.
  ::fcntl(master_, F_SETFD, FD_CLOEXEC);
}

PtyProgram::~PtyProgram() {
  if (pid_ > 0 && !exited_) {
    // The job is a process of its own, so the SIGKILL sent to the leader does not reach it. The
    // wait afterwards reaps pid_, which would otherwise stay a zombie.
    if (program_ != pid_) ::kill(program_, SIGKILL);
    ::kill(pid_, SIGKILL);
    while (::waitpid(pid_, nullptr, 0) < 0 && errno == EINTR) {
    }
  }
  if (master_ >= 0) ::close(master_);
}

bool PtyProgram::type(std::string_view bytes) {
  return write_all(master_, bytes);
}

bool PtyProgram::read_some(std::string& out, int ms) {
  if (output_ended_) return false;
  const auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(ms);
  pollfd p{master_, POLLIN, 0};
  int ready = 0;
  // The timeout is worked out again after an interruption, so signals arriving here do not
  // lengthen the wait. A closed terminal also wakes poll, as POLLHUP is reported without being
  // asked for; the read below then finds the end.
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
  // Each round gets only the time left of ms. With ms 0 it takes the chunks that are ready and
  // stops at the first poll that finds nothing.
  while (read_some(out, ms_until(until))) {
  }
  return out;
}

void PtyProgram::signal(int sig) {
  // Once the program has been reaped the kernel may give its id to another process, so nothing is
  // sent after exited_ is set.
  if (pid_ > 0 && !exited_) ::kill(program_, sig);
}

void PtyProgram::signal_group(int sig) {
  if (pid_ > 0 && !exited_) ::kill(-::getpgid(program_), sig);
}

bool PtyProgram::stopped() const {
  // The state is the field after the command name, which is in parentheses.
  const std::string stat = testing_files::file_text("/proc/" + std::to_string(program_) + "/stat");
  // The last parenthesis is searched for because the name may itself hold spaces and parentheses:
  // in "12 (a) b) T 1" the first one would lead to the 'b', the last one leads to the 'T'. 'T' is
  // a stop by a signal, 't' a stop by a tracer. A text without a parenthesis counts as not
  // stopped.
  const std::size_t name_end = stat.rfind(')');
  return name_end != std::string::npos && name_end + 2 < stat.size() &&
         (stat[name_end + 2] == 'T' || stat[name_end + 2] == 't');
}

bool PtyProgram::wait_stopped(int ms, bool want) const {
  const auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(ms);
  // The state is looked at before the clock, so ms 0 still makes one check.
  while (stopped() != want) {
    if (std::chrono::steady_clock::now() >= until) return false;
    std::this_thread::sleep_for(std::chrono::milliseconds(EXIT_LOOK_MS));
  }
  return true;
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
    // Output is read while waiting because a program that fills the terminal's buffer blocks in
    // its write and would never end. Each round reads for at most EXIT_LOOK_MS and then asks,
    // without blocking, whether pid_ has ended.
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
  // Bytes written between the last read and the end are still in the terminal and are fetched
  // here.
  rest += read(0);
  return true;
}

void PtyProgram::wait_until_exit() {
  if (exited_) return;
  int status = 0;
  // Only an interruption is retried; another error, such as there being no such child, would
  // repeat for ever. usage_ is filled by the same call that reaps the program.
  while (::wait4(pid_, &status, 0, &usage_) < 0) {
    if (errno != EINTR) throw std::runtime_error("lost the program on the pseudo-terminal");
  }
  note_end(status);
}

bool PtyProgram::raw_mode() const {
  termios t{};
  // On the master side this gives the settings of the program's terminal, so they can be checked
  // even after the program has ended.
  if (::tcgetattr(master_, &t) != 0) return false;
  return (t.c_lflag & ICANON) == 0 && (t.c_lflag & ECHO) == 0;
}

bool PtyProgram::line_mode_restored() const {
  termios t{};
  if (::tcgetattr(master_, &t) != 0) return false;
  // Not the plain opposite of raw_mode: signal keys must be on too, and with line editing on but
  // echo off both methods give false.
  return (t.c_lflag & ICANON) != 0 && (t.c_lflag & ECHO) != 0 && (t.c_lflag & ISIG) != 0;
}

}  // namespace plat::testing
