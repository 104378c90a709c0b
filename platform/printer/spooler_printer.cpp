// lp, lp:QUEUE: the print spooler. Each document is one job: `lp` is started (without a shell)
// when the document's first bytes go out and reads them from a pipe; closing the pipe submits
// the job, and the document counts as printed once `lp` has accepted it.
#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <vector>

#include "platform/printer/printer_targets.h"

namespace plat {
namespace {

class SpoolerPrinter final : public PrinterPort {
 public:
  explicit SpoolerPrinter(std::string queue)
      : PrinterPort(PRINTER_BUFFER_BYTES), queue_(std::move(queue)) {
    // A spooler that dies must show as a printer error, not end the program.
    struct sigaction ignore {};
    ignore.sa_handler = SIG_IGN;
    sigemptyset(&ignore.sa_mask);
    ::sigaction(SIGPIPE, &ignore, nullptr);
  }
  ~SpoolerPrinter() override {
    // A job still open when the program ends was given up: it is cancelled, not submitted.
    if (pid_ > 0) {
      ::kill(pid_, SIGTERM);
      if (pipe_ >= 0) ::close(pipe_);
      int status = 0;
      while (::waitpid(pid_, &status, 0) < 0 && errno == EINTR) {
      }
    } else if (pipe_ >= 0) {
      ::close(pipe_);
    }
  }

 protected:
  uint8_t deliver() override {
    if (failed_) return LPT_FAILED;
    if (pid_ < 0 && !start_job()) {
      failed_ = true;
      return LPT_FAILED;
    }
    if (pending_count() == 0) return LPT_READY;
    const ssize_t n = ::write(pipe_, pending(), pending_count());
    if (n > 0) {
      drop_delivered(static_cast<std::size_t>(n));
      return LPT_READY;
    }
    if (n < 0 && (errno == EAGAIN || errno == EINTR)) return LPT_BUSY;
    failed_ = true;  // lp ended before reading the whole document
    return LPT_FAILED;
  }

  uint8_t end_job() override {
    if (failed_) return LPT_FAILED;
    if (pid_ < 0) return LPT_READY;  // nothing was printed
    if (pipe_ >= 0) {
      ::close(pipe_);
      pipe_ = -1;
    }
    int status = 0;
    const pid_t done = ::waitpid(pid_, &status, WNOHANG);
    if (done == 0 || (done < 0 && errno == EINTR)) return LPT_BUSY;
    pid_ = -1;
    if (done < 0 || !WIFEXITED(status) || WEXITSTATUS(status) != 0) {
      failed_ = true;
      return LPT_FAILED;
    }
    return LPT_READY;
  }

 private:
  bool start_job() {
    int fds[2];
    if (::pipe2(fds, O_CLOEXEC) != 0) return false;
    std::vector<std::string> args{"lp"};
    if (!queue_.empty()) {
      args.push_back("-d");
      args.push_back(queue_);
    }
    std::vector<char*> argv;
    argv.reserve(args.size() + 1);
    for (std::string& a : args) argv.push_back(a.data());
    argv.push_back(nullptr);

    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, fds[0], 0);
    // lp's "request id is ..." would land in the middle of the dialog; its errors still show.
    posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
    pid_t pid = -1;
    const int rc = ::posix_spawnp(&pid, "lp", &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    ::close(fds[0]);
    if (rc != 0) {
      ::close(fds[1]);
      return false;
    }
    ::fcntl(fds[1], F_SETFL, ::fcntl(fds[1], F_GETFL) | O_NONBLOCK);
    pid_ = pid;
    pipe_ = fds[1];
    return true;
  }

  std::string queue_;
  pid_t pid_ = -1;
  int pipe_ = -1;
  bool failed_ = false;
};

}  // namespace

std::unique_ptr<PrinterPort> open_spooler_printer(const std::string& queue) {
  return std::make_unique<SpoolerPrinter>(queue);
}

}  // namespace plat
