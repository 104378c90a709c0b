// The dialog as lines, for screen readers, braille displays, serial consoles and logs: a
// window's title and text, then the question with its default in brackets; menus as numbered
// items, values listed, pauses as "Press Enter to go on". No cursor movement, no colour, and
// no line longer than the terminal.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "installer/dialog/dialog.h"
#include "platform/pc/line_console.h"

// text cut at blanks into lines of at most width characters (a longer word is cut where it
// must be); an empty text is one empty line.
std::vector<std::string> wrapped_lines(std::string_view text, std::size_t width);

class LineDialog final : public Dialog {
 public:
  // pauses: whether key pauses wait for Enter (not at pace 0); end_answers: whether a line end
  // follows each answer read (the input does not echo, as a pipe does not).
  LineDialog(plat::LineConsole& console, std::size_t width, bool pauses, bool end_answers);

  [[nodiscard]] bool on_screen() const override { return false; }
  std::string ask(const DialogStep& step, const ScreenQuestion& screen) override;
  void say(std::string_view line) override;
  void show_text(std::string_view title, const std::vector<std::string>& lines) override;
  void pause() override;
  void record(std::string_view, std::string_view) override {}

 private:
  void put(std::string_view text);
  std::optional<std::string> read_answer();
  void present(const DialogStep& step);
  // The answer to step from one typed line; nullopt when the line answers nothing.
  std::optional<std::string> answer_of(const DialogStep& step, std::string_view typed) const;

  plat::LineConsole& console_;
  std::size_t width_;
  bool pauses_;
  bool end_answers_;
};
