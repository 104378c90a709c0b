// The headless face for tests: an in-memory screen, a scripted keyboard, a virtual clock that
// records the pauses, a log of sounds and of child starts, and drives over temporary folders.
// A program that waits for a key the script does not have throws KeysExhausted with the screen
// in its message, so the test fails instead of hanging.
#pragma once

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <initializer_list>
#include <map>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

#include "platform/dos/dos_drives.h"
#include "platform/pc/start_result.h"

namespace plat::headless {

struct KeysExhausted : std::runtime_error {
  using std::runtime_error::runtime_error;
};

struct SoundEvent {
  uint64_t at_ms;  // virtual time
  int hz;          // 0 = speaker off
};

struct ChildStart {
  std::string program;            // the program file's DOS name, "LIST.COM"
  std::vector<std::string> args;  // args[0] first
  std::string dos_directory;      // current drive and directory, "A:\KIT"
};

// One test's platform. While it lives the headless face is active, the screen is blank in
// attribute 0x07, the keyboard empty, the clock at 0 and no drive is mapped. The destructor
// removes its temporary folders and puts the plain face back.
class Session {
 public:
  Session();
  ~Session();
  Session(const Session&) = delete;
  Session& operator=(const Session&) = delete;

  // Keyboard script: key words in enhanced form, taken in order. A scripted key is typed as
  // soon as the program looks at an empty keyboard, one key at a time.
  void keys(std::initializer_list<uint16_t> key_words);
  void key(uint16_t key_word);
  // A key that the user types only once the program waits for one (reads a key, or keeps
  // checking an empty keyboard in a loop): a program that empties the keyboard at its start
  // does not swallow it.
  void key_at_wait(uint16_t key_word);
  // Text as the key words that type its characters on a US keyboard ('\r' is Enter).
  void type(std::string_view text);
  // As type, each key typed only once the program waits for one (as key_at_wait).
  void type_at_wait(std::string_view text);
  std::size_t keys_left() const;
  // Whether the keyboard BIOS has the enhanced services (it has unless told otherwise).
  void extended_keyboard(bool present);

  // A termination request (signal) that has come by the check-th look the file work takes
  // between its blocks (counted from now, from 1): that look ends the program as the terminal
  // face does, 128 + signal. 0 for none.
  void end_at_check(int check, int signal);
  // The looks taken since the last end_at_check (or the start).
  int ending_checks() const;

  // Runs body; returns its exit code when it ends through exit_program, nullopt when it
  // returns normally.
  std::optional<int> run(const std::function<void()>& body);

  // Screen: 25 rows of 80 characters joined by '\n', code page 437 shown as UTF-8.
  std::string screen_text() const;
  std::string row_text(int row) const;                     // one row, UTF-8
  std::string text_at(int row, int col, int count) const;  // raw code page 437 bytes
  uint8_t ch(int row, int col) const;
  uint8_t attr(int row, int col) const;

  uint64_t now_ms() const;
  // Every pause as taken, in ms: the first PAUSES_KEPT of them. A program waiting on something
  // outside the session (a print server's job) pauses on every poll, and the virtual clock
  // never waits: it polls as fast as it can for as long as the outside takes.
  static constexpr std::size_t PAUSES_KEPT = std::size_t{1} << 20;
  const std::vector<uint32_t>& pauses() const;
  const std::vector<SoundEvent>& sounds() const;
  int sound_patterns() const;
  void clear_logs();  // pauses and sounds

  // Child programs: each start of a program file that exists is logged; the result is the one
  // scripted for its DOS file name, in any case (Started by default); action runs in place of
  // the child.
  void on_child(std::string_view dos_name, StartResult result, std::function<void()> action = {});
  const std::vector<ChildStart>& children() const;

  // A fresh temporary host folder, removed with the session.
  std::filesystem::path folder(std::string_view name);
  // Maps a drive to a folder (a new temporary one when folder is empty) and returns the folder.
  std::filesystem::path drive(char letter, dos::DiskType type = dos::DiskType::Hard,
                              std::optional<uint32_t> fixed_free = {},
                              std::filesystem::path folder = {});

 private:
  struct State;
  State* state_;
};

}  // namespace plat::headless
