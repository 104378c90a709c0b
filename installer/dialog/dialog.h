// The installer's one dialog: every question described once as a step (its answer file key, the
// window's title and text, the question, its choices and the answer Enter gives), and the
// presentation that puts the steps to the user. Three presentations share the steps: the
// screens (the code that draws them stays where it always was and is handed in), lines for
// screen readers, serial consoles and logs, and answers read from a file.
#pragma once

#include <functional>
#include <string>
#include <string_view>
#include <vector>

// One choice of a step: the name an answer file gives it and the text a person reads.
struct DialogChoice {
  std::string name{};   // "TNC2", "colour", "9600"
  std::string label{};  // "Standard TAPR TNCs incl TNC 2, ...", empty: the name says it
};

struct DialogStep {
  std::string_view key{};               // the answer file's key; empty: not kept in one
  std::string_view title{};             // the window's title, empty for none
  std::vector<std::string> text{};      // the window's text, line by line
  std::string question{};               // the question itself
  std::vector<DialogChoice> choices{};  // empty: a free answer such as a location
  bool menu = false;                    // the choices are numbered menu items
  bool list_values = true;              // false: the question names its values ("(Y/N)")
  std::string fallback{};               // the answer Enter gives
  bool has_default = true;              // false: Enter alone answers nothing
  bool from_file = true;                // false: only a person can answer (a diskette by hand)
  int unanswered_exit = 0;              // the exit code when no answer can be had
};

// The answer to a question on the screens, as an answer file writes it.
using ScreenQuestion = std::function<std::string()>;

class Dialog {
 public:
  virtual ~Dialog() = default;
  // Whether the screens are drawn and their keys read.
  [[nodiscard]] virtual bool on_screen() const = 0;
  // The answer to step, in the answer file's form (a choice's name, or the text typed). The
  // screen presentation asks through screen; the others never call it.
  virtual std::string ask(const DialogStep& step, const ScreenQuestion& screen) = 0;
  // A message or a window's line of text, said once.
  virtual void say(std::string_view line) = 0;
  // A window's text that stands for itself (the introduction): said where lines are read.
  virtual void show_text(std::string_view title, const std::vector<std::string>& lines) = 0;
  // A key pause after a message: where lines are read, "Press Enter to go on".
  virtual void pause() = 0;
  // An answer given on the screens without a question of its own (the settings form's fields).
  virtual void record(std::string_view key, std::string_view value) = 0;
};

// The run's presentation; the screens until set_dialog names another.
Dialog& dialog();
// Makes d the run's presentation (nullptr: the screens). The caller keeps ownership.
void set_dialog(Dialog* d);

// The choice named by answer (a number counts from 1 in a menu, a name in any case), or -1.
int find_choice(const DialogStep& step, std::string_view answer);
