#include <poll.h>
#include <signal.h>
#include <sys/ioctl.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <optional>
#include <string>

#include "platform/exit.h"
#include "platform/pc/keyboard.h"
#include "platform/pc/screen.h"
#include "platform/terminal/key_decoder.h"
#include "platform/terminal/renderer.h"
#include "platform/terminal/signal_watch.h"
#include "platform/terminal/term_caps.h"
#include "platform/terminal/terminal.h"
#include "platform/terminal/tty_mode.h"

namespace plat {
namespace {

using term::KeyEvent;

constexpr int IN_FD = STDIN_FILENO;
constexpr int OUT_FD = STDOUT_FILENO;

uint64_t steady_ms() {
  using namespace std::chrono;
  return static_cast<uint64_t>(
      duration_cast<milliseconds>(steady_clock::now().time_since_epoch()).count());
}

void write_all(const std::string& bytes) {
  std::size_t done = 0;
  while (done < bytes.size()) {
    ssize_t n = write(OUT_FD, bytes.data() + done, bytes.size() - done);
    if (n > 0) {
      done += static_cast<std::size_t>(n);
    } else if (n < 0 && errno == EINTR) {
      continue;
    } else if (n < 0 && errno == EAGAIN) {
      pollfd p{OUT_FD, POLLOUT, 0};
      poll(&p, 1, 100);
    } else {
      return;  // the terminal is gone (a hang-up): nothing more can be shown
    }
  }
}

struct Size {
  int cols = 0;
  int rows = 0;
};

// The line's own idea of its size; a serial line that reports none is taken at COLUMNS and
// LINES, then at its terminfo entry's size.
Size terminal_size(const term::TerminalCaps& caps) {
  Size s;
  winsize ws{};
  if (ioctl(OUT_FD, TIOCGWINSZ, &ws) == 0) {
    s.cols = ws.ws_col;
    s.rows = ws.ws_row;
  }
  auto from_env = [](const char* name) {
    const char* v = std::getenv(name);
    return v != nullptr ? std::atoi(v) : 0;
  };
  if (s.cols <= 0) s.cols = from_env("COLUMNS");
  if (s.rows <= 0) s.rows = from_env("LINES");
  if (s.cols <= 0) s.cols = caps.terminfo_cols;
  if (s.rows <= 0) s.rows = caps.terminfo_rows;
  return s;
}

class TerminalFace final : public Face {
 public:
  TerminalFace(term::TerminalCaps caps, Size size, bool silent)
      : caps_(std::move(caps)),
        size_(size),
        silent_(silent),
        renderer_(caps_.render),
        decoder_(caps_.family, caps_.render.utf8, caps_.keys, caps_.esc_wait_ms),
        tty_(IN_FD) {
    renderer_.set_terminal_size(size_.cols, size_.rows);
    // Nothing is drawn yet: the program's first screen is, at its first key check or pause.
    take_terminal(false);
  }

  ~TerminalFace() override {
    try {
      restore();
    } catch (...) {
    }
  }

  void refresh() override {
    if (!active_ || too_small_) return;
    std::string out;
    term::Cursor cursor{cursor_row(), cursor_col(), cursor_shape()};
    renderer_.update(screen_cells(), video_mode() == VIDEO_MODE_MONO, cursor, out);
    write_all(out);
  }

  // A check between two steps of work only looks: it never waits, at any pace.
  void poll_keys(bool wait) override {
    refresh();
    for (;;) {
      answer_signals();
      read_input(0);
      if (keyboard_pending() > 0 || !wait) return;
      wait_for_input(-1);
    }
  }

  void await_keys(uint32_t most_ms) override {
    refresh();
    const uint64_t until = steady_ms() + most_ms;
    for (;;) {
      answer_signals();
      read_input(0);
      if (keyboard_pending() > 0) return;
      const uint64_t now = steady_ms();
      if (now >= until) return;
      wait_for_input(static_cast<int>(until - now));
    }
  }

  void sleep_ms(uint32_t ms) override {
    uint64_t until = steady_ms() + ms;
    for (;;) {
      answer_signals();
      read_input(0);
      uint64_t now = steady_ms();
      if (now >= until) return;
      wait_for_input(static_cast<int>(until - now));
    }
  }

  uint64_t now_ms() override { return steady_ms(); }

  void sound_pattern() override {
    if (!silent_ && active_) write_all("\a");
  }

  // The bell is all a terminal has: tones are not heard.
  void sound(int) override {}

  StartResult run_child(const std::filesystem::path& program, const std::vector<std::string>& args,
                        const std::filesystem::path& cwd) override {
    refresh();
    hand_over();
    StartResult result = StartResult::Other;
    try {
      result = spawn_and_wait(program, args, cwd);
    } catch (...) {
      take_terminal();
      throw;
    }
    // Ctrl-C at the child went to the child: it does not end this program. A hang-up or a
    // termination request still does, at the next key check.
    term::SignalWatch::Pending p = signals_->take();
    if (p.ending != 0 && p.ending != SIGINT) deferred_ending_ = p.ending;
    take_terminal();
    return result;
  }

  void restore() override {
    if (!active_) return;
    refresh();
    hand_over();
    signals_->release();
  }

 private:
  // Raw mode, keypad transmit, our signal handlers, and (with draw) the whole screen again.
  void take_terminal(bool draw = true) {
    tty_.enter_raw();
    if (!signals_) signals_.emplace();
    write_all(caps_.keypad_on + caps_.alt_prefix_on);
    renderer_.invalidate();
    active_ = true;
    check_size(draw);
  }

  // The terminal as the user had it, with the screen left on it. What comes next (the shell's
  // prompt, a child's output) starts on a line of its own that covers nothing of the screen:
  // below it where the terminal has more rows; at exactly 25 rows on the cursor's row when
  // nothing shows on it (the program cleared it for that), else on the next line, as a DOS
  // prompt followed the program, so that the terminal scrolls only when no line is left.
  void hand_over() {
    if (!active_) return;
    std::string out = "\x1b[0m";
    out += caps_.cursor_restore;
    out += caps_.keypad_off;
    out += caps_.alt_prefix_off;
    if (!too_small_) {
      bool below = size_.rows > SCREEN_ROWS;
      int row = below ? SCREEN_ROWS - 1 : cursor_row();
      bool next_line = below || !row_empty(row);
      out +=
          caps_.render.move ? caps_.render.move(row, 0) : "\x1b[" + std::to_string(row + 1) + "H";
      if (next_line) out += "\r\n";
    } else {
      out += "\r\n";
    }
    write_all(out);
    tty_.restore();
    active_ = false;
  }

  // Nothing shows on the row: blanks on the terminal's own background.
  static bool row_empty(int row) {
    const uint8_t* cells = screen_cells() + 2 * row * SCREEN_COLS;
    for (int c = 0; c < SCREEN_COLS; ++c) {
      uint8_t ch = cells[2 * c];
      if ((ch != ' ' && ch != 0) || (cells[2 * c + 1] & 0x70) != 0) return false;
    }
    return true;
  }

  void answer_signals() {
    term::SignalWatch::Pending p = signals_->take();
    if (p.continued) {
      // Stopped from outside and continued: the shell has set its own line mode meanwhile.
      take_terminal();
    }
    if (p.resized) check_size();
    int ending = p.ending != 0 ? p.ending : deferred_ending_;
    if (ending != 0) throw ProgramExit{128 + ending, ending};
  }

  void check_size(bool draw = true) {
    Size s = terminal_size(caps_);
    bool was_small = too_small_;
    too_small_ = !term::big_enough(s.cols, s.rows);
    if (too_small_) {
      std::string notice = term::too_small_message(s.cols, s.rows);
      if (static_cast<int>(notice.size()) > s.cols && s.cols > 0)
        notice.resize(static_cast<std::size_t>(s.cols));
      write_all("\x1b[0m" + caps_.render.clear + notice);
      renderer_.invalidate();
    } else if (was_small || s.cols != size_.cols || s.rows != size_.rows) {
      renderer_.set_terminal_size(s.cols, s.rows);
      renderer_.invalidate();
    }
    size_ = s;
    if (draw) refresh();
  }

  // Reads what the terminal sent within timeout_ms (0: only what is there) into the keyboard.
  void read_input(int timeout_ms) {
    pollfd p{IN_FD, POLLIN, 0};
    if (poll(&p, 1, timeout_ms) > 0) {
      char buf[512];
      ssize_t n = (p.revents & POLLIN) ? read(IN_FD, buf, sizeof buf) : -1;
      if (n > 0) {
        deliver(decoder_.feed(std::string_view(buf, static_cast<std::size_t>(n)), steady_ms()));
      } else if (n == 0 || (p.revents & (POLLHUP | POLLERR | POLLNVAL))) {
        // Readable without data, or hung up: the terminal is gone.
        throw ProgramExit{128 + SIGHUP, SIGHUP};
      }
    }
    if (decoder_.holding()) deliver(decoder_.expire(steady_ms()));
  }

  // Sleeps until the terminal or a signal has something, or timeout_ms (-1: no limit) passes;
  // an unfinished escape sequence limits the wait to its deadline.
  void wait_for_input(int timeout_ms) {
    if (decoder_.holding()) {
      uint64_t now = steady_ms();
      uint64_t due = decoder_.hold_deadline();
      int hold = due > now ? static_cast<int>(due - now) : 0;
      timeout_ms = timeout_ms < 0 ? hold : std::min(timeout_ms, hold);
    }
    pollfd p[2] = {{IN_FD, POLLIN, 0}, {signals_->wake_fd(), POLLIN, 0}};
    poll(p, 2, timeout_ms);
  }

  void deliver(const std::vector<KeyEvent>& events) {
    for (const KeyEvent& e : events) {
      if (e.is_break) throw ProgramExit{128 + SIGINT, SIGINT};
      keyboard_push(e.word);
    }
  }

  term::TerminalCaps caps_;
  Size size_;
  bool silent_;
  term::Renderer renderer_;
  term::KeyDecoder decoder_;
  term::TtyMode tty_;
  std::optional<term::SignalWatch> signals_;
  bool active_ = false;
  bool too_small_ = false;
  int deferred_ending_ = 0;
};

}  // namespace

std::unique_ptr<Face> make_terminal_face() {
  if (!isatty(IN_FD)) {
    throw SetupError("needs a terminal of at least 80 x 25; standard input is not a terminal");
  }
  if (!isatty(OUT_FD)) {
    throw SetupError("needs a terminal of at least 80 x 25; standard output is not a terminal");
  }
  const char* sound = std::getenv("QUREL_SOUND");
  bool silent = term::bell_silenced(sound != nullptr ? sound : "");
  term::TerminalCaps caps = term::load_terminal_caps(OUT_FD);
  Size size = terminal_size(caps);
  if (!term::big_enough(size.cols, size.rows)) {
    throw SetupError(term::too_small_message(size.cols, size.rows));
  }
  return std::make_unique<TerminalFace>(std::move(caps), size, silent);
}

}  // namespace plat
