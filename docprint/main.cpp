// VELDRO.EXE [document]
#include "docprint/veldro.h"
#include "platform/exit.h"

int main(int argc, char** argv) {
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
