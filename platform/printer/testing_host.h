// Host helpers for tests: a network printer on 127.0.0.1 that takes a connection but does not
// read until the test asks it to, and a program run with scripted standard input.
#pragma once

#include <cstdint>
#include <filesystem>
#include <map>
#include <string>
#include <thread>
#include <vector>

namespace plat::testing {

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
  std::string output;  // standard output
  std::string errors;  // standard error
};

// Runs program in folder cwd with the environment plus the given settings, standard input
// the bytes of input (then closed), and waits for it.
ProgramRun run_with_input(const std::filesystem::path& program,
                          const std::vector<std::string>& args,
                          const std::map<std::string, std::string>& settings,
                          const std::filesystem::path& cwd, const std::string& input);

}  // namespace plat::testing
