// The dialog answered from a file, with no terminal: each answer, message and installed file
// one line on standard output, no pause waits; a question the file leaves out takes Enter's
// answer, and one without a default ends the run with the installer's exit code for it. A
// question asked again (its answer was refused) ends the run the same way.
// SavedAnswers keeps the answers of another presentation for a file that repeats the run.
#pragma once

#include <set>
#include <string>

#include "installer/dialog/answer_file.h"
#include "installer/dialog/dialog.h"
#include "platform/pc/line_console.h"

class AnswerDialog final : public Dialog {
 public:
  AnswerDialog(plat::LineConsole& console, Answers answers);

  [[nodiscard]] bool on_screen() const override { return false; }
  std::string ask(const DialogStep& step, const ScreenQuestion& screen) override;
  void say(std::string_view line) override;
  void show_text(std::string_view, const std::vector<std::string>&) override {}
  void pause() override {}
  void record(std::string_view, std::string_view) override {}

 private:
  [[noreturn]] void give_up(const DialogStep& step, std::string_view why);

  plat::LineConsole& console_;
  Answers answers_;
  std::set<std::string, std::less<>> asked_;
};

class SavedAnswers final : public Dialog {
 public:
  explicit SavedAnswers(Dialog& presentation) : presentation_(presentation) {}

  [[nodiscard]] bool on_screen() const override { return presentation_.on_screen(); }
  std::string ask(const DialogStep& step, const ScreenQuestion& screen) override;
  void say(std::string_view line) override { presentation_.say(line); }
  void show_text(std::string_view title, const std::vector<std::string>& lines) override {
    presentation_.show_text(title, lines);
  }
  void pause() override { presentation_.pause(); }
  void record(std::string_view key, std::string_view value) override;

  [[nodiscard]] const Answers& answers() const { return answers_; }

 private:
  Dialog& presentation_;
  Answers answers_;
};
