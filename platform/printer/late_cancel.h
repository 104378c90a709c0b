// The process that goes on asking a CUPS server to cancel a job after the program has ended,
// when the server did not take the cancel at once. It is made when the port first speaks to
// the server, before any thread of the port's own exists: a process forked while another
// thread is inside the CUPS library (which holds locks of its own while it builds and frees
// requests) would wait for ever on a lock that nothing in it can release, and the job would
// print unasked. Until it is handed a job it only waits; it ends when the port lets it go.
#pragma once

#include <string>

#include "platform/printer/cups_library.h"

namespace plat::cups_client {

class LateCancel {
 public:
  // Makes the waiting process; it holds nothing of the program's (no terminal, no files) and
  // is immune to the terminal's hang-up. None is made when the system gives no process.
  explicit LateCancel(const ServerChoice& server);
  // Lets the process go: it ends without cancelling anything, unless it was handed a job.
  ~LateCancel();
  LateCancel(const LateCancel&) = delete;
  LateCancel& operator=(const LateCancel&) = delete;

  // Hands the process the job to cancel, which it goes on asking the server to do for a while;
  // false when there is no process to take it.
  bool cancel(int job_id, const std::string& queue);

 private:
  int to_helper_ = -1;  // the pipe the job goes through; its end tells the process to end
};

}  // namespace plat::cups_client
