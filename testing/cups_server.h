// A CUPS server of a test's own: cupsd started from a private configuration and spool folder
// (a temporary folder of its own, removed when it stops),
// listening on a local socket in that folder, with one raw queue whose device is a network printer
// the test listens on. This process's CUPS clients (the spooler printer port among them) are
// pointed at it; child programs get its address through CUPS_SERVER.
#pragma once

#include <sys/types.h>

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

namespace plat::testing {

class PrivateCupsServer {
 public:
  // Why no server can be started on this machine (cupsd or its socket backend missing), or
  // nullopt when one can.
  static std::optional<std::string> unavailable();

  // Starts cupsd with the queue `queue` (the default destination) printing to
  // socket://127.0.0.1:device_port, and waits until it answers; throws when it does not.
  PrivateCupsServer(const std::string& queue, uint16_t device_port);
  // Stops cupsd and every process it started.
  ~PrivateCupsServer();
  PrivateCupsServer(const PrivateCupsServer&) = delete;
  PrivateCupsServer& operator=(const PrivateCupsServer&) = delete;

  // The path of the server's socket, for CUPS_SERVER.
  const std::string& address() const { return address_; }

  // The queue as an administrator sets it: stopped or started, rejecting or accepting jobs.
  void stop_queue();
  void start_queue();
  void reject_jobs();
  void accept_jobs();

  struct Job {
    int id;
    int state;  // the IPP job-state: 3 pending ... 7 canceled, 8 aborted, 9 completed
  };
  // Every job of the queue, finished ones included, oldest first.
  std::vector<Job> jobs();

 private:
  void queue_request(int operation);
  void stop();

  std::string queue_;
  std::string address_;
  std::filesystem::path root_;
  pid_t pid_ = -1;
};

// Points this process's CUPS clients at a server (a socket's path, or "HOST:PORT").
void use_print_server(const std::string& address);

}  // namespace plat::testing
