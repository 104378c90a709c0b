/*
 * Turns termination signals into a stored number that ordinary code polls. The handler only
 * records, check_ending_requested throws at a point where unwinding is possible, and
 * end_if_requested finally raises the signal with its default action. The state is shared by the
 * whole process, so one watch at a time is the rule: a nested one would save note_request over the
 * original handlers.
 */
#include "platform/ending_watch.h"

#include <signal.h>

#include <cstdlib>
#include <string>

namespace plat {

namespace {

constexpr int WATCHED[] = {SIGTERM, SIGINT, SIGHUP};

// What a handler can reach: the first request, and the handlers the watch replaced.
volatile sig_atomic_t requested_signal = 0;
volatile sig_atomic_t watching = 0;
struct sigaction previous[std::size(WATCHED)];

extern "C" void note_request(int sig) {
  // The first request stays: SIGINT followed by SIGTERM still ends as SIGINT.
  if (requested_signal == 0) requested_signal = sig;
}

}  // namespace

EndingWatch::EndingWatch() {
  struct sigaction note {};
  note.sa_handler = note_request;
  sigemptyset(&note.sa_mask);
  // Lets restartable system calls resume after the handler.
  note.sa_flags = SA_RESTART;
  std::size_t i = 0;
  for (int sig : WATCHED) ::sigaction(sig, &note, &previous[i++]);
  watching = 1;
}

EndingWatch::~EndingWatch() {
  watching = 0;
  std::size_t i = 0;
  for (int sig : WATCHED) ::sigaction(sig, &previous[i++], nullptr);
}

int EndingWatch::requested() const {
  return requested_signal;
}

void EndingWatch::end_if_requested() const {
  const int sig = requested_signal;
  if (sig == 0) return;
  struct sigaction plain {};
  plain.sa_handler = SIG_DFL;
  sigemptyset(&plain.sa_mask);
  ::sigaction(sig, &plain, nullptr);
  sigset_t only;
  sigemptyset(&only);
  // A blocked signal would stay pending after raise, so it is unblocked first.
  sigaddset(&only, sig);
  ::sigprocmask(SIG_UNBLOCK, &only, nullptr);
  ::raise(sig);
}

void check_ending_requested() {
  if (watching != 0 && requested_signal != 0) throw EndingRequested{requested_signal};
}

void test_signal_point(std::string_view point) {
  const char* setting = std::getenv("QUREL_TEST_SIGNAL_AT");
  if (setting == nullptr) return;
  const std::string_view text = setting;
  // Splits at the last colon: "copy:2:15" means point "copy:2" and signal 15.
  const std::size_t colon = text.rfind(':');
  if (colon == std::string_view::npos || text.substr(0, colon) != point) return;
  const int sig = std::atoi(std::string(text.substr(colon + 1)).c_str());
  if (sig > 0) ::raise(sig);
}

}  // namespace plat
