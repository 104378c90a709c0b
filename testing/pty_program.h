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
  // With job_control the program runs as a shell runs a job: in a process group of its own in
  // the terminal's foreground, under a session leader that waits for it and ends as it ended,
  // so that a stop signal stops it (the kernel does not stop a session leader's own group,
  // which no shell could continue).
  PtyProgram(const std::filesystem::path& program, const std::vector<std::string>& args,
             const std::filesystem::path& dir, const std::vector<std::string>& env, int rows,
             int cols, bool job_control = false);
  PtyProgram(const std::filesystem::path& program, const std::filesystem::path& dir,
             const std::vector<std::string>& env, int rows, int cols, bool job_control = false)
      : PtyProgram(program, {}, dir, env, rows, cols, job_control) {}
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
  // To the program's whole process group, as the terminal's stop key sends it.
  void signal_group(int sig);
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
  // The terminal's line mode has neither line editing nor echo.
  bool raw_mode() const;
  // The program itself (under job control, not its session leader) is stopped.
  bool stopped() const;
  // Waits up to ms for the program to be stopped (with want false: to run again).
  bool wait_stopped(int ms, bool want = true) const;

 private:
  void note_end(int status);

  int master_ = -1;
  pid_t pid_ = -1;      // what the test waits for: the program, or its session leader
  pid_t program_ = -1;  // the program itself, which signals go to
  bool exited_ = false;
  bool output_ended_ = false;
  int exit_code_ = -1;
  int exit_signal_ = 0;
  rusage usage_{};
};

}  // namespace plat::testing
