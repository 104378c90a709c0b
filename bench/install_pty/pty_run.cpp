#include "pty_run.h"

#include <fcntl.h>
#include <poll.h>
#include <pty.h>
#include <signal.h>
#include <sys/ioctl.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <fstream>
#include <stdexcept>

#include "commands.h"
#include "testing/terminal_model.h"

namespace bench {

namespace {

using plat::term::testing::TerminalModel;

constexpr int COLS = 80;
constexpr int ROWS = 25;
// A screen that has sent nothing more for this long has answered the key in full.
constexpr int ANSWER_SILENCE_MS = 30;
constexpr std::size_t READ_CHUNK = 64 * 1024;

std::string screen_text(const TerminalModel& model) {
  std::string text;
  text.reserve((COLS + 1) * ROWS);
  for (int r = 0; r < ROWS; ++r) {
    for (int c = 0; c < COLS; ++c) {
      const char32_t ch = model.ch(r, c);
      text += ch >= 0x20 && ch < 0x7F ? static_cast<char>(ch) : ' ';
    }
    text += '\n';
  }
  return text;
}

class PtySession {
 public:
  PtySession(const PtyProgram& program, double timeout_ms) : timeout_ms_(timeout_ms) {
    winsize size{};
    size.ws_col = COLS;
    size.ws_row = ROWS;

    std::vector<char*> env;
    for (const std::string& e : program.env) env.push_back(const_cast<char*>(e.c_str()));
    env.push_back(nullptr);
    const std::string exe = program.exe.string();
    char* argv[] = {const_cast<char*>(exe.c_str()), nullptr};
    const std::string cwd = program.cwd.string();

    start_ms_ = now_ms();
    // The child gets a session of its own with the pseudo-terminal as its controlling terminal.
    pid_ = forkpty(&master_, nullptr, nullptr, &size);
    if (pid_ < 0) throw std::runtime_error("cannot start " + exe);
    if (pid_ == 0) {
      if (chdir(cwd.c_str()) != 0) _exit(126);
      execve(argv[0], argv, env.data());
      _exit(127);
    }
  }

  ~PtySession() {
    if (pid_ > 0 && !ended_) {
      kill(pid_, SIGKILL);
      int status = 0;
      waitpid(pid_, &status, 0);
    }
    if (master_ >= 0) close(master_);
  }

  PtySession(const PtySession&) = delete;
  PtySession& operator=(const PtySession&) = delete;

  double start_ms() const { return start_ms_; }

  // Time the program has run on a processor (the first field of schedstat, in ns).
  double cpu_ms() const {
    std::ifstream in("/proc/" + std::to_string(pid_) + "/schedstat");
    double ns = 0;
    in >> ns;
    return ns / 1e6;
  }

  // Leaves the screen alone for ms, reading what the program sends meanwhile.
  void idle(double ms) {
    const double until = now_ms() + ms;
    for (double left = ms; left > 0; left = until - now_ms()) read_some(static_cast<int>(left) + 1);
  }

  double own_peak_mib() const {
    std::ifstream in("/proc/" + std::to_string(pid_) + "/status");
    for (std::string line; std::getline(in, line);) {
      if (line.rfind("VmHWM:", 0) == 0) return std::stod(line.substr(6)) / 1024.0;  // kB
    }
    return 0;
  }
  std::string screen() const { return screen_text(model_); }

  // Reads the screen until text is on it; returns when it came.
  double wait_for(const std::string& text) {
    const double deadline = now_ms() + timeout_ms_;
    if (screen().find(text) != std::string::npos) return now_ms();
    for (;;) {
      const double left = deadline - now_ms();
      if (left <= 0) fail("the screen did not show \"" + text + "\"");
      const double at = read_some(static_cast<int>(left) + 1);
      if (at < 0 && output_ended_) fail("the program ended before \"" + text + "\"");
      if (at >= 0 && screen().find(text) != std::string::npos) return at;
    }
  }

  void type(const std::string& bytes) {
    std::size_t done = 0;
    while (done < bytes.size()) {
      const ssize_t n = write(master_, bytes.data() + done, bytes.size() - done);
      if (n > 0) {
        done += static_cast<std::size_t>(n);
      } else if (n < 0 && errno != EINTR) {
        fail("cannot type to the program");
      }
    }
  }

  // Types one key and reads the screen's answer to its end: the time from the key to the
  // last byte of the answer.
  double timed_key(const std::string& bytes) {
    const double typed = now_ms();
    type(bytes);
    double last = read_some(static_cast<int>(timeout_ms_));
    if (last < 0) fail("the screen did not answer a key");
    for (;;) {
      const double at = read_some(ANSWER_SILENCE_MS);
      if (at < 0) break;
      last = at;
    }
    return last - typed;
  }

  // Reads the screen until the program ends, then collects its exit status and its costs.
  void finish(PtyRun& run) {
    const double deadline = now_ms() + timeout_ms_;
    while (!output_ended_) {
      const double left = deadline - now_ms();
      if (left <= 0) fail("the program did not end");
      read_some(static_cast<int>(left) + 1);
    }
    int status = 0;
    rusage usage{};
    while (wait4(pid_, &status, 0, &usage) < 0) {
      if (errno != EINTR) fail("lost the program");
    }
    run.usage.wall_ms = now_ms() - start_ms_;
    ended_ = true;
    run.usage.cpu_ms = cpu_ms_of(usage);
    run.usage.peak_mib = peak_mib_of(usage);
    run.exit_code = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
    run.screen = screen();
  }

  [[noreturn]] void fail(const std::string& what) {
    throw std::runtime_error(what + "; the screen:\n" + screen());
  }

 private:
  // Feeds what the program sends within timeout_ms to the model; the time it came, or -1 when
  // nothing came (output_ended_ tells whether the program has closed the terminal).
  double read_some(int timeout_ms) {
    if (output_ended_) return -1;
    pollfd p{master_, POLLIN, 0};
    const int ready = poll(&p, 1, timeout_ms);
    if (ready <= 0) return -1;
    char buf[READ_CHUNK];
    const ssize_t n = read(master_, buf, sizeof buf);
    const double at = now_ms();
    if (n <= 0) {
      if (n < 0 && errno == EINTR) return -1;
      output_ended_ = true;  // EIO: every holder of the terminal has closed it
      return -1;
    }
    model_.feed(std::string_view(buf, static_cast<std::size_t>(n)));
    return at;
  }

  double timeout_ms_;
  int master_ = -1;
  pid_t pid_ = -1;
  double start_ms_ = 0;
  bool output_ended_ = false;
  bool ended_ = false;
  TerminalModel model_{COLS, ROWS};
};

}  // namespace

PtyRun run_in_pty(const PtyProgram& program, const std::vector<DialogStep>& steps,
                  double timeout_ms) {
  PtyRun run;
  PtySession session(program, timeout_ms);
  for (std::size_t i = 0; i < steps.size(); ++i) {
    const DialogStep& step = steps[i];
    const double shown = session.wait_for(step.wait_for);
    run.shown_ms.push_back(shown - session.start_ms());
    if (i == 0) run.first_question_ms = run.shown_ms.back();
    if (step.idle_ms > 0) {
      const double before = session.cpu_ms();
      session.idle(step.idle_ms);
      run.idle_cpu_ms += session.cpu_ms() - before;
      run.idle_ms += step.idle_ms;
    }
    for (const std::string& key : step.timed_keys) {
      run.key_answer_ms.push_back(session.timed_key(key));
    }
    if (i + 1 == steps.size()) run.own_peak_mib = session.own_peak_mib();
    session.type(step.answer);
  }
  session.finish(run);
  return run;
}

}  // namespace bench
