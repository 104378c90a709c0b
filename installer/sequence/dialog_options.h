// INSTALL's own options, which choose the dialog's presentation: --answers FILE (no terminal,
// every answer from FILE), --plain (the dialog as lines; also by itself where the terminal
// cannot draw the screens) and --save-answers FILE (the answers given, kept in FILE).
#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <variant>
#include <vector>

#include "installer/dialog/answer_file.h"
#include "platform/command_line.h"

struct DialogOptions {
  std::optional<Answers> answers;  // read and checked
  std::filesystem::path save_to;   // empty: not kept
  bool plain = false;
  std::vector<std::string> rest;  // the other arguments, argv[0] first
};

// The options, or the exit code when an argument was answered (--help) or refused (an unknown
// option, a missing file name, an answer file that fails its check: one line on standard error,
// exit code 2).
std::variant<DialogOptions, int> read_dialog_options(int argc, char** argv,
                                                     const plat::CommandUsage& usage);

// The installation with the presentation the options chose; the exit code.
int run_with_dialog(const DialogOptions& options, const std::vector<std::string>& args);
