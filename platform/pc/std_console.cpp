// The console of standard input and output: UTF-8 out, and on a terminal the key modes with
// their restoring, including when a signal arrives while a key mode is on. A signal that ends
// the program (Ctrl-C, a closed terminal, SIGTERM) ends it through its one way out.
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <termios.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <cstring>

#include "platform/pc/clock.h"
#include "platform/pc/cp437.h"
#include "platform/pc/esc_wait.h"
#include "platform/pc/line_console.h"
#include "platform/settings/program_exit.h"

namespace plat {
namespace {

// Held-back output goes out at least this often while a program writes without reading.
constexpr uint64_t FLUSH_EVERY_MS = 50;
constexpr std::size_t FLUSH_AT_BYTES = 16 * 1024;
constexpr uint64_t LOOK_FOR_KEYS_MS = 5;
// Keys of an answer line: the two codes terminals send for Backspace, and the final byte of the
// Left key's sequence.
constexpr int LINE_BACKSPACE = 8;
constexpr int LINE_DELETE = 0x7F;
constexpr int LINE_LEFT = 'D';

// The signals that end the program: they are noted, and the console's next call (the program
// calls it all along, while it prints and while it waits) ends the program through its one way
// out, which puts back what it changed and cancels what is pending outside.
constexpr int ENDING_SIGNALS[] = {SIGINT, SIGQUIT, SIGTERM, SIGHUP};

// The terminal as the user had it, and the mode in force, for the signal handler: a signal
// can arrive at any moment while a key mode is on. One console per process owns them.
struct termios g_user_mode;
struct termios g_key_mode;
volatile sig_atomic_t g_key_mode_on = 0;
volatile sig_atomic_t g_ending_signal = 0;
struct sigaction g_previous[NSIG];
// Written by the handler, read by every wait for input: a signal that comes after the last look
// at g_ending_signal and before the wait begins still ends the wait.
int g_wake_pipe[2] = {-1, -1};

void on_ending_signal(int sig, siginfo_t* info, void* context) {
  const int saved_errno = errno;
  if (g_key_mode_on) ::tcsetattr(STDIN_FILENO, TCSANOW, &g_user_mode);
  if (g_ending_signal == 0) g_ending_signal = sig;
  if (g_wake_pipe[1] >= 0) {
    const char wake = 0;
    [[maybe_unused]] const ssize_t n = ::write(g_wake_pipe[1], &wake, 1);
  }
  const struct sigaction& previous = g_previous[sig];
  if (previous.sa_handler != SIG_DFL && previous.sa_handler != SIG_IGN) {
    if (previous.sa_flags & SA_SIGINFO) {
      previous.sa_sigaction(sig, info, context);
    } else {
      previous.sa_handler(sig);
    }
  }
  errno = saved_errno;
}

// A signal noted since the last call: the program ends as that signal would have ended it.
void end_on_signal() {
  if (const int sig = g_ending_signal; sig != 0) throw ProgramExit{128 + sig, sig};
}

void on_stop_signal(int sig, siginfo_t* info, void* context) {
  const int saved_errno = errno;
  if (g_key_mode_on) ::tcsetattr(STDIN_FILENO, TCSANOW, &g_user_mode);
  struct sigaction& previous = g_previous[sig];
  if (sig == SIGTSTP && previous.sa_handler == SIG_DFL) {
    // Stop as usual with the user's mode, and take the key mode back on continuing.
    struct sigaction mine;
    ::sigaction(SIGTSTP, &previous, &mine);
    sigset_t set;
    sigemptyset(&set);
    sigaddset(&set, SIGTSTP);
    ::sigprocmask(SIG_UNBLOCK, &set, nullptr);
    ::raise(SIGTSTP);
    ::sigprocmask(SIG_BLOCK, &set, nullptr);
    ::sigaction(SIGTSTP, &mine, nullptr);
    if (g_key_mode_on) ::tcsetattr(STDIN_FILENO, TCSANOW, &g_key_mode);
  } else if (previous.sa_handler == SIG_DFL) {
    ::sigaction(sig, &previous, nullptr);
    ::raise(sig);  // delivered when this handler returns
  } else if (previous.sa_handler != SIG_IGN) {
    if (previous.sa_flags & SA_SIGINFO) {
      previous.sa_sigaction(sig, info, context);
    } else {
      previous.sa_handler(sig);
    }
  }
  errno = saved_errno;
}

// Waits up to timeout_ms (-1: no limit) for standard input to have something; an ending signal
// ends the wait, whenever it came.
bool wait_readable(int timeout_ms) {
  pollfd p[2] = {{STDIN_FILENO, POLLIN, 0}, {g_wake_pipe[0], POLLIN, 0}};
  while (true) {
    end_on_signal();
    const int n = ::poll(p, g_wake_pipe[0] >= 0 ? 2 : 1, timeout_ms);
    if (n < 0 && errno != EINTR) return false;
    if (n < 0) continue;
    end_on_signal();
    return p[0].revents != 0;
  }
}

// The handlers of the ending signals for as long as the console lives; a signal that the
// program was started with ignored stays ignored.
void catch_ending_signals() {
  if (g_wake_pipe[0] < 0 && ::pipe2(g_wake_pipe, O_CLOEXEC | O_NONBLOCK) != 0) {
    g_wake_pipe[0] = g_wake_pipe[1] = -1;  // the waits then look at the flag alone
  }
  struct sigaction mine;
  std::memset(&mine, 0, sizeof mine);
  mine.sa_sigaction = on_ending_signal;
  mine.sa_flags = SA_SIGINFO;  // no restarting: a wait for input ends at once
  sigemptyset(&mine.sa_mask);
  for (const int sig : ENDING_SIGNALS) {
    struct sigaction before;
    ::sigaction(sig, nullptr, &before);
    if (before.sa_handler == SIG_IGN) continue;
    ::sigaction(sig, &mine, &g_previous[sig]);
  }
}

void release_ending_signals() {
  for (const int sig : ENDING_SIGNALS) {
    struct sigaction now;
    ::sigaction(sig, nullptr, &now);
    if (now.sa_sigaction == on_ending_signal) ::sigaction(sig, &g_previous[sig], nullptr);
  }
}

class StdConsole final : public LineConsole {
 public:
  // An Escape alone is the Escape key once the rest of a cursor or function key's sequence has
  // not come within the wait every program shares.
  StdConsole()
      : terminal_(::isatty(STDIN_FILENO) == 1),
        esc_wait_ms_(static_cast<int>(lone_esc_wait_ms_from_environment())) {
    if (terminal_ && ::tcgetattr(STDIN_FILENO, &g_user_mode) != 0) terminal_ = false;
    last_flush_ms_ = clock_ms();
    catch_ending_signals();
    // Keys typed ahead wait unechoed, as in the PC's keyboard buffer, from the start to the
    // end: the terminal's own line editing would echo them, or take a Backspace itself, before
    // the program reads them.
    set_mode(Mode::KeyTest);
  }
  ~StdConsole() override {
    flush();
    set_mode(Mode::User);
    release_ending_signals();
  }

  void write(std::string_view text) override {
    end_on_signal();
    // Plain ASCII goes in runs (a page number's line is nothing else).
    std::size_t i = 0;
    while (i < text.size()) {
      std::size_t run = i;
      while (run < text.size() && static_cast<unsigned char>(text[run]) < 0x80) ++run;
      out_.append(text.substr(i, run - i));
      if (run == text.size()) break;
      append_utf8(out_, cp437_to_unicode(static_cast<unsigned char>(text[run])));
      i = run + 1;
    }
    if (out_.size() >= FLUSH_AT_BYTES || clock_ms() - last_flush_ms_ >= FLUSH_EVERY_MS) flush();
  }

  void flush() override {
    std::size_t done = 0;
    while (done < out_.size()) {
      const ssize_t n = ::write(STDOUT_FILENO, out_.data() + done, out_.size() - done);
      if (n < 0 && errno == EINTR) continue;
      if (n <= 0) break;  // output gone: nothing more can be shown
      done += static_cast<std::size_t>(n);
    }
    out_.clear();
    last_flush_ms_ = clock_ms();
  }

  int read_key() override {
    end_on_signal();
    flush();
    if (!terminal_) return stream_key();
    if (available() == 0) {
      set_mode(Mode::OneKey);
      fill(-1);
    }
    int key = CONSOLE_END_OF_INPUT;
    if (available() > 0) {
      key = take();
      if (key == CONSOLE_ESCAPE) {
        key = after_escape();
      } else if (key == '\r' || key == '\n') {
        key = CONSOLE_ENTER;
      }
    }
    set_mode(Mode::KeyTest);
    return key;
  }

  int read_key_echo() override {
    const int key = read_key();
    if (key >= ' ' && key != 0x7F) {
      write(std::string_view(reinterpret_cast<const char*>(&key), 1));
      flush();
    }
    return key;
  }

  bool key_waiting() override {
    // Called all along while the program works or waits (a few times for every page it
    // prints): what it wrote shows within moments, and the clock is read once for both.
    end_on_signal();
    const uint64_t now = clock_ms();
    if (!out_.empty() && now - last_flush_ms_ >= FLUSH_EVERY_MS) flush();
    if (terminal_) {
      if (available() == 0) {
        set_mode(Mode::KeyTest);
        look_for_input(now);
      }
      return available() > 0;
    }
    if (available() == 0) look_for_input(now);
    drop_line_feed_after_return();
    return available() > 0 && static_cast<unsigned char>(in_[pos_]) == CONSOLE_ESCAPE;
  }

  // A script's end is found even with answers of it still unread: they can never be the key
  // that a wait for the printer needs.
  bool input_ended() override {
    if (!terminal_ && !eof_) fill(0);
    return eof_;
  }

  std::optional<std::string> read_line(std::size_t max_length) override {
    end_on_signal();
    flush();
    if (terminal_) return edit_line(max_length);
    set_mode(Mode::User);
    std::string line;
    bool any = false;
    while (true) {
      if (available() == 0 && !fill(-1)) {
        if (!any) return std::nullopt;
        break;
      }
      if (available() == 0) continue;
      if (drop_line_feed_after_return()) continue;
      any = true;
      const char c = static_cast<char>(take());
      if (c == '\n') break;
      if (c == '\r') {
        skip_line_feed_ = true;
        break;
      }
      if (line.size() < max_length) line.push_back(c);
    }
    return line;
  }

 private:
  // User: the terminal as the user had it. OneKey: raw, for reading one key (Ctrl-C is a key).
  // KeyTest: unechoed and unbuffered for key tests while the program works (Ctrl-C still
  // interrupts, as it does at the DOS key check). Line: unechoed and unbuffered for an answer
  // line that the program edits and echoes itself (Ctrl-C interrupts).
  enum class Mode { User, OneKey, KeyTest, Line };

  void set_mode(Mode mode) {
    if (!terminal_ || mode == mode_) return;
    if (mode == Mode::User) {
      g_key_mode_on = 0;
      ::tcsetattr(STDIN_FILENO, TCSANOW, &g_user_mode);
      ::sigaction(SIGTSTP, &g_previous[SIGTSTP], nullptr);
      mode_ = mode;
      return;
    }
    if (mode_ == Mode::User) {
      struct sigaction mine;
      std::memset(&mine, 0, sizeof mine);
      mine.sa_sigaction = on_stop_signal;
      mine.sa_flags = SA_SIGINFO;
      sigemptyset(&mine.sa_mask);
      ::sigaction(SIGTSTP, &mine, &g_previous[SIGTSTP]);
    }
    struct termios t = g_user_mode;
    t.c_lflag &= ~static_cast<tcflag_t>(ICANON | ECHO);
    if (mode == Mode::OneKey) {
      t.c_lflag &= ~static_cast<tcflag_t>(ISIG | IEXTEN);
      t.c_iflag &= ~static_cast<tcflag_t>(IXON | ICRNL | INLCR | IGNCR);
      t.c_cc[VMIN] = 1;
    } else if (mode == Mode::Line) {
      t.c_lflag &= ~static_cast<tcflag_t>(IEXTEN);
      t.c_cc[VMIN] = 1;
    } else {
      t.c_cc[VMIN] = 0;
    }
    t.c_cc[VTIME] = 0;
    g_key_mode = t;
    g_key_mode_on = 1;
    ::tcsetattr(STDIN_FILENO, TCSANOW, &g_key_mode);
    mode_ = mode;
  }

  std::size_t available() const { return in_.size() - pos_; }

  // What has come on standard input, asked of the system at most every few milliseconds: a
  // program that prints fast tests for keys far more often than anyone types.
  void look_for_input(uint64_t now) {
    if (looked_ms_ != 0 && now - looked_ms_ < LOOK_FOR_KEYS_MS) return;
    looked_ms_ = now == 0 ? 1 : now;
    fill(0);
  }
  int take() { return static_cast<unsigned char>(in_[pos_++]); }

  // Reads what standard input has: timeout_ms 0 only what is there now, -1 waits for it.
  // False at the end of input.
  bool fill(int timeout_ms) {
    if (eof_) return false;
    if (pos_ > 0 && pos_ == in_.size()) {
      in_.clear();
      pos_ = 0;
    }
    if (!wait_readable(timeout_ms)) return true;
    char buffer[4096];
    while (true) {
      const ssize_t n = ::read(STDIN_FILENO, buffer, sizeof buffer);
      if (n > 0) {
        in_.append(buffer, static_cast<std::size_t>(n));
        return true;
      }
      if (n < 0 && errno == EINTR) {
        end_on_signal();
        if (g_key_mode_on) ::tcsetattr(STDIN_FILENO, TCSANOW, &g_key_mode);
        continue;
      }
      if (n < 0 && errno == EAGAIN) return true;
      if (n == 0 && mode_ == Mode::KeyTest) return true;  // no key yet
      eof_ = true;
      return false;
    }
  }

  // After an Escape: CONSOLE_ESCAPE when it was the Escape key alone, otherwise the sequence of a
  // cursor or function key is taken whole and its final byte returned ('D' for Left), 0 when
  // it has none.
  int escape_sequence() {
    if (available() == 0) fill(esc_wait_ms_);
    if (available() == 0) return CONSOLE_ESCAPE;
    if (static_cast<unsigned char>(in_[pos_]) == CONSOLE_ESCAPE)
      return CONSOLE_ESCAPE;  // pressed twice
    const int first = take();
    if (first == '[') {
      while (true) {
        if (available() == 0) fill(esc_wait_ms_);
        if (available() == 0) return 0;
        const int c = take();
        if (c >= 0x40 && c <= 0x7E) return c;
      }
    }
    if (first == 'O') {
      if (available() == 0) fill(esc_wait_ms_);
      if (available() > 0) return take();
    }
    return 0;
  }

  // A cursor or function key is one key without a character.
  int after_escape() {
    return escape_sequence() == CONSOLE_ESCAPE ? CONSOLE_ESCAPE : CONSOLE_NO_CHARACTER;
  }

  void echo(std::string_view bytes) {
    out_.append(bytes);
    flush();
  }

  // An answer line typed at the terminal, edited as DOS reads a line: Backspace and Left take
  // back the last character, other cursor and function keys do nothing, Enter ends the line.
  // The Escape key alone ends it at once as an Escape; a line full to max_length takes no more.
  // Characters are echoed as typed.
  std::optional<std::string> edit_line(std::size_t max_length) {
    set_mode(Mode::Line);
    std::string line;
    std::optional<std::string> result;
    while (true) {
      if (available() == 0 && !fill(-1)) {
        if (!line.empty()) result = line;
        break;
      }
      if (available() == 0) continue;
      const int c = take();
      if (c == '\r' || c == '\n') {
        echo("\r\n");
        result = line;
        break;
      }
      bool erase = c == LINE_BACKSPACE || c == LINE_DELETE;
      if (c == CONSOLE_ESCAPE) {
        const int key = escape_sequence();
        if (key == CONSOLE_ESCAPE) {
          echo("\r\n");
          result = line + static_cast<char>(CONSOLE_ESCAPE);
          break;
        }
        erase = key == LINE_LEFT;
      }
      if (erase) {
        if (line.empty()) continue;
        // A character typed in UTF-8 goes whole.
        while (line.size() > 1 && (static_cast<unsigned char>(line.back()) & 0xC0) == 0x80) {
          line.pop_back();
        }
        line.pop_back();
        echo("\b \b");
      } else if (c >= ' ' && c != LINE_DELETE && line.size() < max_length) {
        line.push_back(static_cast<char>(c));
        echo(std::string_view(&line.back(), 1));
      }
    }
    set_mode(Mode::KeyTest);
    return result;
  }

  // A carriage return and the line feed after it are one line end. True when a byte went.
  bool drop_line_feed_after_return() {
    if (!skip_line_feed_ || available() == 0) return false;
    skip_line_feed_ = false;
    if (in_[pos_] != '\n') return false;
    ++pos_;
    return true;
  }

  int stream_key() {
    do {
      while (available() == 0) {
        if (!fill(-1)) return CONSOLE_END_OF_INPUT;
      }
    } while (drop_line_feed_after_return());
    const int key = take();
    if (key == '\r') skip_line_feed_ = true;
    return key == '\r' || key == '\n' ? CONSOLE_ENTER : key;
  }

  bool terminal_;
  int esc_wait_ms_;
  Mode mode_ = Mode::User;
  std::string out_;
  uint64_t last_flush_ms_ = 0;
  std::string in_;
  std::size_t pos_ = 0;
  bool eof_ = false;
  bool skip_line_feed_ = false;
  uint64_t looked_ms_ = 0;
};

}  // namespace

std::unique_ptr<LineConsole> open_line_console() {
  return std::make_unique<StdConsole>();
}

}  // namespace plat
