// qurel-kit [--to DIR|IMAGE] KIT...: installs Qurel from a kit as the user has it. The kit
// becomes drive A: (INSTALL's programs standing in for those in its root, so that A:\ is the
// input location it offers), DIR or the disk image drive C: (so that C:\QUREL\ lands in
// DIR/QUREL or in the image's C:\QUREL\), INSTALL.EXE runs in this terminal, and the last line
// says where Qurel now is.
#include <algorithm>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <exception>
#include <optional>
#include <string>
#include <string_view>
#include <system_error>
#include <variant>
#include <vector>

#include "kit/dialog_options.h"
#include "kit/dosbox_config.h"
#include "kit/drive_c.h"
#include "kit/kit_error.h"
#include "kit/kit_source.h"
#include "kit/printout.h"
#include "kit/program_folder.h"
#include "kit/work_folder.h"
#include "platform/command_line.h"
#include "platform/ending_watch.h"
#include "platform/host_command.h"
#include "platform/host_file.h"

namespace {

namespace fs = std::filesystem;

constexpr plat::CommandUsage USAGE{"qurel-kit",
                                   R"(Usage: qurel-kit [--to DIR|IMAGE | --dosbox [CONF]]
       [--plain | --answers FILE] [--save-answers FILE] KIT...
Installs Qurel 6 from its distribution kit with INSTALL, in this terminal. KIT is the kit as
you have it: one folder holding the whole kit, its diskettes in order (one to three FAT12
images or folders: disk1.img disk2.img disk3.img), or an archive holding either (.zip,
.tar.gz, .7z, .lzh).

The kit is drive A: and DIR (or a hard-disk IMAGE) is drive C:, as on the PC: give A:\ as
the input location (it is offered) and C:\QUREL\ as the output (offered too), and Qurel is
installed into DIR/QUREL (or C:\QUREL\ inside the image; stop the emulator first).
With several diskettes INSTALL asks for each one, and the drive puts the one it names in:
press any key to go on (Ctrl-F4 puts the next one in by hand).

Options:
  --to DIR         the folder that is drive C:, for example your PC emulator's C: folder
                   (default: your home folder, so Qurel goes to ~/QUREL)
  --to IMAGE       a disk image that is drive C: (a partitioned FAT16 hard-disk image, as
                   PC emulators keep it, or a FAT image without partitions)
  --dosbox [CONF]  drive C: as the DOSBox configuration CONF mounts it (its [autoexec]
                   section's "mount c DIR" or "imgmount c IMAGE" line; default: the newest
                   ~/.dosbox/dosbox-*.conf); the last lines say what to type in DOSBox
  --answers FILE   install without a terminal, every answer from FILE (KEY=VALUE lines,
                   see INSTALL.EXE --help); each file and message one line
  --plain          INSTALL asks its questions as lines, for screen readers and consoles
  --save-answers FILE
                   keep the answers given in FILE, for --answers to repeat the run
  -h, --help, /?   show this text
  --version        show the version

Exit code: INSTALL's (0 done; see INSTALL.EXE --help), or 2 for a kit or folder that cannot
be used.
)"};

// Drive settings that this command sets or that must not reach INSTALL from the user's
// environment.
constexpr const char* DRIVE_SETTINGS[] = {"_TYPE", "_FREE", "_PROGRAMS", "_CHANGER"};

struct Request {
  fs::path to;
  std::vector<fs::path> kit;
  bool dosbox = false;  // drive C: from a DOSBox configuration
  std::optional<fs::path> dosbox_config;
  std::vector<std::string> install_args;  // the dialog's options, passed on to INSTALL
};

// --dosbox, --dosbox=CONF, or --dosbox CONF when the next argument is a .conf file.
bool read_dosbox_option(int argc, char** argv, int& i, Request& request) {
  const std::string_view arg = argv[i];
  if (arg.rfind("--dosbox=", 0) == 0) {
    request.dosbox_config = fs::path(arg.substr(9));
  } else if (arg != "--dosbox") {
    return false;
  } else if (i + 1 < argc && fs::path(argv[i + 1]).extension() == ".conf") {
    request.dosbox_config = fs::path(argv[++i]);
  }
  request.dosbox = true;
  return true;
}

// The arguments, or the exit code when they were answered or refused.
std::variant<Request, int> read_arguments(int argc, char** argv) {
  Request request;
  bool options_done = false;
  for (int i = 1; i < argc; ++i) {
    const std::string_view arg = argv[i];
    if (!options_done) {
      if (auto answered = plat::answer_standard_option(arg, USAGE)) return *answered;
      if (arg == "--") {
        options_done = true;
        continue;
      }
      if (arg == "--to" || arg.rfind("--to=", 0) == 0) {
        if (arg == "--to" && i + 1 >= argc) {
          std::fprintf(stderr, "qurel-kit: --to needs a folder\n");
          return plat::EXIT_USAGE;
        }
        request.to = arg == "--to" ? fs::path(argv[++i]) : fs::path(arg.substr(5));
        continue;
      }
      if (read_dosbox_option(argc, argv, i, request)) continue;
      std::optional<std::string> error;
      if (qurel_kit::take_dialog_option(argc, argv, i, request.install_args, error)) {
        if (!error) continue;
        std::fprintf(stderr, "qurel-kit: %s\n", error->c_str());
        return plat::EXIT_USAGE;
      }
      if (plat::is_option(arg)) return plat::refuse_option(arg, USAGE);
    }
    request.kit.emplace_back(arg);
  }
  if (request.dosbox && !request.to.empty()) {
    std::fprintf(stderr, "qurel-kit: --to and --dosbox both name drive C:; give one\n");
    return plat::EXIT_USAGE;
  }
  if (request.kit.empty()) {
    std::fprintf(stderr, "qurel-kit: no kit given (qurel-kit --help tells how)\n");
    return plat::EXIT_USAGE;
  }
  return request;
}

// A drive setting names its diskettes with ':' between them: each goes in by a link of its
// own in the work folder, whatever its own name holds.
fs::path linked(const fs::path& work, const std::string& name, const fs::path& target) {
  fs::path link = work / name;
  std::error_code ec;
  if (fs::is_directory(target, ec)) {
    fs::create_directory_symlink(target, link);
  } else {
    fs::create_symlink(target, link);
  }
  return link;
}

plat::HostCommand install_command(const qurel_kit::KitDiskettes& kit, const fs::path& work,
                                  const fs::path& programs, const fs::path& drive_c) {
  plat::HostCommand command;
  command.program = programs / "INSTALL.EXE";
  command.folder = programs;
  std::string drive_a;
  for (std::size_t i = 0; i < kit.diskettes.size(); ++i) {
    if (i > 0) drive_a += ':';
    drive_a += linked(work, "disk" + std::to_string(i + 1), kit.diskettes[i]).string();
  }
  for (const char* letter : {"QUREL_DRIVE_A", "QUREL_DRIVE_C"}) {
    for (const char* setting : DRIVE_SETTINGS)
      command.cleared.push_back(std::string(letter) + setting);
  }
  command.settings["QUREL_DRIVE_A"] = drive_a;
  command.settings["QUREL_DRIVE_A_PROGRAMS"] = programs.string();
  std::error_code ec;
  if (kit.diskettes.size() > 1) {
    // Every diskette is asked for, whatever the images' size, and the drive puts in the one
    // that is named.
    command.settings["QUREL_DRIVE_A_TYPE"] = "720";
    command.settings["QUREL_DRIVE_A_CHANGER"] = "auto";
  } else if (fs::is_directory(kit.diskettes.front(), ec)) {
    command.settings["QUREL_DRIVE_A_TYPE"] = "hd";
  }
  command.settings["QUREL_DRIVE_C"] = linked(work, "c", drive_c).string();
  command.settings["QUREL_DRIVE_C_TYPE"] = "hd";
  return command;
}

// INSTALL's signals that end it through its one way out, which hands the terminal back with the
// cursor at the start of an empty row.
constexpr int HANDED_BACK_SIGNALS[] = {SIGHUP, SIGINT, SIGQUIT, SIGTERM};
constexpr int SIGNAL_CODES = 128;
// INSTALL's screen, whose rows the lines after it push off the terminal's top.
constexpr int SCREEN_ROWS = 25;

// Whether INSTALL drew its full screens here and left the cursor at the start of the row below
// them, as it does whenever it ends by an exit code or a signal it takes.
bool screen_handed_back(const Request& request, int code) {
  for (const std::string& arg : request.install_args) {
    if (arg == "--plain" || arg == "--answers") return false;
  }
  if (plat::lines_wanted_here()) return false;
  if (code < SIGNAL_CODES) return true;
  for (const int sig : HANDED_BACK_SIGNALS) {
    if (code == SIGNAL_CODES + sig) return true;
  }
  return false;
}

// The room below INSTALL's screen: at exactly 25 rows the row INSTALL left for the prompt, on a
// taller terminal the rows below the screen.
qurel_kit::LineRoom room_below_screen(bool screens) {
  qurel_kit::LineRoom room;
  const int rows = plat::output_rows();
  if (!screens || rows == 0) return room;
  room.columns = plat::output_width();
  if (const char* home = std::getenv("HOME")) room.home = home;
  room.rows = rows > SCREEN_ROWS ? rows - SCREEN_ROWS : 1;
  return room;
}

int install(const Request& request) {
  std::error_code here_ec;
  const fs::path user_folder = fs::current_path(here_ec);
  const qurel_kit::DriveC drive_c = qurel_kit::drive_c_of(
      request.dosbox
          ? qurel_kit::dosbox_drive_c_of(qurel_kit::dosbox_config_file(request.dosbox_config))
          : request.to);
  const qurel_kit::WorkFolder work("qurel-kit-");
  const qurel_kit::KitDiskettes kit =
      qurel_kit::kit_diskettes(request.kit, work.path() / "unpacked");
  const fs::path programs = work.path() / "program";
  fs::create_directory(programs);
  qurel_kit::lay_out_program_folder(qurel_kit::installed_programs_folder(), kit.diskettes.front(),
                                    programs);
  if (!kit.missing.empty()) throw qurel_kit::KitError(kit.missing);

  plat::check_ending_requested();
  plat::HostCommand command = install_command(kit, work.path(), programs, drive_c.where);
  command.args = request.install_args;
  const fs::path report = work.path() / "report";
  command.settings["QUREL_REPORT"] = report.string();
  if (const auto printer =
          qurel_kit::printer_for_install(std::getenv("QUREL_PRINTER"), user_folder))
    command.settings["QUREL_PRINTER"] = *printer;
  const int code = plat::run_host_command(command);
  std::fflush(stdout);
  const bool screens = screen_handed_back(request, code);
  qurel_kit::LineRoom room = room_below_screen(screens);
  const auto dos_folder = qurel_kit::say_where_qurel_is(drive_c, report, code, room, screens);
  const char* home = std::getenv("HOME");
  if (const auto printout = qurel_kit::keep_printout(
          programs, {user_folder, home != nullptr ? fs::path(home) : fs::path()})) {
    room.rows = std::max(room.rows - 1, 0);
    const std::string line = qurel_kit::printout_line(*printout, user_folder);
    std::printf("%s\n", qurel_kit::laid_out(line, printout->file.string(), room).c_str());
  }
  if (request.dosbox && dos_folder) qurel_kit::say_how_to_start(*dos_folder);
  return code;
}

}  // namespace

int main(int argc, char** argv) {
  const std::variant<Request, int> request = read_arguments(argc, argv);
  if (const int* code = std::get_if<int>(&request)) return *code;
  // A termination request while the kit is unpacked, laid out or cleaned up ends the work in
  // order, the private folder removed, and then the command, by that request.
  const plat::EndingWatch watch;
  int code = 1;
  try {
    code = install(std::get<Request>(request));
  } catch (const plat::EndingRequested&) {
  } catch (const qurel_kit::KitError& e) {
    std::fprintf(stderr, "qurel-kit: %s\n", e.what());
    code = plat::EXIT_USAGE;
  } catch (const std::exception& e) {
    std::fprintf(stderr, "qurel-kit: %s\n", e.what());
  }
  watch.end_if_requested();
  return code;
}
