// A program in a real terminal: a tmux server of the test's own with one session, whose pane
// runs a shell command. Keys are sent by tmux's names for them, the pane is read back as text
// (with its colours where asked), and a test waits for a text to show.
#pragma once

#include <filesystem>
#include <string>

namespace plat::testing {

class TmuxSession {
 public:
  // Whether tmux is installed.
  static bool available();

  // Servers on sockets named after socket_name, each reading its settings from config (a file
  // of tmux commands). Nothing runs before start.
  explicit TmuxSession(std::string socket_name,
                       std::filesystem::path config = std::filesystem::path("/dev/null"));
  ~TmuxSession();
  TmuxSession(const TmuxSession&) = delete;
  TmuxSession& operator=(const TmuxSession&) = delete;

  // Starts a server with a window of cols x rows whose pane runs command (a shell command);
  // false when tmux could not. Each start gets a server of its own: one that is still going
  // away cannot take it.
  bool start(const std::string& command, int cols, int rows);
  // Ends the server and all that runs in it.
  void stop();

  // The pane's rows, with history_rows rows of the history above them; styled: with the
  // colours and attributes as the escape sequences that set them.
  std::string capture(bool styled = false, int history_rows = 0) const;
  // Keys by tmux's names ("Escape", "C-c", "-l 'é'"), as the shell reads them.
  void send_keys(const std::string& names) const;
  // text typed character by character.
  void send_text(const std::string& text) const;
  // The window's new size: the program learns it as from a terminal emulator.
  void resize(int cols, int rows) const;
  // Reads the pane (and history_rows of its history) until it shows text, for 10 s at most.
  bool wait_for(const std::string& text, int history_rows = 0) const;

 private:
  // Runs tmux with args (as the shell reads them) on the server; its standard output.
  std::string tmux(const std::string& args, int* status = nullptr) const;

  std::string name_;
  std::filesystem::path config_;
  std::string socket_;  // the running server's; empty when none runs
  int starts_ = 0;
};

}  // namespace plat::testing
