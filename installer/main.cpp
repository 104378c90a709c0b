// INSTALL.EXE: the installer on the real terminal.
#include <cstdio>
#include <exception>
#include <variant>

#include "installer/sequence/dialog_options.h"
#include "installer/status/status_messages.h"
#include "platform/command_line.h"
#include "platform/exit.h"
#include "platform/host_file.h"
#include "platform/terminal/terminal.h"

namespace {

constexpr plat::CommandUsage USAGE{
    "INSTALL.EXE", R"(Usage: INSTALL.EXE [--plain | --answers FILE] [--save-answers FILE]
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
  --answers FILE       run without a terminal, every answer from FILE (KEY=VALUE lines; keys
                       left out take the answer Enter gives); each file installed and each
                       message is a line on standard output
  --plain              ask every question as lines, for screen readers, serial consoles and
                       logs (also where TERM is dumb or unset, or only standard input is a
                       terminal)
  --save-answers FILE  keep the answers given in FILE, for --answers to repeat the run
  -h, --help, /?   show this text
  --version        show the version

Exit codes: 2 also for an answer file that fails its check; 0 done (also after files that could not be installed), 1 Esc at a location,
2 Esc at a pause, 3 Esc at Abort/Retry/Skip, 4 no room or QUREL.EXE missing, 7 Esc between
files or at a diskette prompt, 9 Abort, 255 the documents could not be shown.
)"};

}  // namespace

namespace {

// Settles the options before anything else, so that --help or a refused argument ends the run with
// its exit code while no hook is set and no face is chosen.
int install(int argc, char** argv) {
  const std::variant<DialogOptions, int> read = read_dialog_options(argc, argv, USAGE);
  if (const int* code = std::get_if<int>(&read)) return *code;
  // Refers into read, as does the lambda below, which captures it by reference; read must
  // therefore outlive the run_program call.
  const DialogOptions& options = std::get<DialogOptions>(read);
  // Only the screens need the terminal; lines and answers are the plain face's.
  const bool screens = !options.answers && !options.plain && !plat::lines_wanted_here();
  // An argv for the arguments that are not INSTALL's own options, with the program name first. The
  // pointers lead into the strings of options.rest, which must not change while they are in use.
  std::vector<char*> rest;
  for (const std::string& arg : options.rest) rest.push_back(const_cast<char*>(arg.c_str()));
  // The closing null that an argv ends with; the count passed below comes from options.rest and so
  // leaves it out.
  rest.push_back(nullptr);
  set_program_hooks(installer_hooks());
  // With --answers, for example, screens is false and the factory passed is empty; run_with_dialog
  // then finds the same option set and builds the matching dialog. The two tests have to agree, or
  // a dialog would run on the wrong kind of face.
  return plat::run_program(
      static_cast<int>(options.rest.size()), rest.data(),
      screens ? plat::FaceFactory(plat::make_terminal_face) : plat::FaceFactory(),
      [&options](const std::vector<std::string>& args) { return run_with_dialog(options, args); });
}

}  // namespace

// An exception that gets this far becomes one line on standard error and exit code 1 instead of
// ending the process through std::terminate.
int main(int argc, char** argv) {
  try {
    return install(argc, argv);
  } catch (const std::exception& e) {
    std::fprintf(stderr, "INSTALL.EXE: %s\n", e.what());
    return 1;
  }
}
