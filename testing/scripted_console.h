// A line console for tests, whose keys and lines come from a script.
#pragma once

#include <cstddef>
#include <functional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

#include "platform/pc/line_console.h"

namespace plat {

// The console for tests: input is a script of bytes taken as a pipe gives them (a key is one
// byte, carriage return or line feed is Enter); output is kept. Reading past the end of the
// script throws ScriptExhausted, so that a test fails instead of hanging, unless end_input()
// was called, which makes the end of the script the end of input.
class ScriptedConsole final : public LineConsole {
 public:
  struct ScriptExhausted : std::runtime_error {
    using std::runtime_error::runtime_error;
  };

  // Bytes the user types.
  void input(std::string_view bytes);
  // Later input reaches the key-waiting test only once the output holds text (a user who
  // presses a key when a message appears); reading a key or a line goes on regardless.
  void input_after_output(std::string_view text);
  // Later input is not waiting when keys are tested, only when they are read (answers typed to
  // questions still to come).
  void input_later();
  void end_input();
  // Runs action once, as soon as the output holds text (the world changing when a message
  // appears: a printer switched on, a queue started).
  void when_output(std::string text, std::function<void()> action);
  std::size_t input_left() const;

  const std::string& output() const { return output_; }  // code page 437
  std::string output_utf8() const;

  void write(std::string_view text) override;
  int read_key() override;
  int read_key_echo() override;
  bool key_waiting() override;
  bool input_ended() override;
  std::optional<std::string> read_line(std::size_t max_length) override;

 private:
  struct Item {
    enum class Kind { Byte, AfterOutput, Later } kind;
    char byte = 0;
    std::string text;
  };
  void skip_marks();
  int take_byte(bool for_line);

  struct Trigger {
    std::string text;
    std::function<void()> action;
  };
  std::vector<Trigger> triggers_;
  std::vector<Item> script_;
  std::size_t next_ = 0;
  bool ended_ = false;
  std::string output_;
};

}  // namespace plat
