// The waiting process that cancels a job once the program has ended.
#include "platform/printer/late_cancel.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <charconv>

namespace plat::cups_client {
namespace {

// How long the process goes on asking the server once it has a job.
constexpr unsigned CANCEL_LATER_WITHIN_S = 120;
constexpr int CONNECT_MS = 2000;
// The descriptor the process keeps of the program's: its end of the pair the job comes over.
constexpr int FROM_PROGRAM_FD = 3;

// Everything the program sends until it closes its end: "JOB QUEUE", or nothing.
std::string read_message(int fd) {
  std::string message;
  char buffer[512];
  while (message.size() < 4096) {
    const ssize_t n = ::read(fd, buffer, sizeof buffer);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) break;
    message.append(buffer, static_cast<std::size_t>(n));
  }
  return message;
}

[[noreturn]] void cancel_until_answered(const ServerChoice& server, int job_id,
                                        const std::string& queue) {
  ::alarm(CANCEL_LATER_WITHIN_S);
  std::atomic<bool> never{false};
  CallLimit limit{&never, 0};
  while (true) {
    if (http_t* http = connect_to_server(server, &limit, CONNECT_MS)) {
      const ipp_status_t status = cups()->cupsCancelJob2(http, queue.c_str(), job_id, 0);
      cups()->httpClose(http);
      if (status != IPP_STATUS_ERROR_SERVICE_UNAVAILABLE && status != IPP_STATUS_ERROR_INTERNAL) {
        ::_exit(0);
      }
    }
    ::sleep(1);
  }
}

// The process's life: a session of its own (the hang-up that follows the program's end reaches
// whatever is still in its session) with every ending signal ignored, the signals the program
// blocked across the fork unblocked only then, and nothing of the program's but its end of the
// pair.
[[noreturn]] void wait_for_job(const ServerChoice& server, int from_program) {
  ::setsid();
  for (const int sig : {SIGHUP, SIGINT, SIGTERM, SIGQUIT, SIGPIPE, SIGTSTP, SIGTTIN, SIGTTOU}) {
    ::signal(sig, SIG_IGN);
  }
  ::signal(SIGALRM, SIG_DFL);
  sigset_t none;
  ::sigemptyset(&none);
  ::sigprocmask(SIG_SETMASK, &none, nullptr);
  const int kept = ::fcntl(from_program, F_DUPFD, FROM_PROGRAM_FD + 1);
  const int null = ::open("/dev/null", O_RDWR);
  for (int fd = 0; fd <= 2; ++fd) ::dup2(null, fd);
  if (kept < 0 || ::dup2(kept, FROM_PROGRAM_FD) < 0) ::_exit(1);
  ::close_range(FROM_PROGRAM_FD + 1, ~0U, 0);
  const std::string message = read_message(FROM_PROGRAM_FD);
  ::close(FROM_PROGRAM_FD);
  const std::size_t space = message.find(' ');
  int job_id = 0;
  if (space == std::string::npos ||
      std::from_chars(message.data(), message.data() + space, job_id).ec != std::errc{} ||
      job_id <= 0 || space + 1 >= message.size()) {
    ::_exit(0);  // let go: nothing to cancel
  }
  cancel_until_answered(server, job_id, message.substr(space + 1));
}

}  // namespace

LateCancel::LateCancel(const ServerChoice& server) {
  if (cups() == nullptr) return;
  int pair[2];
  if (::socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, pair) != 0) return;
  // Every signal blocked across the forks, so that none reaches the process before it ignores
  // it. The process is a grandchild, so that no child is left for the program to reap.
  sigset_t all;
  sigset_t before;
  ::sigfillset(&all);
  ::pthread_sigmask(SIG_BLOCK, &all, &before);
  const pid_t between = ::fork();
  if (between == 0) {
    ::close(pair[0]);
    const pid_t helper = ::fork();
    if (helper == 0) wait_for_job(server, pair[1]);
    ::_exit(helper > 0 ? 0 : 1);
  }
  ::pthread_sigmask(SIG_SETMASK, &before, nullptr);
  ::close(pair[1]);
  int status = 0;
  pid_t waited = -1;
  if (between > 0) {
    do {
      waited = ::waitpid(between, &status, 0);
    } while (waited < 0 && errno == EINTR);
  }
  if (waited != between || !WIFEXITED(status) || WEXITSTATUS(status) != 0) {
    ::close(pair[0]);
    return;
  }
  to_helper_ = pair[0];
}

LateCancel::~LateCancel() {
  if (to_helper_ >= 0) ::close(to_helper_);
}

bool LateCancel::cancel(int job_id, const std::string& queue) {
  if (to_helper_ < 0) return false;
  const std::string message = std::to_string(job_id) + " " + queue;
  std::size_t done = 0;
  while (done < message.size()) {
    const ssize_t n =
        ::send(to_helper_, message.data() + done, message.size() - done, MSG_NOSIGNAL);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) break;
    done += static_cast<std::size_t>(n);
  }
  ::close(to_helper_);
  to_helper_ = -1;
  return done == message.size();
}

}  // namespace plat::cups_client
