#include "platform/terminal/signal_watch.h"

#include <fcntl.h>
#include <signal.h>
#include <unistd.h>

#include <array>
#include <atomic>
#include <cerrno>

#include "platform/settings/setup_error.h"

namespace plat::term {
namespace {

constexpr std::array<int, 7> WATCHED = {SIGWINCH, SIGCONT, SIGTSTP, SIGQUIT,
                                        SIGINT,   SIGTERM, SIGHUP};

// The one place a signal handler can reach: the pipe it writes to and the handlers it replaced.
// Only one SignalWatch lives at a time (one terminal face).
int g_pipe[2] = {-1, -1};
struct sigaction g_previous[WATCHED.size()];
// Set after each byte the handler writes, cleared before the pipe is read: a check between two
// steps of work (twice an archive member) costs no read call while no signal came. A byte is
// always written before its flag is set and the flag cleared before the read, so none is missed.
std::atomic<bool> g_noted{false};
static_assert(std::atomic<bool>::is_always_lock_free);

extern "C" void note_signal(int sig) {
  int saved = errno;
  unsigned char byte = static_cast<unsigned char>(sig);
  [[maybe_unused]] ssize_t n = write(g_pipe[1], &byte, 1);
  g_noted.store(true);
  errno = saved;
}

}  // namespace

SignalWatch::SignalWatch() {
  if (pipe(g_pipe) != 0) throw SetupError("cannot watch for signals: no pipe");
  for (int fd : g_pipe) {
    fcntl(fd, F_SETFL, fcntl(fd, F_GETFL) | O_NONBLOCK);
    fcntl(fd, F_SETFD, FD_CLOEXEC);
  }
  struct sigaction sa {};
  sa.sa_handler = note_signal;
  sigemptyset(&sa.sa_mask);
  sa.sa_flags = SA_RESTART;
  for (std::size_t i = 0; i < WATCHED.size(); ++i) sigaction(WATCHED[i], &sa, &g_previous[i]);
  installed_ = true;
}

SignalWatch::~SignalWatch() {
  release();
  for (int& fd : g_pipe) {
    if (fd >= 0) close(fd);
    fd = -1;
  }
}

int SignalWatch::wake_fd() const {
  return g_pipe[0];
}

SignalWatch::Pending SignalWatch::take() {
  Pending p;
  if (!g_noted.exchange(false)) return p;
  unsigned char buf[64];
  ssize_t n;
  auto rank = [](int sig) {
    return sig == SIGHUP ? 3 : sig == SIGTERM ? 2 : sig == SIGINT ? 1 : 0;
  };
  while ((n = read(g_pipe[0], buf, sizeof buf)) > 0) {
    for (ssize_t i = 0; i < n; ++i) {
      int sig = buf[i];
      if (sig == SIGWINCH) {
        p.resized = true;
      } else if (sig == SIGCONT) {
        p.continued = true;
      } else if (sig == SIGTSTP) {
        p.stop = true;
      } else if (int ending = sig == SIGQUIT ? SIGINT : sig; rank(ending) > rank(p.ending)) {
        // The quit key is the PC's Ctrl-Break: it interrupts.
        p.ending = ending;
      }
    }
  }
  return p;
}

void SignalWatch::catch_stops(bool catching) {
  if (!installed_) return;
  struct sigaction sa {};
  sa.sa_handler = catching ? note_signal : SIG_DFL;
  sigemptyset(&sa.sa_mask);
  sa.sa_flags = SA_RESTART;
  sigaction(SIGTSTP, &sa, nullptr);
}

void SignalWatch::stop_process() {
  struct sigaction ours {};
  struct sigaction plain {};
  plain.sa_handler = SIG_DFL;
  sigemptyset(&plain.sa_mask);
  sigaction(SIGTSTP, &plain, &ours);
  sigset_t only;
  sigemptyset(&only);
  sigaddset(&only, SIGTSTP);
  sigprocmask(SIG_UNBLOCK, &only, nullptr);
  // Stops here until continued (a process group without a shell to continue it is not
  // stopped: the kernel drops the signal).
  raise(SIGTSTP);
  sigaction(SIGTSTP, &ours, nullptr);
}

void SignalWatch::release() {
  if (!installed_) return;
  for (std::size_t i = 0; i < WATCHED.size(); ++i) sigaction(WATCHED[i], &g_previous[i], nullptr);
  installed_ = false;
}

}  // namespace plat::term
