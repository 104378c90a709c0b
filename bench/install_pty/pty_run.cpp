#include "pty_run.h"

#include <fstream>
#include <stdexcept>

#include "commands.h"
#include "platform/terminal/terminal_replies.h"
#include "testing/peak_memory.h"
#include "testing/pty_program.h"
#include "testing/terminal_model.h"

namespace bench {

namespace {

using plat::term::testing::TerminalModel;

constexpr int COLS = 80;
constexpr int ROWS = 25;
// A screen that has sent nothing more for this long has answered the key in full.
constexpr int ANSWER_SILENCE_MS = 30;
// xterm's answers to the cursor style and device attribute questions: a blinking block, a
// VT420 with xterm's features.
constexpr const char* XTERM_CURSOR_STYLE_ANSWER =
    "\x1bP1$r1 q\x1b\\\x1b[?64;1;2;6;9;15;16;17;18;21;22;28c";

std::string screen_text(const TerminalModel& model) {
  std::string text;
  text.reserve((COLS + 1) * ROWS);
  for (int r = 0; r < ROWS; ++r) {
    for (int c = 0; c < COLS; ++c) {
      const char32_t ch = model.ch(r, c);
      text += ch >= 0x20 && ch < 0x7F ? static_cast<char>(ch) : ' ';
    }
    text += '\n';
  }
  return text;
}

class PtySession {
 public:
  PtySession(const PtyProgram& program, double timeout_ms)
      : timeout_ms_(timeout_ms),
        start_ms_(now_ms()),
        terminal_(program.exe, program.args, program.cwd, program.env, ROWS, COLS) {}

  double start_ms() const { return start_ms_; }

  // Time the program has run on a processor (the first field of schedstat, in ns).
  double cpu_ms() const {
    std::ifstream in("/proc/" + std::to_string(terminal_.pid()) + "/schedstat");
    double ns = 0;
    in >> ns;
    return ns / 1e6;
  }

  // Leaves the screen alone for ms, reading what the program sends meanwhile.
  void idle(double ms) {
    const double until = now_ms() + ms;
    for (double left = ms; left > 0; left = until - now_ms()) read_some(static_cast<int>(left) + 1);
  }

  double own_peak_mib() const {
    const long kib = plat::testing::peak_resident_kib(terminal_.pid());
    return kib < 0 ? 0 : static_cast<double>(kib) / 1024.0;
  }
  std::string screen() const { return screen_text(model_); }

  // Reads the screen until text is on it; returns when it came.
  double wait_for(const std::string& text) {
    const double deadline = now_ms() + timeout_ms_;
    if (screen().find(text) != std::string::npos) return now_ms();
    for (;;) {
      const double left = deadline - now_ms();
      if (left <= 0) fail("the screen did not show \"" + text + "\"");
      const double at = read_some(static_cast<int>(left) + 1);
      if (at < 0 && terminal_.output_ended()) fail("the program ended before \"" + text + "\"");
      if (at >= 0 && screen().find(text) != std::string::npos) return at;
    }
  }

  void type(const std::string& bytes) {
    if (!terminal_.type(bytes)) fail("cannot type to the program");
  }

  // Types one key and reads the screen's answer to its end: the time from the key to the
  // last byte of the answer.
  double timed_key(const std::string& bytes) {
    const double typed = now_ms();
    type(bytes);
    double last = read_some(static_cast<int>(timeout_ms_));
    if (last < 0) fail("the screen did not answer a key");
    for (;;) {
      const double at = read_some(ANSWER_SILENCE_MS);
      if (at < 0) break;
      last = at;
    }
    return last - typed;
  }

  // Reads the screen until the program ends, then collects its exit status and its costs.
  void finish(PtyRun& run) {
    const double deadline = now_ms() + timeout_ms_;
    while (!terminal_.output_ended()) {
      const double left = deadline - now_ms();
      if (left <= 0) fail("the program did not end");
      read_some(static_cast<int>(left) + 1);
    }
    terminal_.wait_until_exit();
    run.usage.wall_ms = now_ms() - start_ms_;
    run.usage.cpu_ms = cpu_ms_of(terminal_.usage());
    run.usage.peak_mib = peak_mib_of(terminal_.usage());
    run.exit_code =
        terminal_.exit_signal() != 0 ? 128 + terminal_.exit_signal() : terminal_.exit_code();
    run.screen = screen();
  }

  [[noreturn]] void fail(const std::string& what) {
    throw std::runtime_error(what + "; the screen:\n" + screen());
  }

 private:
  // Feeds what the program sends within timeout_ms to the model; the time it came, or -1 when
  // nothing came (the terminal tells whether the program has closed it).
  double read_some(int timeout_ms) {
    chunk_.clear();
    if (!terminal_.read_some(chunk_, timeout_ms)) return -1;
    const double at = now_ms();
    model_.feed(chunk_);
    // The terminal answers the program's question for its cursor style at once, as xterm
    // does; the model itself answers nothing.
    if (chunk_.find(plat::term::CURSOR_STYLE_QUERY) != std::string::npos) {
      type(XTERM_CURSOR_STYLE_ANSWER);
    }
    return at;
  }

  double timeout_ms_;
  double start_ms_;  // before the terminal: the program's time starts as it is started
  plat::testing::PtyProgram terminal_;
  std::string chunk_;
  TerminalModel model_{COLS, ROWS};
};

}  // namespace

PtyRun run_in_pty(const PtyProgram& program, const std::vector<DialogStep>& steps,
                  double timeout_ms) {
  PtyRun run;
  PtySession session(program, timeout_ms);
  for (std::size_t i = 0; i < steps.size(); ++i) {
    const DialogStep& step = steps[i];
    const double shown = session.wait_for(step.wait_for);
    run.shown_ms.push_back(shown - session.start_ms());
    if (i == 0) run.first_question_ms = run.shown_ms.back();
    if (step.idle_ms > 0) {
      const double before = session.cpu_ms();
      session.idle(step.idle_ms);
      run.idle_cpu_ms += session.cpu_ms() - before;
      run.idle_ms += step.idle_ms;
    }
    for (const std::string& key : step.timed_keys) {
      run.key_answer_ms.push_back(session.timed_key(key));
    }
    if (i + 1 == steps.size()) run.own_peak_mib = session.own_peak_mib();
    session.type(step.answer);
  }
  session.finish(run);
  return run;
}

}  // namespace bench
