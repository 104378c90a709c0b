// The dialog as lines on the line console.
#include "installer/dialog/line_dialog.h"

#include <cstdio>

#include "installer/state/exit_paths.h"

namespace {

// Puts steps to the user as wrapped lines and turns typed lines into answers. ask presents a step
// once, then prompts, reads and checks through answer_of until a line answers it; when the input
// ends, it takes the default or leaves the program. Apart from the prompts, text goes through put,
// which keeps it within width_.
constexpr std::size_t LONGEST_ANSWER = 65;

std::string_view without_blanks(std::string_view s) {
  while (!s.empty() && s.front() == ' ') s.remove_prefix(1);
  while (!s.empty() && s.back() == ' ') s.remove_suffix(1);
  return s;
}

// The question as it is asked: the highlighted item or Enter's answer in brackets.
std::string asked(const DialogStep& step) {
  std::string q(without_blanks(step.question));
  if (step.has_default && !step.fallback.empty()) {
    if (!q.empty()) q += ' ';
    std::string shown = step.fallback;
    if (step.menu) {
      // A menu shows its default as the number to type: a fallback naming the third choice appears
      // as [3]. One that matches no choice is shown as it stands.
      const int i = find_choice(step, step.fallback);
      if (i >= 0) shown = std::to_string(i + 1);
    }
    q += "[" + shown + "]";
  }
  return q + " ";
}

}  // namespace

std::vector<std::string> wrapped_lines(std::string_view text, std::size_t width) {
  std::vector<std::string> lines;
  // With a width of 0 nothing would be cut off in a pass and the loop would not end.
  if (width == 0) width = 1;
  do {
    if (text.size() <= width) {
      lines.emplace_back(text);
      break;
    }
    // The search starts at width itself, so a word that exactly fills the line stays whole: "abcd
    // efgh" at width 4 is cut at the blank at 4 into "abcd" and "efgh".
    std::size_t cut = text.rfind(' ', width);
    // A blank at 0 is no use as a cut, since it would give an empty line.
    if (cut == std::string_view::npos || cut == 0) cut = width;
    lines.emplace_back(without_blanks(text.substr(0, cut)));
    text.remove_prefix(cut);
    while (!text.empty() && text.front() == ' ') text.remove_prefix(1);
  } while (!text.empty());
  return lines;
}

// One column is kept free, so a width of 80 gives lines of at most 79 characters; widths of 0 and
// 1 both give 1.
LineDialog::LineDialog(plat::LineConsole& console, std::size_t width, bool pauses, bool end_answers)
    : console_(console),
      width_(width > 1 ? width - 1 : 1),
      pauses_(pauses),
      end_answers_(end_answers) {}

std::optional<std::string> LineDialog::read_answer() {
  // The prompt has no line break, so it must be flushed before the read waits.
  console_.flush();
  std::optional<std::string> typed = console_.read_line(LONGEST_ANSWER);
  // At the end of the input no Enter has ended the prompt's line, so the break is written here
  // even when end_answers_ is false.
  if (!typed || end_answers_) console_.write("\n");
  return typed;
}

void LineDialog::put(std::string_view text) {
  for (const std::string& line : wrapped_lines(text, width_)) {
    console_.write(line);
    console_.write("\n");
  }
}

void LineDialog::present(const DialogStep& step) {
  if (!step.title.empty()) put(without_blanks(step.title));
  for (const std::string& line : step.text) put(without_blanks(line));
  if (step.menu) {
    for (std::size_t i = 0; i < step.choices.size(); ++i) {
      const DialogChoice& c = step.choices[i];
      const std::string number = std::to_string(i + 1);
      std::string item =
          number + ". " + std::string(without_blanks(c.label.empty() ? c.name : c.label));
      if (c.name != number) item += " (" + c.name + ")";
      put(item);
    }
  } else if (step.list_values && !step.choices.empty()) {
    std::string values = "(";
    for (const DialogChoice& c : step.choices) {
      // The opening parenthesis is already counted, so a size above 1 means a value has been
      // written.
      if (values.size() > 1) values += ", ";
      values += c.name;
      if (!c.label.empty()) {
        values += ' ';
        values.append(without_blanks(c.label));
      }
    }
    put(values + ")");
  }
}

// Returns a choice's own name whatever was typed: "2" in a menu gives the second choice's name.
// nullopt makes ask prompt again.
std::optional<std::string> LineDialog::answer_of(const DialogStep& step,
                                                 std::string_view typed) const {
  typed = without_blanks(typed);
  if (typed.empty()) {
    if (step.has_default) return step.fallback;
    return std::nullopt;
  }
  if (step.choices.empty()) return std::string(typed);
  const int i = find_choice(step, typed);
  if (i < 0) return std::nullopt;
  return step.choices[static_cast<std::size_t>(i)].name;
}

std::string LineDialog::ask(const DialogStep& step, const ScreenQuestion&) {
  present(step);
  for (;;) {
    // The prompt stays on the line the answer is typed on, so it is not wrapped.
    console_.write(asked(step));
    const std::optional<std::string> typed = read_answer();
    // No further line will come, so asking again would loop for ever.
    if (!typed) {
      if (step.has_default) return step.fallback;
      put(std::string(without_blanks(step.question)));
      console_.flush();
      leave_program(step.unanswered_exit);
    }
    if (std::optional<std::string> answer = answer_of(step, *typed)) return *answer;
  }
}

void LineDialog::say(std::string_view line) {
  line = without_blanks(line);
  if (line.empty()) return;
  put(line);
  console_.flush();
}

void LineDialog::show_text(std::string_view title, const std::vector<std::string>& lines) {
  if (!title.empty()) put(without_blanks(title));
  for (const std::string& line : lines) {
    const std::string_view text = without_blanks(line);
    // put would write an empty line for an empty text.
    if (!text.empty()) put(text);
  }
  console_.flush();
}

void LineDialog::pause() {
  if (!pauses_) return;
  console_.write("Press Enter to go on ");
  // What is typed is dropped, and the end of the input ends the pause too.
  read_answer();
}
