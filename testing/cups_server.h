// A CUPS server of a test's own: cupsd started from a private configuration and spool folder
// (a temporary folder of its own, removed when it stops), listening on a local socket in that
// folder, with one raw queue whose device is a network printer the test listens on, and more
// queues with a driver where the test asks for them. This process's CUPS clients (the spooler
// printer port among them) are pointed at it; child programs get its address through
// CUPS_SERVER. The test can pause the server, kill it and start it again.
#pragma once

#include <sys/types.h>

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "testing/temp_folder.h"

namespace plat::testing {

class PrivateCupsServer {
 public:
  // Why no server can be started on this machine (cupsd or its socket backend missing), or
  // nullopt when one can.
  static std::optional<std::string> unavailable();
  // The same for a queue with the text-only printer driver of cups-filters.
  static std::optional<std::string> text_driver_unavailable();

  // A queue besides the default one: its device socket://127.0.0.1:device_port, and its
  // driver (empty: raw).
  struct Queue {
    std::string name;
    uint16_t device_port;
    std::filesystem::path ppd;
  };
  // The text-only printer of cups-filters (a filter chain that makes pages of plain text),
  // printing in `encoding` (its driver's name of a character set: "CP437", "ASCII"), made into
  // `folder`.
  static std::filesystem::path text_only_ppd(const std::filesystem::path& folder,
                                             const std::string& encoding = "CP437");

  // Starts cupsd with the queue `queue` (the default destination) printing to
  // socket://127.0.0.1:device_port and the `more` queues, and waits until it answers; throws
  // when it does not. Without job_history the server forgets a job as soon as it has ended, as
  // small print servers are set up.
  PrivateCupsServer(const std::string& queue, uint16_t device_port,
                    const std::vector<Queue>& more = {}, bool job_history = true);
  // Stops cupsd and every process it started.
  ~PrivateCupsServer();
  PrivateCupsServer(const PrivateCupsServer&) = delete;
  PrivateCupsServer& operator=(const PrivateCupsServer&) = delete;

  // The path of the server's socket, for CUPS_SERVER.
  const std::string& address() const { return address_; }
  // The end of the server's error log (at debug level: every request and job), for a test that
  // failed to show.
  std::string error_log() const;
  // The server process (for its processor time), -1 while it is not running.
  pid_t pid() const { return pid_; }

  // The server process stopped (SIGSTOP) and continued; killed (SIGKILL, its jobs' files left
  // as they are) and started again with its spool.
  void pause();
  void resume();
  void kill_server();
  // Waits up to `within` for the server to have written the control file of a job into its
  // spool (what it finds again when started after a kill); false when it has not.
  bool job_saved(std::chrono::milliseconds within = std::chrono::seconds(60));
  void start();

  // The queue as an administrator sets it: stopped or started, rejecting or accepting jobs.
  void stop_queue();
  void start_queue();
  void reject_jobs();
  void accept_jobs();

  struct Job {
    int id;
    int state;  // the IPP job-state: 3 pending ... 7 canceled, 8 aborted, 9 completed
  };
  // Every job of the queue (or of `queue`), finished ones included, oldest first.
  std::vector<Job> jobs(const std::string& queue = "");
  // The first IPP job-state of a job that has ended.
  static constexpr int JOB_CANCELED = 7;
  // The states of the queue's jobs, oldest first, once every one has ended or `within` has
  // passed.
  std::vector<int> settled_job_states(std::chrono::milliseconds within = std::chrono::seconds(60));

 private:
  void queue_request(int operation);
  void stop();

  std::string queue_;
  std::string address_;
  TempFolder root_{"qurel-cups"};
  pid_t pid_ = -1;
};

// Points this process's CUPS clients at a server (a socket's path, or "HOST:PORT").
void use_print_server(const std::string& address);

}  // namespace plat::testing
