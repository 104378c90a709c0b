// A program run on a pseudo-terminal of its own, as a terminal emulator runs one: the test
// types bytes at it, reads everything it writes, signals it, changes the window's size and
// learns how it ended and what it cost.
#pragma once

#include <sys/resource.h>
#include <sys/types.h>

#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

namespace plat::testing {

class PtyProgram {
 public:
  // Starts program with args in dir with exactly env (NAME=value) on a terminal of
  // rows x cols in its normal line mode; the terminal is its controlling terminal and its
  // standard input, output and error. Throws std::runtime_error when there is no terminal.
  PtyProgram(const std::filesystem::path& program, const std::vector<std::string>& args,
             const std::filesystem::path& dir, const std::vector<std::string>& env, int rows,
             int cols);
  PtyProgram(const std::filesystem::path& program, const std::filesystem::path& dir,
             const std::vector<std::string>& env, int rows, int cols)
      : PtyProgram(program, {}, dir, env, rows, cols) {}
  ~PtyProgram();
  PtyProgram(const PtyProgram&) = delete;
  PtyProgram& operator=(const PtyProgram&) = delete;

  pid_t pid() const { return pid_; }

  // False when the bytes could not all be written.
  bool type(std::string_view bytes);
  // What the program wrote within ms (0: only what is there now).
  std::string read(int ms);
  // Adds to out the next bytes the program writes within ms; false when none came, and then
  // output_ended() says whether every holder of the terminal has closed it.
  bool read_some(std::string& out, int ms);
  bool output_ended() const { return output_ended_; }

  void signal(int sig);
  // A new window size: the program learns it as from a terminal emulator (SIGWINCH).
  void resize(int rows, int cols);

  // Waits up to ms for the program to end; false when it has not. Reads its last output.
  bool wait_exit(int ms, std::string& rest);
  // Waits as long as it takes for the program to end, without reading its output (for a
  // program whose output has ended).
  void wait_until_exit();
  bool exited() const { return exited_; }
  int exit_code() const { return exit_code_; }      // -1 when a signal ended it
  int exit_signal() const { return exit_signal_; }  // 0 when it exited
  // What the program and the children it waited for used, once it has ended.
  const rusage& usage() const { return usage_; }

  // The terminal's line mode is the normal one (line editing and echo) again.
  bool line_mode_restored() const;

 private:
  void note_end(int status);

  int master_ = -1;
  pid_t pid_ = -1;
  bool exited_ = false;
  bool output_ended_ = false;
  int exit_code_ = -1;
  int exit_signal_ = 0;
  rusage usage_{};
};

}  // namespace plat::testing
