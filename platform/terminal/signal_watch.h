// The signals the terminal face answers: a resize (SIGWINCH), a request to stop (SIGTSTP, from
// the shell's job control: the program stops once it has handed the terminal back), a continue
// after the program was stopped (SIGCONT: the shell has had the terminal meanwhile) and the ends
// of the program (SIGINT, SIGTERM, SIGHUP, and SIGQUIT, the quit key, which ends it as SIGINT). The
// handlers only note the signal and wake the face through a pipe; the face ends the program in its
// own time, with the terminal restored.
#pragma once

namespace plat::term {

class SignalWatch {
 public:
  SignalWatch();  // installs the handlers
  ~SignalWatch();
  SignalWatch(const SignalWatch&) = delete;
  SignalWatch& operator=(const SignalWatch&) = delete;

  // Readable when a signal came; poll it beside the terminal.
  int wake_fd() const;

  struct Pending {
    bool resized = false;
    bool continued = false;
    bool stop = false;
    int ending = 0;  // the signal that asks the program to end (SIGHUP before SIGTERM before
                     // SIGINT when several came), 0 for none
  };
  // What came since the last call.
  Pending take();

  // Stops the process as SIGTSTP does by default and returns once it is continued.
  void stop_process();
  // With false, SIGTSTP stops the process at once, as it would without us (while a child
  // program has the terminal); with true it is noted again.
  void catch_stops(bool catching);

  // Puts the previous handlers back (once the program ends, a signal raised again must do
  // what it would have done without us).
  void release();

 private:
  bool installed_ = false;
};

}  // namespace plat::term
