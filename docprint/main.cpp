// VELDRO.EXE [document]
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

}  // namespace

int main(int argc, char** argv) {
  if (auto answered = plat::answer_command_line(argc, argv, USAGE)) return *answered;
  return plat::run_program(argc, argv, {}, [](const std::vector<std::string>& args) -> int {
    // A bad setting ends the run at once; the port itself is opened when the first byte is due.
    const std::optional<plat::PrinterSetting> setting = plat::printer_setting_from_environment();
    std::unique_ptr<plat::PrinterPort> printer;
    const std::unique_ptr<plat::LineConsole> console = plat::open_line_console();
    veldro::run_veldro(
        *console,
        [&]() -> plat::PrinterPort& {
          printer = plat::open_printer(setting);
          return *printer;
        },
        args);
  });
}
