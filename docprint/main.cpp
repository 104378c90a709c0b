// VELDRO.EXE [document]
#include "docprint/veldro.h"
#include "platform/exit.h"

int main(int argc, char** argv) {
  return plat::run_program(argc, argv, {}, [](const std::vector<std::string>& args) -> int {
    const std::unique_ptr<plat::PrinterPort> printer = plat::open_printer_from_environment();
    const std::unique_ptr<plat::LineConsole> console = plat::open_line_console();
    veldro::run_veldro(*console, *printer, args);
  });
}
