// VELDRO.EXE [document]
#include <cstdint>
#include <optional>

#include "docprint/veldro.h"
#include "platform/command_line.h"
#include "platform/exit.h"

namespace {

constexpr plat::CommandUsage USAGE{"VELDRO.EXE", R"(Usage: VELDRO.EXE [DOCUMENT]
Prints a Qurel document: counts its form-feed separated pages, then asks whether the printer
has the IBM extended characters, for normal, odd or even pages, a top margin and the page
range. DOCUMENT is a DOS name (MAN01.DOC, DOCS\MAN01.DOC, C:\QUREL\QUREL.DOC); without one it
asks for it. The veldro command takes a Linux path instead.

The printer is QUREL_PRINTER: file:PATH, device:PATH, lp, lp:QUEUE or socket:HOST:PORT;
unset, the CUPS default destination where a CUPS server answers, else the file LPT1 here.

Options:
  -h, --help, /?   show this text
  --version        show the version

Exit codes: 0 the dialog ended, 1 printing was given up.
)"};

// The first question comes after at most this long without the server's answer.
constexpr uint64_t FIRST_QUESTION_WITHIN_MS = 2000;
// How often a wait for the server's answer looks for a signal.
constexpr uint64_t WAIT_SLICE_MS = 50;

}  // namespace

int main(int argc, char** argv) {
  if (auto answered = plat::answer_command_line(argc, argv, USAGE)) return *answered;
  return plat::run_program(argc, argv, {}, [](const std::vector<std::string>& args) -> int {
    // A bad setting ends the run at once. Without one, the print server is asked for its
    // default destination while the opening text goes out; the first question waits for the
    // answer two seconds at most, and an answer that comes later is still taken when the port
    // is first needed. The port itself is opened then.
    std::optional<plat::PrinterSetting> setting = plat::printer_setting_from_environment();
    std::optional<plat::DefaultPrinterQuestion> question;
    if (!setting) question.emplace();
    const std::unique_ptr<plat::LineConsole> console = plat::open_line_console();
    auto known_within = [&](uint64_t wait_ms) {
      if (!setting) setting = question->setting(wait_ms);
      return setting.has_value();
    };
    // While the server has not answered, a signal still ends the program within a moment.
    auto decided = [&]() -> const plat::PrinterSetting& {
      while (!known_within(WAIT_SLICE_MS)) console->key_waiting();
      return *setting;
    };
    std::unique_ptr<plat::PrinterPort> printer;
    veldro::run_veldro(
        *console,
        [&]() -> plat::PrinterPort& {
          printer = plat::open_printer(decided());
          return *printer;
        },
        args,
        [&](bool needed_now) -> std::optional<bool> {
          if (!needed_now && !known_within(FIRST_QUESTION_WITHIN_MS)) return std::nullopt;
          return decided().for_want_of_a_printer;
        });
  });
}
