/*
 * Runs each command in a forked child, one at a time, and takes its cost from the usage record the
 * kernel hands over when the child is reaped. The CPU times are summed, the peaks are not: the
 * largest one stands. A command that fails ends the run with an exception, so partial totals never
 * reach the caller.
 */
#include "commands.h"

#include <fcntl.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <stdexcept>

namespace bench {

double now_ms() {
  using namespace std::chrono;
  return duration<double, std::milli>(steady_clock::now().time_since_epoch()).count();
}

double cpu_ms_of(const rusage& usage) {
  auto ms = [](const timeval& t) {
    return static_cast<double>(t.tv_sec) * 1000.0 + static_cast<double>(t.tv_usec) / 1000.0;
  };
  return ms(usage.ru_utime) + ms(usage.ru_stime);
}

double peak_mib_of(const rusage& usage) {
  return static_cast<double>(usage.ru_maxrss) / 1024.0;  // kibibytes on Linux
}

namespace {

std::string joined(const std::vector<std::string>& argv) {
  std::string text;
  for (const std::string& a : argv) text += (text.empty() ? "" : " ") + a;
  return text;
}

// Starts one command with standard input from /dev/null and waits for it.
rusage run_one(const Command& c) {
  // These pointers refer to the strings in c.argv and end with the null that execvp requires.
  std::vector<char*> argv;
  for (const std::string& a : c.argv) argv.push_back(const_cast<char*>(a.c_str()));
  argv.push_back(nullptr);
  const std::string out = c.out.empty() ? "/dev/null" : c.out.string();
  const pid_t pid = fork();
  if (pid < 0) throw std::runtime_error("cannot start " + joined(c.argv));
  if (pid == 0) {
    const int in = open("/dev/null", O_RDONLY);
    const int to = open(out.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    // _exit skips the exit handlers and stdio buffers copied from the parent; 126 reaches the
    // parent as a failure.
    if (in < 0 || to < 0) _exit(126);
    dup2(in, STDIN_FILENO);
    dup2(to, STDOUT_FILENO);
    execvp(argv[0], argv.data());
    _exit(127);
  }
  int status = 0;
  rusage usage{};
  // The record covers this child alone, with the descendants it waited for; an interrupted wait is
  // repeated.
  while (wait4(pid, &status, 0, &usage) < 0) {
    if (errno != EINTR) throw std::runtime_error("lost " + joined(c.argv));
  }
  if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) {
    // This is the raw wait status: exit code 1 shows as 256.
    throw std::runtime_error(joined(c.argv) + " failed (status " + std::to_string(status) + ")");
  }
  return usage;
}

}  // namespace

Usage run_commands(const std::vector<Command>& commands) {
  Usage total;
  const double start = now_ms();
  for (const Command& c : commands) {
    const rusage usage = run_one(c);
    total.cpu_ms += cpu_ms_of(usage);
    total.peak_mib = std::max(total.peak_mib, peak_mib_of(usage));
  }
  total.wall_ms = now_ms() - start;
  return total;
}

}  // namespace bench
