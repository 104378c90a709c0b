// INSTALL.EXE: the installer on the real terminal.
#include "installer/sequence/main_sequence.h"
#include "installer/status/status_messages.h"
#include "platform/command_line.h"
#include "platform/exit.h"
#include "platform/terminal/terminal.h"

namespace {

constexpr plat::CommandUsage USAGE{"INSTALL.EXE", R"(Usage: INSTALL.EXE
Installs Qurel 6 from its distribution kit in this terminal: shows the kit's READ.ME and
INSTALL.DOC (and prints it on request), asks where the distribution files are (the program's
own drive and folder by default) and where Qurel goes (C:\QUREL\), extracts the distribution,
installs the help file of your TNC, writes QUREL.CFG and joins the manual into QUREL.DOC.

The PC's drives are host folders or FAT12 diskette images, set before the start:
  QUREL_DRIVE_<L>=<folder or image>[:<diskette>...]   drive L: (several: a diskette changer)
  QUREL_DRIVE_<L>_TYPE=360|720|1200|1440|hd            the drive's kind
  QUREL_DRIVE_<L>_FREE=<bytes>                         the free space it reports
  QUREL_PACE=<percent>                                 the fixed pauses (0: none)
Without settings drive C: is your home folder. Ctrl-F4 puts the next diskette in.
To install from a kit as you have it (a folder, diskette images or a zip), run qurel-kit.

Options:
  -h, --help, /?   show this text
  --version        show the version

Exit codes: 0 done (also after files that could not be installed), 1 Esc at a location,
2 Esc at a pause, 3 Esc at Abort/Retry/Skip, 4 no room or QUREL.EXE missing, 7 Esc between
files or at a diskette prompt, 9 Abort, 255 the documents could not be shown.
)"};

}  // namespace

int main(int argc, char** argv) {
  if (auto answered = plat::answer_command_line(argc, argv, USAGE)) return *answered;
  set_program_hooks(installer_hooks());
  return plat::run_program(argc, argv, plat::make_terminal_face, run_installer);
}
