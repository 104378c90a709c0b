#include <poll.h>
#include <signal.h>
#include <sys/ioctl.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <limits>
#include <optional>
#include <string>
#include <vector>

#include "platform/exit.h"
#include "platform/pc/cell_view.h"
#include "platform/pc/esc_wait.h"
#include "platform/pc/keyboard.h"
#include "platform/pc/screen.h"
#include "platform/terminal/key_decoder.h"
#include "platform/terminal/renderer.h"
#include "platform/terminal/signal_watch.h"
#include "platform/terminal/term_caps.h"
#include "platform/terminal/terminal.h"
#include "platform/terminal/terminal_replies.h"
#include "platform/terminal/tty_mode.h"

namespace plat {
namespace {

using term::KeyEvent;

constexpr int IN_FD = STDIN_FILENO;
constexpr int OUT_FD = STDOUT_FILENO;
// The longest the start waits for the terminal to report its cursor style (an answer that comes
// later is still taken).
constexpr int REPLY_WAIT_MS = 50;
// Before the terminal goes to a child program or back to the shell, an answer still
// outstanding is waited for until this long after it was asked, on every line: a local
// terminal answers within a millisecond, so one still outstanding means a slow line (a remote
// login, a serial line, a relay), which brings it late, and it must not reach whoever reads
// the terminal next. It is ten of a remote login's lone-Esc waits (ESCDELAY aside: a user's
// long wait for keys is no slower line).
constexpr uint64_t LATE_REPLY_WAIT_MS = 10 * REMOTE_ESC_WAIT_MS;

// How long a terminal asked for its size may take to answer beyond the local wait: as late as
// a remote login brings an answer; 0 on a local line.
uint64_t remote_reply_wait_ms() {
  auto env = [](const char* name) {
    const char* v = std::getenv(name);
    return std::string_view(v != nullptr ? v : "");
  };
  const uint64_t wait = lone_esc_wait_ms("", env("SSH_CONNECTION"), env("SSH_TTY"));
  return wait == REMOTE_ESC_WAIT_MS ? LATE_REPLY_WAIT_MS : 0;
}
// A terminal asked to grow and for its size answers within this long, or as late as a remote
// login brings an answer; once it has answered its size, it has this long to grow.
constexpr uint64_t GROW_ANSWER_WAIT_MS = 1500;
constexpr uint64_t GROW_WAIT_MS = 500;
constexpr uint64_t GROW_POLL_MS = 10;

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
    if (!term::big_enough(size_.cols, size_.rows)) grow_or_refuse();
    renderer_.set_terminal_size(size_.cols, size_.rows);
    // Nothing is drawn yet: the program's first screen is, at its first key check or pause.
    take_terminal(false);
    if (caps_.asks_cursor_style) ask_cursor_style();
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

  // A pause reads no keys: what is typed meanwhile waits in the terminal, for the program's
  // next key check or for the child program it starts next (a document viewer).
  void sleep_ms(uint32_t ms) override {
    uint64_t until = steady_ms() + ms;
    for (;;) {
      answer_signals();
      uint64_t now = steady_ms();
      if (now >= until) return;
      pollfd p{signals_->wake_fd(), POLLIN, 0};
      poll(&p, 1, static_cast<int>(until - now));
    }
  }

  uint64_t now_ms() override { return steady_ms(); }

  // Only the signals' pipe is read: a loop over a file's blocks costs one read call a block.
  void check_ending() override {
    if (active_) answer_signals();
  }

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
    // The child and this program stop together, as one job, when the shell stops it.
    signals_->catch_stops(false);
    try {
      result = spawn_and_wait(program, args, cwd);
    } catch (...) {
      signals_->catch_stops(true);
      take_terminal();
      throw;
    }
    signals_->catch_stops(true);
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
  // The user's Alt setting is saved only when the terminal was handed back: a terminal still
  // ours (stopped and continued from outside) holds it saved already, and saving again would
  // put ours in its place.
  void take_terminal(bool draw = true) {
    tty_.enter_raw();
    if (!signals_) signals_.emplace();
    write_all(caps_.keypad_on + (active_ ? caps_.alt_prefix_set : caps_.alt_prefix_on));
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
    settle_replies();
    std::string out = renderer_.style_reset();
    out += cursor_restore();
    out += caps_.keypad_off;
    out += caps_.alt_prefix_off;
    if (!too_small_) {
      bool below = size_.rows > SCREEN_ROWS;
      int row = below ? SCREEN_ROWS - 1 : prompt_row();
      out += move_to(row);
      if (below) {
        out += "\r\n";
      } else if (!row_empty(row)) {
        // The screen fills the terminal: its bottom row gives way to the prompt, as the
        // program's own last screen clears it, rather than its top row scrolling away.
        out += caps_.erase_line;
      }
    } else {
      out += "\r\n";
    }
    write_all(out);
    tty_.restore();
    active_ = false;
  }

  std::string move_to(int row) const {
    return caps_.render.move ? caps_.render.move(row, 0) : "\x1b[" + std::to_string(row + 1) + "H";
  }

  // At exactly 25 rows: the row below everything the screen shows, and not above the cursor's
  // row when the program left that one empty for it (as a DOS prompt followed the program);
  // the bottom row when the screen shows something there.
  static int prompt_row() {
    int below_screen = 0;
    for (int r = SCREEN_ROWS - 1; r >= 0; --r) {
      if (!row_empty(r)) {
        below_screen = r + 1;
        break;
      }
    }
    int cursor = row_empty(cursor_row()) ? cursor_row() : cursor_row() + 1;
    return std::min(std::max(below_screen, cursor), SCREEN_ROWS - 1);
  }

  // The terminal's cursor as the user had it: the style it reported at start where it did.
  std::string cursor_restore() const {
    if (const std::optional<std::string>& style = replies_.cursor_style()) {
      return caps_.cursor_on + *style;
    }
    return caps_.cursor_restore;
  }

  // Asks the terminal for its cursor style and waits a moment for the answer; keys typed
  // meanwhile are kept for the program.
  void ask_cursor_style() {
    if (asked_) replies_.asked_again();
    write_all(std::string(term::CURSOR_STYLE_QUERY));
    asked_ = true;
    asked_at_ = steady_ms();
    const uint64_t until = steady_ms() + REPLY_WAIT_MS;
    while (!replies_.answered()) {
      uint64_t now = steady_ms();
      if (now >= until) break;
      pollfd p{IN_FD, POLLIN, 0};
      if (poll(&p, 1, static_cast<int>(until - now)) <= 0) continue;
      read_input(0);
    }
  }

  // A window too small at start: an xterm-like terminal is asked to grow (XTWINOPS) and then to
  // report its size and its device attributes. One that reports its size takes window
  // operations and is given a moment to grow; one that answers only the device attributes
  // refuses them (xterm's default), and nothing more is waited for. Keys typed meanwhile wait
  // for the first screen. Still too small, the program cannot start.
  void grow_or_refuse() {
    if (caps_.asks_resize) {
      tty_.enter_raw();
      signals_.emplace();
      too_small_ = true;
      resize_refused_ = !ask_to_grow();
      too_small_ = false;
    }
    if (!term::big_enough(size_.cols, size_.rows)) {
      throw SetupError(term::too_small_message(size_.cols, size_.rows, resize_refused_));
    }
  }

  // False when the terminal refused: it answered without reporting its size.
  bool ask_to_grow() {
    const int rows = std::max(size_.rows, term::MIN_ROWS);
    const int cols = std::max(size_.cols, term::MIN_COLS);
    write_all("\x1b[8;" + std::to_string(rows) + ";" + std::to_string(cols) + "t" +
              std::string(term::WINDOW_SIZE_QUERY));
    asked_ = true;
    asked_at_ = steady_ms();
    uint64_t until = asked_at_ + std::max(GROW_ANSWER_WAIT_MS, remote_reply_wait_ms());
    bool growing = false;
    for (;;) {
      size_ = terminal_size(caps_);
      if (term::big_enough(size_.cols, size_.rows)) return true;
      const uint64_t now = steady_ms();
      if (replies_.answered()) {
        if (!replies_.window_reported()) return false;
        if (!growing) until = now + GROW_WAIT_MS;
        growing = true;
      }
      if (now >= until) return true;
      answer_signals_while_growing();
      wait_for_input(static_cast<int>(std::min(until - now, GROW_POLL_MS)));
      read_input(0);
    }
  }

  // Before the terminal is taken: an ending ends the program, a stop stops it with the line
  // as the user had it; a resize is seen by the next look at the size.
  void answer_signals_while_growing() {
    term::SignalWatch::Pending p = signals_->take();
    if (p.ending != 0) throw ProgramExit{128 + p.ending, p.ending};
    if (p.stop) {
      tty_.restore();
      signals_->stop_process();
      tty_.enter_raw();
    }
  }

  // The answers asked for are taken out of what the terminal has sent before anyone else reads
  // it, on every line: what is waiting is read a byte at a time up to the last answer still
  // outstanding (waited for while a slow line may still bring it, until a signal comes for the
  // program to answer), and the keys read on the way are given back to the terminal's input, in
  // order, for the next reader; where the system refuses that, they are the program's own keys.
  // A terminal that has answered everything (a local one does within the start's own wait) is
  // not read at all.
  void settle_replies() {
    if (!asked_ || replies_.answered()) return;
    std::string typed = read_up_to_answers(asked_at_ + LATE_REPLY_WAIT_MS);
    // What came after the last answer stays behind it.
    typed += read_waiting();
    if (replies_.holding())
      typed += replies_.release_stale(std::numeric_limits<uint64_t>::max(), 0);
    std::size_t given = 0;
    while (given < typed.size() && ioctl(IN_FD, TIOCSTI, &typed[given]) == 0) ++given;
    if (given < typed.size()) {
      std::vector<KeyEvent> keys = decoder_.feed(typed.substr(given), steady_ms());
      for (const KeyEvent& e : keys) keyboard_push(e.word);
    }
  }

  // The keys read from the terminal until every answer has come or until (steady_ms), a
  // byte at a time so that nothing after the last answer is read.
  std::string read_up_to_answers(uint64_t until) {
    std::string typed;
    while (!replies_.answered()) {
      const uint64_t now = steady_ms();
      const int wait = now < until ? static_cast<int>(until - now) : 0;
      pollfd p[2] = {{IN_FD, POLLIN, 0}, {signals_->wake_fd(), POLLIN, 0}};
      if (poll(p, 2, wait) <= 0 || (p[0].revents & POLLIN) == 0) break;
      char c = 0;
      if (read(IN_FD, &c, 1) != 1) break;
      typed += replies_.feed(std::string_view(&c, 1), steady_ms());
    }
    return typed;
  }

  // The keys among what the terminal has sent so far, its answers taken out.
  std::string read_waiting() {
    std::string typed;
    for (;;) {
      pollfd p{IN_FD, POLLIN, 0};
      char buf[256];
      if (poll(&p, 1, 0) <= 0 || (p.revents & POLLIN) == 0) break;
      ssize_t n = read(IN_FD, buf, sizeof buf);
      if (n <= 0) break;
      typed += replies_.feed(std::string_view(buf, static_cast<std::size_t>(n)), steady_ms());
    }
    return typed;
  }

  // Nothing shows on the row: blanks on the terminal's own background.
  static bool row_empty(int row) {
    const ConstCellView cells = screen_view(screen_cells()).row(row);
    for (int c = 0; c < SCREEN_COLS; ++c) {
      uint8_t ch = cells.ch(c);
      if ((ch != ' ' && ch != 0) || (cells.attr(c) & 0x70) != 0) return false;
    }
    return true;
  }

  void answer_signals() {
    term::SignalWatch::Pending p = signals_->take();
    if (p.stop) {
      // The shell's job control: the terminal as the user had it while the program is stopped,
      // and taken again (the whole screen drawn) once it is continued.
      refresh();
      hand_over();
      signals_->stop_process();
      term::SignalWatch::Pending after = signals_->take();
      take_terminal();
      p.resized = p.resized || after.resized;
      if (after.ending != 0) p.ending = after.ending;
      p.continued = false;
    }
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
      write_all(renderer_.style_reset() + caps_.render.clear +
                wrapped(term::too_small_message(s.cols, s.rows, resize_refused_), s));
      renderer_.invalidate();
    } else if (was_small || s.cols != size_.cols || s.rows != size_.rows) {
      renderer_.set_terminal_size(s.cols, s.rows);
      renderer_.invalidate();
    }
    size_ = s;
    if (draw) refresh();
    if (!too_small_) {
      for (uint16_t word : held_keys_) keyboard_push(word);
      held_keys_.clear();
    }
  }

  // Reads what the terminal sent within timeout_ms (0: only what is there) into the keyboard.
  void read_input(int timeout_ms) {
    pollfd p{IN_FD, POLLIN, 0};
    if (poll(&p, 1, timeout_ms) > 0) {
      char buf[512];
      ssize_t n = (p.revents & POLLIN) ? read(IN_FD, buf, sizeof buf) : -1;
      if (n > 0) {
        std::string_view bytes(buf, static_cast<std::size_t>(n));
        if (asked_) {
          std::string keys = replies_.feed(bytes, steady_ms());
          if (!keys.empty()) deliver(decoder_.feed(keys, steady_ms()));
        } else {
          deliver(decoder_.feed(bytes, steady_ms()));
        }
      } else if (n == 0 || (p.revents & (POLLHUP | POLLERR | POLLNVAL))) {
        // Readable without data, or hung up: the terminal is gone.
        throw ProgramExit{128 + SIGHUP, SIGHUP};
      }
    }
    if (asked_ && replies_.holding()) {
      const uint64_t came = replies_.held_since();
      std::string typed = replies_.release_stale(steady_ms(), caps_.esc_wait_ms);
      if (!typed.empty()) deliver(decoder_.feed(typed, came));
    }
    if (decoder_.holding()) deliver(decoder_.expire(steady_ms()));
  }

  // The notice in lines of the terminal's width, broken at spaces.
  static std::string wrapped(const std::string& text, Size s) {
    return term::wrapped_at_spaces(text, s.cols);
  }

  // Sleeps until the terminal or a signal has something, or timeout_ms (-1: no limit) passes;
  // an unfinished escape sequence or answer limits the wait to its deadline.
  void wait_for_input(int timeout_ms) {
    auto limit = [&](uint64_t due) {
      uint64_t now = steady_ms();
      int hold = due > now ? static_cast<int>(due - now) : 0;
      timeout_ms = timeout_ms < 0 ? hold : std::min(timeout_ms, hold);
    };
    if (decoder_.holding()) limit(decoder_.hold_deadline());
    if (replies_.holding()) limit(replies_.hold_deadline(caps_.esc_wait_ms));
    pollfd p[2] = {{IN_FD, POLLIN, 0}, {signals_->wake_fd(), POLLIN, 0}};
    poll(p, 2, timeout_ms);
  }

  // While the window is too small to show the screen, keys wait until it is large again: the
  // user cannot see what they would answer.
  void deliver(const std::vector<KeyEvent>& events) {
    for (const KeyEvent& e : events) {
      if (e.is_break) throw ProgramExit{128 + SIGINT, SIGINT};
      if (too_small_) {
        held_keys_.push_back(e.word);
      } else {
        keyboard_push(e.word);
      }
    }
  }

  term::TerminalCaps caps_;
  Size size_;
  bool silent_;
  term::Renderer renderer_;
  term::KeyDecoder decoder_;
  term::TtyMode tty_;
  std::optional<term::SignalWatch> signals_;
  term::TerminalReplies replies_;
  bool asked_ = false;  // the cursor style was asked for: its answer is taken out of the input
  uint64_t asked_at_ = 0;
  std::vector<uint16_t> held_keys_;
  bool active_ = false;
  bool too_small_ = false;
  bool resize_refused_ = false;  // the terminal refused to be resized at start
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
  return std::make_unique<TerminalFace>(std::move(caps), size, silent);
}

}  // namespace plat
