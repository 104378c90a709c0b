// VELDRO.EXE [document]
#include <future>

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
    // A bad setting ends the run at once. Without one, the print server is asked for its
    // default destination while the opening text goes out (for two seconds at most); the port
    // itself is opened when it is first needed.
    std::optional<plat::PrinterSetting> setting = plat::printer_setting_from_environment();
    std::future<plat::PrinterSetting> default_setting;
    if (!setting) default_setting = std::async(std::launch::async, plat::default_printer_setting);
    auto decided = [&]() -> const plat::PrinterSetting& {
      if (!setting) setting = default_setting.get();
      return *setting;
    };
    std::unique_ptr<plat::PrinterPort> printer;
    const std::unique_ptr<plat::LineConsole> console = plat::open_line_console();
    veldro::run_veldro(
        *console,
        [&]() -> plat::PrinterPort& {
          printer = plat::open_printer(decided());
          return *printer;
        },
        args, [&] { return decided().for_want_of_a_printer; });
  });
}
