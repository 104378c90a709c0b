// A program run on a pseudo-terminal of its own, with keys typed when the output shows a text.
#include <signal.h>

#include <chrono>

#include "testing/program_host.h"
#include "testing/pty_program.h"

namespace plat::testing {
namespace {

// For something that must happen at all, however busy the machine.
constexpr int STEP_TIMEOUT_MS = 120000;
constexpr int ROWS = 25;
constexpr int COLS = 80;
// How long one read waits before the deadline is looked at again.
constexpr int READ_SLICE_MS = 50;

}  // namespace

ProgramRun run_on_terminal(const std::filesystem::path& program,
                           const std::vector<std::string>& args,
                           const std::map<std::string, std::string>& settings,
                           const std::filesystem::path& cwd, const std::vector<TypedKeys>& steps) {
  PtyProgram terminal(program, args, cwd, environment_with(settings), ROWS, COLS);

  ProgramRun run;
  bool timed_out = false;
  std::size_t searched_from = 0;  // each step waits for text shown after the step before
  auto last_step = std::chrono::steady_clock::now();
  for (const TypedKeys& step : steps) {
    const auto until =
        std::chrono::steady_clock::now() + std::chrono::milliseconds(STEP_TIMEOUT_MS);
    std::size_t at = std::string::npos;
    while ((at = run.output.find(step.after, searched_from)) == std::string::npos &&
           !terminal.output_ended() && std::chrono::steady_clock::now() < until) {
      terminal.read_some(run.output, READ_SLICE_MS);
    }
    if (at == std::string::npos) {
      timed_out = true;
      break;
    }
    searched_from = at + step.after.size();
    last_step = std::chrono::steady_clock::now();
    if (step.signal != 0) {
      terminal.signal(step.signal);
    } else if (!terminal.type(step.keys)) {
      break;
    }
  }
  if (timed_out) terminal.signal(SIGKILL);
  const auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(STEP_TIMEOUT_MS);
  while (!terminal.output_ended() && std::chrono::steady_clock::now() < until) {
    terminal.read_some(run.output, READ_SLICE_MS);
  }
  if (!terminal.output_ended()) terminal.signal(SIGKILL);
  terminal.wait_until_exit();
  run.ms_after_last_step =
      std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - last_step)
          .count();
  run.exit_code = terminal.exit_code();
  run.signal = terminal.exit_signal();
  return run;
}

}  // namespace plat::testing
