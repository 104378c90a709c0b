// Shell commands for the tests: a text quoted for the shell, and a command run with its
// standard output taken.
#pragma once

#include <sys/wait.h>

#include <cstdio>
#include <string>

namespace plat::testing {

// text as one word of a shell command, whatever it holds.
inline std::string shell_quoted(const std::string& text) {
  std::string out = "'";
  for (char c : text) out += c == '\'' ? std::string("'\\''") : std::string(1, c);
  return out + "'";
}

struct ShellRun {
  int status = -1;     // the exit status; -1 when the command did not end normally
  std::string output;  // standard output
};

// Runs command with /bin/sh and waits for it.
inline ShellRun run_shell(const std::string& command) {
  ShellRun run;
  FILE* pipe = ::popen(command.c_str(), "r");
  if (pipe == nullptr) return run;
  char buffer[4096];
  std::size_t n = 0;
  while ((n = std::fread(buffer, 1, sizeof buffer, pipe)) > 0) run.output.append(buffer, n);
  const int status = ::pclose(pipe);
  run.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  return run;
}

}  // namespace plat::testing
