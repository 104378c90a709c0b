// A program run in a pseudo-terminal of 80 x 25 as a user runs it: the driver watches the
// screen (through a model of the terminal) and types each answer once the question it
// belongs to is on the screen. It notes when the first question appeared, how long the
// screen took to answer single keys, and what the whole process cost.
#pragma once

#include <filesystem>
#include <string>
#include <vector>

#include "figures.h"

namespace bench {

struct DialogStep {
  std::string wait_for;  // text that shows the question is on the screen
  // Keys typed one at a time before the answer, each once the screen has answered the one
  // before: the time from each to the last byte of the screen's answer is noted.
  std::vector<std::string> timed_keys;
  std::string answer;  // bytes typed as the answer
  // Before the keys, the question is left this long on the screen and the processor time the
  // program takes meanwhile noted: a program waiting for a key should take none.
  double idle_ms = 0;
};

struct PtyProgram {
  std::filesystem::path exe;
  std::vector<std::string> args;
  std::filesystem::path cwd;
  std::vector<std::string> env;  // the whole environment, NAME=value
};

struct PtyRun {
  Usage usage;
  int exit_code = -1;
  double first_question_ms = 0;  // start to the first step's text on the screen
  std::vector<double> shown_ms;  // start to each step's text on the screen
  // The program's own largest resident set (VmHWM) at its last question, where it has done
  // all its work; usage.peak_mib is the largest among it and the programs it started.
  double own_peak_mib = 0;
  std::vector<double> key_answer_ms;    // one per timed key
  double idle_ms = 0, idle_cpu_ms = 0;  // time left waiting at questions, processor time then
  std::string screen;                   // the last screen, for a report of what went wrong
};

// Throws std::runtime_error when the program cannot be started, a question does not come
// within timeout_ms or the program ends before the last step.
PtyRun run_in_pty(const PtyProgram& program, const std::vector<DialogStep>& steps,
                  double timeout_ms);

}  // namespace bench
