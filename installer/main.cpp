// INSTALL.EXE: the installer on the real terminal.
#include "installer/sequence/main_sequence.h"
#include "platform/exit.h"
#include "platform/terminal/terminal.h"

int main(int argc, char** argv) {
  return plat::run_program(argc, argv, plat::make_terminal_face, run_installer);
}
