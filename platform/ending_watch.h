// The front commands' termination requests (SIGTERM, SIGINT, SIGHUP): noted while the command
// works rather than obeyed on the spot, so that it ends in order, its private folder removed,
// and then ends by that signal, as the parent would have seen without the watch. While a kit
// program runs, run_host_command passes the requests on to it instead (host_command.h).
#pragma once

#include <string_view>

namespace plat {

// Thrown by check_ending_requested: the command's work stops there and unwinds.
struct EndingRequested {
  int signal;
};

class EndingWatch {
 public:
  EndingWatch();   // installs the handlers
  ~EndingWatch();  // puts the previous ones back
  EndingWatch(const EndingWatch&) = delete;
  EndingWatch& operator=(const EndingWatch&) = delete;

  // The request that came, 0 for none.
  int requested() const;
  // Ends the process by the request that came, as that signal does by default, once the
  // command has tidied up; returns at once when none came.
  void end_if_requested() const;
};

// Between two steps of a front command's work: throws EndingRequested when a request came
// while a watch was set.
void check_ending_requested();

// A point of a front command's work that a test may name in QUREL_TEST_SIGNAL_AT as
// "<point>:<signal number>": the process sends itself that signal there, as if it had come
// from outside at that moment, so that each stretch of work can be interrupted at will. Unset,
// as users have it, nothing happens.
void test_signal_point(std::string_view point);

}  // namespace plat
