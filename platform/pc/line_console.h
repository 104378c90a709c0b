// The plain console of a line program: code page 437 text out on standard output (shown as
// UTF-8), lines in from standard input, and single keys. On a terminal the keys are unechoed
// and unbuffered while the console lives, so that keys typed ahead wait for the program as in
// the PC's keyboard buffer; a key is read in a raw mode that lasts for that key only (Ctrl-C is
// then a key), and the terminal is put back as the user had it at the end, also when a signal
// ends the program. When standard input is not a terminal, keys and lines come from
// the same byte stream, so that a dialog can be scripted through a pipe: a key is one byte,
// carriage return or line feed is Enter, and the key-waiting test only reports an Escape that is
// next in the stream (the other bytes are answers to later questions).
#pragma once

#include <cstddef>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

namespace plat {

// What read_key gives: the DOS console's character codes, not the keyboard's key words.
inline constexpr int CONSOLE_ENTER = 13;
inline constexpr int CONSOLE_ESCAPE = 27;
inline constexpr int CONSOLE_CTRL_C = 3;
inline constexpr int CONSOLE_NO_CHARACTER = 0;  // a function or cursor key
inline constexpr int CONSOLE_END_OF_INPUT = -1;

class LineConsole {
 public:
  virtual ~LineConsole() = default;

  // Code page 437 text.
  virtual void write(std::string_view text) = 0;
  // printf-style, into write.
  [[gnu::format(printf, 2, 3)]] void print(const char* format, ...);
  // Output still held back goes out now.
  virtual void flush() {}

  // The next key without echo: its character code (Enter is 13), CONSOLE_NO_CHARACTER for a key
  // without one, CONSOLE_END_OF_INPUT when input has ended.
  virtual int read_key() = 0;
  // The same, and the key's character is written.
  virtual int read_key_echo() = 0;
  // A key is waiting; read_key then takes it without waiting.
  virtual bool key_waiting() = 0;
  // Input has ended: nothing will come beyond what has been read so far (of which some may not
  // have been taken yet), so no key that is not already there will ever come.
  virtual bool input_ended() = 0;
  // One line without its line end, cut to max_length bytes; nullopt when input has ended.
  virtual std::optional<std::string> read_line(std::size_t max_length) = 0;
};

// The console of standard input and output.
std::unique_ptr<LineConsole> open_line_console();

}  // namespace plat
