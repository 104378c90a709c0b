// A running process's largest resident set so far, as the kernel keeps it: what the tests and
// benchmarks take for a program's peak memory at a moment of its run.
#pragma once

#include <sys/types.h>

#include <fstream>
#include <string>

namespace plat::testing {

// VmHWM in KiB from a process's status file; -1 when it is not known (the process has gone).
inline long peak_resident_kib_in(const std::string& status_file) {
  std::ifstream in(status_file);
  for (std::string line; std::getline(in, line);) {
    if (line.rfind("VmHWM:", 0) == 0) return std::stol(line.substr(6));  // "VmHWM:  1234 kB"
  }
  return -1;
}

inline long peak_resident_kib(pid_t pid) {
  return peak_resident_kib_in("/proc/" + std::to_string(pid) + "/status");
}

// This process's own.
inline long own_peak_resident_kib() {
  return peak_resident_kib_in("/proc/self/status");
}

}  // namespace plat::testing
