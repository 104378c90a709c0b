/*
 * Drives a private tmux server through shell commands: the public calls build an argument string,
 * and tmux() adds the socket and the settings file and runs it. start gives socket_ its name, so
 * it comes before keys, captures and resizes; stop empties it again, and the destructor stops
 * whatever still runs. Waiting for a text is done by capturing the pane again and again.
 */
#include "testing/tmux_session.h"

#include <chrono>
#include <cstdlib>
#include <thread>
#include <utility>

#include "testing/shell_command.h"

namespace plat::testing {
namespace {

constexpr const char* SESSION = "test";
constexpr auto SHOW_WITHIN = std::chrono::seconds(10);
constexpr auto LOOK_EVERY = std::chrono::milliseconds(20);

}  // namespace

bool TmuxSession::available() {
  return std::system("command -v tmux >/dev/null 2>&1") == 0;
}

TmuxSession::TmuxSession(std::string socket_name, std::filesystem::path config)
    : name_(std::move(socket_name)), config_(std::move(config)) {}

TmuxSession::~TmuxSession() {
  stop();
}

// args reach the shell unquoted, so a caller quotes whatever the shell must not split or expand.
// Errors go to /dev/null; a caller that needs to know of a failure passes status.
std::string TmuxSession::tmux(const std::string& args, int* status) const {
  // tmux itself in a UTF-8 locale, so that it reads and captures every character; outside a
  // tmux the developer may be running the tests in.
  const ShellRun run =
      run_shell("env -u TMUX LC_ALL=C.UTF-8 tmux -L " + shell_quoted(socket_) + " -f " +
                shell_quoted(config_.string()) + " " + args + " 2>/dev/null");
  if (status != nullptr) *status = run.status;
  return run.output;
}

bool TmuxSession::start(const std::string& command, int cols, int rows) {
  stop();
  // The first start of "x" uses socket "x-1", the next "x-2".
  socket_ = name_ + "-" + std::to_string(++starts_);
  int status = -1;
  tmux(std::string("new-session -d -s ") + SESSION + " -x " + std::to_string(cols) + " -y " +
           std::to_string(rows) + " " + shell_quoted(command),
       &status);
  return status == 0;
}

void TmuxSession::stop() {
  // An empty socket_ means there is no server to end, so stop can be called before start and twice
  // in a row.
  if (!socket_.empty()) tmux("kill-server");
  socket_.clear();
}

std::string TmuxSession::capture(bool styled, int history_rows) const {
  std::string args = std::string("capture-pane -p -t ") + SESSION;
  if (styled) args += " -e";
  if (history_rows > 0) args += " -S -" + std::to_string(history_rows);
  return tmux(args);
}

void TmuxSession::send_keys(const std::string& names) const {
  tmux(std::string("send-keys -t ") + SESSION + " " + names);
}

void TmuxSession::send_text(const std::string& text) const {
  // With -l tmux types the characters as they are: "Enter" becomes five letters, not the key.
  send_keys("-l " + shell_quoted(text));
}

void TmuxSession::resize(int cols, int rows) const {
  tmux(std::string("resize-window -t ") + SESSION + " -x " + std::to_string(cols) + " -y " +
       std::to_string(rows));
}

bool TmuxSession::wait_for(const std::string& text, int history_rows) const {
  const auto until = std::chrono::steady_clock::now() + SHOW_WITHIN;
  while (std::chrono::steady_clock::now() < until) {
    // The pane comes back row by row, so a text that wraps onto a second row is not found.
    if (capture(false, history_rows).find(text) != std::string::npos) return true;
    std::this_thread::sleep_for(LOOK_EVERY);
  }
  return false;
}

}  // namespace plat::testing
