// Answers from a file, and answers kept for one.
#include "installer/dialog/answer_dialog.h"

#include <utility>

#include "installer/state/exit_paths.h"

namespace {

// Answers each step from the parsed answers instead of a person, or keeps what another
// presentation answers. AnswerDialog looks the step's key up, falls back on the step's default and
// otherwise ends the run through give_up; SavedAnswers passes the question on and stores the
// result under the key. The keys in asked_ are never cleared, so one AnswerDialog serves one run.
std::string_view without_blanks(std::string_view s) {
  while (!s.empty() && s.front() == ' ') s.remove_prefix(1);
  while (!s.empty() && s.back() == ' ') s.remove_suffix(1);
  return s;
}

}  // namespace

AnswerDialog::AnswerDialog(plat::LineConsole& console, Answers answers)
    : console_(console), answers_(std::move(answers)) {}

void AnswerDialog::give_up(const DialogStep& step, std::string_view why) {
  std::string line = "INSTALL.EXE: ";
  line += why;
  line += ": ";
  line += without_blanks(step.question.empty() ? step.title : step.question);
  line += "\n";
  console_.write(line);
  console_.flush();
  leave_program(step.unanswered_exit);
}

std::string AnswerDialog::ask(const DialogStep& step, const ScreenQuestion&) {
  // insert reports false for a key already in the set, so a second question for it ends the run
  // instead of getting the same refused answer for ever. Steps without a key skip this check.
  if (!step.key.empty() && !asked_.insert(std::string(step.key)).second)
    give_up(step, std::string(step.key) + " was not taken");
  const std::string* given = step.key.empty() ? nullptr : find_answer(answers_, step.key);
  std::string answer;
  if (given != nullptr) {
    answer = *given;
  } else if (step.has_default && step.from_file) {
    answer = step.fallback;
  } else {
    give_up(step, step.key.empty() ? std::string("no answer can be given")
                                   : "no answer for " + std::string(step.key));
  }
  say(std::string(without_blanks(step.question.empty() ? step.title : step.question)) + " " +
      answer);
  return answer;
}

void AnswerDialog::say(std::string_view line) {
  line = without_blanks(line);
  if (line.empty()) return;
  console_.write(line);
  console_.write("\n");
  console_.flush();
}

std::string SavedAnswers::ask(const DialogStep& step, const ScreenQuestion& screen) {
  std::string answer = presentation_.ask(step, screen);
  // Replaces an earlier value, so a question asked again leaves its last answer, once.
  if (!step.key.empty()) set_answer(answers_, step.key, answer);
  return answer;
}

void SavedAnswers::record(std::string_view key, std::string_view value) {
  set_answer(answers_, key, value);
}
