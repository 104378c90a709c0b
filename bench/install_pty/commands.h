// Host commands run one after another, as a user would type them, timed as a whole: elapsed
// time from the first start to the last end, the user + system time of all of them and the
// largest peak resident set among them.
#pragma once

#include <sys/resource.h>

#include <filesystem>
#include <string>
#include <vector>

#include "figures.h"

namespace bench {

struct Command {
  std::vector<std::string> argv;  // argv[0] is looked up along PATH
  std::filesystem::path out;      // standard output goes here (empty: /dev/null)
};

// Throws std::runtime_error when a command cannot be started or does not end with status 0.
Usage run_commands(const std::vector<Command>& commands);

// Elapsed milliseconds of the monotonic clock since an arbitrary start.
double now_ms();
// User + system milliseconds and peak MiB of a process's resource usage record.
double cpu_ms_of(const rusage& usage);
double peak_mib_of(const rusage& usage);

}  // namespace bench
