// Choosing the dialog's presentation from INSTALL's options and the terminal, and running the
// installation with it.
#include "installer/sequence/dialog_options.h"

#include <cstdio>
#include <memory>
#include <string_view>

#include "installer/dialog/answer_dialog.h"
#include "installer/dialog/line_dialog.h"
#include "installer/sequence/answer_keys.h"
#include "installer/sequence/main_sequence.h"
#include "platform/host_file.h"
#include "platform/pc/clock.h"

namespace {

// The value of an option that takes one: "--answers FILE" or "--answers=FILE".
std::optional<std::string> option_value(std::string_view name, int argc, char** argv, int& i) {
  const std::string_view arg = argv[i];
  if (arg == name) {
    if (i + 1 >= argc) return std::nullopt;
    // Moves the caller's index on to the file name, so that the option loop does not take it for
    // an argument of its own.
    return std::string(argv[++i]);
  }
  // Relies on is_named having accepted arg, so an equals sign follows the name. For
  // "--answers=A.TXT" the name has 9 characters and the value starts at 10; "--answers=" gives an
  // empty value, which the caller refuses.
  return std::string(arg.substr(name.size() + 1));
}

// The character after the name must be an equals sign, so "--answersX" does not match; the length
// test comes first to keep that index inside arg.
bool is_named(std::string_view arg, std::string_view name) {
  return arg == name || (arg.size() > name.size() && arg.substr(0, name.size()) == name &&
                         arg[name.size()] == '=');
}

// The name is printed with its length because a string_view need not end in a null.
int refuse(const plat::CommandUsage& usage, const std::string& why) {
  std::fprintf(stderr, "%.*s: %s\n", static_cast<int>(usage.name.size()), usage.name.data(),
               why.c_str());
  return plat::EXIT_USAGE;
}

// Makes the run's presentation the given one while it lives.
class ActiveDialog {
 public:
  // The destructor takes the pointer back even when the run throws, so it never outlasts the
  // dialog. Copying is barred because a copy's end would clear it early.
  explicit ActiveDialog(Dialog& d) { set_dialog(&d); }
  ~ActiveDialog() { set_dialog(nullptr); }
  ActiveDialog(const ActiveDialog&) = delete;
  ActiveDialog& operator=(const ActiveDialog&) = delete;
};

}  // namespace

// Arguments are taken from left to right and the first one answered or refused ends the reading.
// When an option is repeated, the last file given counts.
std::variant<DialogOptions, int> read_dialog_options(int argc, char** argv,
                                                     const plat::CommandUsage& usage) {
  DialogOptions options;
  options.rest.emplace_back(argc > 0 ? argv[0] : "INSTALL.EXE");
  for (int i = 1; i < argc; ++i) {
    const std::string_view arg = argv[i];
    if (auto answered = plat::answer_standard_option(arg, usage)) return *answered;
    if (arg == "--plain") {
      options.plain = true;
    } else if (is_named(arg, "--answers") || is_named(arg, "--save-answers")) {
      const bool reading = is_named(arg, "--answers");
      const std::optional<std::string> file =
          option_value(reading ? "--answers" : "--save-answers", argc, argv, i);
      // arg still views the option itself, although option_value may have moved i on to the next
      // argument.
      if (!file || file->empty()) return refuse(usage, std::string(arg) + " needs a file");
      if (!reading) {
        options.save_to = *file;
        continue;
      }
      // Read and checked now, so that a faulty answer file stops the run before the installation
      // starts.
      auto read = read_answer_file(*file, installer_answer_keys());
      if (auto* fault = std::get_if<std::string>(&read)) return refuse(usage, *fault);
      options.answers = std::get<Answers>(std::move(read));
    } else if (plat::is_option(arg)) {
      return plat::refuse_option(arg, usage);
    } else {
      options.rest.emplace_back(arg);
    }
  }
  return options;
}

int run_with_dialog(const DialogOptions& options, const std::vector<std::string>& args) {
  // Declared before the presentation, which is built on it, and so destroyed after it.
  std::unique_ptr<plat::LineConsole> console;
  std::unique_ptr<Dialog> presentation;
  // Answers take precedence when --plain is given as well.
  if (options.answers) {
    // Nobody reads the screens, so their pauses are not waited for either.
    plat::set_pace_percent(0);
    console = plat::open_line_console();
    presentation = std::make_unique<AnswerDialog>(*console, *options.answers);
  } else if (options.plain || plat::lines_wanted_here()) {
    console = plat::open_line_console();
    presentation =
        std::make_unique<LineDialog>(*console, static_cast<std::size_t>(plat::output_width()),
                                     plat::pace_percent() != 0, !plat::input_is_terminal());
  }
  // Without a presentation of its own the run keeps the current dialog, fetched here before
  // ActiveDialog replaces it.
  Dialog& shown = presentation ? *presentation : dialog();
  SavedAnswers saved(shown);
  Dialog& used = options.save_to.empty() ? shown : static_cast<Dialog&>(saved);
  // Declared last and so destroyed first: the dialog is unset before saved and the presentation
  // go.
  const ActiveDialog active(used);

  const int code = run_installer(args);
  // The answers are written whatever code the run returned, but not when it throws. A failed write
  // is only reported and leaves the exit code as it is.
  if (!options.save_to.empty()) {
    const std::string fault = write_answer_file(options.save_to, saved.answers());
    if (!fault.empty()) std::fprintf(stderr, "INSTALL.EXE: %s\n", fault.c_str());
  }
  return code;
}
