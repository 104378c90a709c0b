// Host helpers for tests: network printers on 127.0.0.1 (one that takes a connection but does
// not read until the test asks it to, one that keeps each connection's bytes as a job), and a
// program run with scripted standard input.
#pragma once

#include <atomic>
#include <chrono>
#include <cstdint>
#include <filesystem>
#include <map>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

namespace plat::testing {

// A socket listening on 127.0.0.1 at a port the system picks (its number in port), with
// receive_buffer bytes of receive buffer where that is not 0; throws when it cannot.
int listen_on_loopback(int backlog, int receive_buffer, uint16_t& port);

class StallingNetworkPrinter {
 public:
  // Listens on 127.0.0.1 on a free port with a small receive buffer, so that a sender fills
  // it quickly while nothing is read.
  StallingNetworkPrinter();
  ~StallingNetworkPrinter();
  StallingNetworkPrinter(const StallingNetworkPrinter&) = delete;
  StallingNetworkPrinter& operator=(const StallingNetworkPrinter&) = delete;

  uint16_t port() const { return port_; }
  // In the background: takes the connection, reads `count` bytes and then stops reading.
  void read_then_stop(std::size_t count);
  // In the background: takes the connection, reads `count` bytes and then closes it while the
  // sender still has bytes on their way (the printer drops the connection).
  void read_then_close(std::size_t count);
  // Connections that came after the first one (taken without waiting).
  int later_connections();
  // Takes the connection (unless taken already) and reads everything until the sender closes
  // it; all that was received, the background reading's bytes first.
  std::string read_all();

 private:
  int listener_ = -1;
  int connection_ = -1;
  uint16_t port_ = 0;
  std::thread reader_;
  std::string received_;
};

// A network printer that prints every connection as a job: each is read until the sender
// closes it. A slow one (per_kib not 0) takes a KiB at a time, that long after the one before,
// through a small receive buffer: a printer that prints steadily but takes its time.
class RecordingNetworkPrinter {
 public:
  explicit RecordingNetworkPrinter(std::chrono::milliseconds per_kib = {});
  ~RecordingNetworkPrinter();
  RecordingNetworkPrinter(const RecordingNetworkPrinter&) = delete;
  RecordingNetworkPrinter& operator=(const RecordingNetworkPrinter&) = delete;

  uint16_t port() const { return port_; }
  // The jobs so far, once there are at least `count` of them or the time is up.
  std::vector<std::string> jobs(std::size_t count,
                                std::chrono::milliseconds within = std::chrono::seconds(60));

 private:
  int listener_ = -1;
  uint16_t port_ = 0;
  std::atomic<bool> stop_{false};
  std::mutex mutex_;
  std::vector<std::string> jobs_;
  std::thread thread_;
};

// A network printer for benchmarks: each connection is a job, of which only the size and the
// moment it ended (the sender closed it) are kept.
class CountingNetworkPrinter {
 public:
  CountingNetworkPrinter();
  ~CountingNetworkPrinter();
  CountingNetworkPrinter(const CountingNetworkPrinter&) = delete;
  CountingNetworkPrinter& operator=(const CountingNetworkPrinter&) = delete;

  struct Job {
    std::size_t bytes;
    std::chrono::steady_clock::time_point ended;
  };
  uint16_t port() const { return port_; }
  // Job n (counted from 0), once it has ended or the time is up (then nullopt).
  std::optional<Job> job(std::size_t n, std::chrono::milliseconds within);

 private:
  int listener_ = -1;
  uint16_t port_ = 0;
  std::atomic<bool> stop_{false};
  std::mutex mutex_;
  std::vector<Job> jobs_;
  std::thread thread_;
};

// A port on 127.0.0.1 that refuses every connection (bound, not listening, so that nothing else
// takes it while it lives): a network printer that is switched off.
class RefusingPort {
 public:
  RefusingPort();
  ~RefusingPort();
  RefusingPort(const RefusingPort&) = delete;
  RefusingPort& operator=(const RefusingPort&) = delete;
  uint16_t port() const { return port_; }

 private:
  int fd_ = -1;
  uint16_t port_ = 0;
};

// A port on 127.0.0.1 whose connection attempts go unanswered (its queue of connections is
// full and nothing takes them): a printer behind a firewall that drops them.
class UnansweringPort {
 public:
  UnansweringPort();
  ~UnansweringPort();
  UnansweringPort(const UnansweringPort&) = delete;
  UnansweringPort& operator=(const UnansweringPort&) = delete;
  uint16_t port() const { return port_; }

 private:
  int listener_ = -1;
  std::vector<int> waiting_;  // the connections that fill its queue
  uint16_t port_ = 0;
};

// The reading end of a FIFO, opened without waiting for a writer.
class FifoReader {
 public:
  explicit FifoReader(const std::filesystem::path& fifo);
  ~FifoReader();
  FifoReader(const FifoReader&) = delete;
  FifoReader& operator=(const FifoReader&) = delete;
  std::string read_available();

 private:
  int fd_ = -1;
};
bool make_fifo(const std::filesystem::path& path);

struct ProgramRun {
  int exit_code = -1;  // -1 when it did not end normally
  int signal = 0;      // the signal that ended it, if one did
  std::string output;  // standard output
  std::string errors;  // standard error
  // On a terminal: the time from the last step's keys (or signal) to the program's end.
  double ms_after_last_step = 0;
};

// The environment of this process with the settings put in.
std::vector<std::string> environment_with(const std::map<std::string, std::string>& settings);

// The argument and environment vectors of a program to start: program and args, and this
// process's environment with the settings put in (or exactly env), kept alive with their texts.
class ProgramVectors {
 public:
  ProgramVectors(const std::filesystem::path& program, const std::vector<std::string>& args,
                 const std::map<std::string, std::string>& settings);
  ProgramVectors(const std::filesystem::path& program, const std::vector<std::string>& args,
                 std::vector<std::string> env);
  ProgramVectors(const ProgramVectors&) = delete;
  ProgramVectors& operator=(const ProgramVectors&) = delete;

  char* const* argv() { return argv_.data(); }
  char* const* envp() { return envp_.data(); }

 private:
  std::vector<std::string> argv_text_;
  std::vector<std::string> env_text_;
  std::vector<char*> argv_;
  std::vector<char*> envp_;
};

// Runs program in folder cwd with the environment plus the given settings, standard input
// the bytes of input (then closed), and waits for it.
ProgramRun run_with_input(const std::filesystem::path& program,
                          const std::vector<std::string>& args,
                          const std::map<std::string, std::string>& settings,
                          const std::filesystem::path& cwd, const std::string& input);

// A program run as run_with_input would with input, up to the moment its output first shows
// `shown` (its standard input stays open until then): its peak resident memory (KiB) at that
// moment; then `then` is typed, its input is closed, and the time from that moment until it
// has ended is taken. peak_kib is -1 when the text did not come.
struct RunFromShown {
  long peak_kib = -1;
  double ms_to_end = 0;
  int exit_code = -1;  // -1 when it did not end normally
};
RunFromShown run_from_shown(const std::filesystem::path& program,
                            const std::vector<std::string>& args,
                            const std::map<std::string, std::string>& settings,
                            const std::filesystem::path& cwd, const std::string& input,
                            const std::string& shown, const std::string& then);

// One step of a user at a terminal: once the output shows `after`, the keys' bytes are typed
// at once (a cursor key's sequence arrives together, as from a terminal), or the signal is sent
// to the program instead.
struct TypedKeys {
  std::string after;
  std::string keys;
  int signal = 0;
};

// As run_with_input, on a terminal of its own (a pseudo-terminal that is the program's
// controlling terminal and its standard input, output and error). The output is all the
// terminal showed. A step whose text does not come at all (within two minutes) ends the program
// (exit code -1).
ProgramRun run_on_terminal(const std::filesystem::path& program,
                           const std::vector<std::string>& args,
                           const std::map<std::string, std::string>& settings,
                           const std::filesystem::path& cwd, const std::vector<TypedKeys>& steps);

}  // namespace plat::testing
