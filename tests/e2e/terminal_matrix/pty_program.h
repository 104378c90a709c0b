// A program run on a pseudo-terminal of its own, as a terminal emulator runs one: the test
// types bytes at it, reads everything it writes, signals it and learns how it ended.
#pragma once

#include <sys/types.h>

#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

namespace qurel_test {

class PtyProgram {
 public:
  // Starts program in dir with exactly env (NAME=value) on a terminal of rows x cols in its
  // normal line mode.
  PtyProgram(const std::filesystem::path& program, const std::filesystem::path& dir,
             const std::vector<std::string>& env, int rows, int cols);
  ~PtyProgram();
  PtyProgram(const PtyProgram&) = delete;
  PtyProgram& operator=(const PtyProgram&) = delete;

  void type(std::string_view bytes);
  // What the program wrote within ms (0: only what is there now).
  std::string read(int ms);
  void signal(int sig);
  // Waits up to ms for the program to end; false when it has not. Reads its last output.
  bool wait_exit(int ms, std::string& rest);
  int exit_code() const { return exit_code_; }      // -1 when a signal ended it
  int exit_signal() const { return exit_signal_; }  // 0 when it exited
  // The terminal's line mode is the normal one (line editing and echo) again.
  bool line_mode_restored() const;

 private:
  int master_ = -1;
  pid_t pid_ = -1;
  int exit_code_ = -1;
  int exit_signal_ = 0;
};

}  // namespace qurel_test
