// veldro [DOCUMENT]: VELDRO.EXE for a document named as on Linux (an absolute or relative path,
// in any folder, under any name). The document's folder becomes a drive of its own and VELDRO
// gets the document's DOS name there; a name that DOS cannot take is given by a link with one
// it can, in a private folder. Everything else (the printer, the dialog) is VELDRO's.
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <exception>
#include <fstream>
#include <optional>
#include <string>
#include <string_view>
#include <system_error>

#include "kit/program_folder.h"
#include "kit/work_folder.h"
#include "platform/command_line.h"
#include "platform/dos/dos_drives.h"
#include "platform/dos/dos_path.h"
#include "platform/ending_watch.h"
#include "platform/host_command.h"

namespace {

namespace fs = std::filesystem;

constexpr plat::CommandUsage USAGE{"veldro", R"(Usage: veldro [DOCUMENT]
Prints a Qurel document with VELDRO.EXE: counts its form-feed separated pages, then asks
whether the printer has the IBM extended characters, for normal, odd or even pages, a top
margin and the page range. DOCUMENT is a file as you name it here (~/QUREL/QUREL.DOC,
../MAN01.DOC, "My Manual.txt"); without one VELDRO asks for a DOS name.

The printer is QUREL_PRINTER: file:PATH, device:PATH, lp, lp:QUEUE or socket:HOST:PORT;
unset, the CUPS default destination where a CUPS server answers, else the file LPT1 here.

Options:
  -h, --help, /?   show this text
  --version        show the version

Exit codes: 0 the dialog ended, 1 printing was given up or the document cannot be
printed (a folder, a FIFO, a device, a file that cannot be read), 2 no such document.
)"};

// A document that is there but cannot be printed ends as VELDRO's given-up printing does.
constexpr int EXIT_CANNOT_PRINT = 1;

// The drive letters tried for the document's folder, from the end of the alphabet: the
// letters a user maps are at its start.
constexpr char LAST_LETTER = 'Z';
constexpr char FIRST_LETTER = 'D';

std::optional<char> free_drive_letter() {
  for (char letter = LAST_LETTER; letter >= FIRST_LETTER; --letter) {
    const std::string var = std::string("QUREL_DRIVE_") + letter;
    if (std::getenv(var.c_str()) == nullptr) return letter;
  }
  return std::nullopt;
}

// A DOS name for a host name that has none: its letters and digits, shortened.
std::string short_name(const fs::path& file) {
  auto keep = [](const std::string& part, std::size_t length) {
    std::string out;
    for (const char ch : plat::dos::upper(part)) {
      if (out.size() < length && ((ch >= 'A' && ch <= 'Z') || (ch >= '0' && ch <= '9'))) {
        out += ch;
      }
    }
    return out;
  };
  std::string base = keep(file.stem().string(), 8);
  if (base.empty()) base = "DOCUMENT";
  // A device's name is the device under DOS, whatever the extension: VELDRO would open it.
  if (plat::dos::is_device_name(base)) base = base.substr(0, 5) + "DOC";
  const std::string ext = keep(file.extension().string(), 3);
  return ext.empty() ? base : base + "." + ext;
}

// Why a path that is there cannot be printed, or nullopt when it is a readable file.
std::optional<std::string> not_printable(const fs::path& document) {
  std::error_code ec;
  const fs::file_status st = fs::status(document, ec);
  if (fs::is_directory(st)) return "is a folder, not a document";
  if (fs::is_fifo(st)) return "is a FIFO (a named pipe), not a document";
  if (fs::is_character_file(st) || fs::is_block_file(st)) return "is a device, not a document";
  if (fs::is_socket(st)) return "is a socket, not a document";
  if (!fs::is_regular_file(st)) return "is not a document";
  errno = 0;
  const std::ifstream readable(document, std::ios::binary);
  if (!readable) {
    return std::string("cannot be read: ") + std::strerror(errno != 0 ? errno : EACCES);
  }
  return std::nullopt;
}

// Another entry of the folder that DOS would take for `name` (the same name in other letters):
// the drive could show VELDRO that one instead of the user's document.
bool has_dos_twin(const fs::path& file, const std::string& name) {
  std::error_code ec;
  for (const fs::directory_entry& entry : fs::directory_iterator(file.parent_path(), ec)) {
    if (entry.path().filename() == file.filename()) continue;
    if (plat::dos::dos_form(entry.path().filename().string()) == name) return true;
  }
  return false;
}

int run(const fs::path& veldro, std::optional<fs::path> document) {
  plat::HostCommand command;
  command.program = veldro;
  if (!document) return plat::run_host_command(command);

  std::error_code ec;
  if (!fs::exists(*document, ec)) {
    std::fprintf(stderr, "veldro: %s: no such document\n", document->c_str());
    return plat::EXIT_USAGE;
  }
  if (const std::optional<std::string> why = not_printable(*document)) {
    std::fprintf(stderr, "veldro: %s: %s\n", document->c_str(), why->c_str());
    return EXIT_CANNOT_PRINT;
  }
  const std::optional<char> letter = free_drive_letter();
  if (!letter) {
    std::fprintf(stderr, "veldro: no drive letter is free for the document's folder\n");
    return plat::EXIT_USAGE;
  }
  const fs::path file = fs::absolute(*document);
  std::string name = plat::dos::dos_form(file.filename().string());
  fs::path folder = file.parent_path();
  std::optional<qurel_kit::WorkFolder> alias;
  // A drive setting parts its diskettes at ':', so a folder with one in its name goes by link too.
  // So does a document DOS would take for another entry of its folder, or for a device.
  if (name.empty() || folder.string().find(':') != std::string::npos ||
      plat::dos::is_device_name(name) || has_dos_twin(file, name)) {
    name = short_name(file);
    alias.emplace("qurel-veldro-");
    folder = alias->path();
    fs::create_hard_link(file, folder / name, ec);
    if (ec) fs::create_symlink(file, folder / name);
  }
  command.settings[std::string("QUREL_DRIVE_") + *letter] = folder.string();
  command.args.push_back(std::string(1, *letter) + ":\\" + name);
  plat::check_ending_requested();
  return plat::run_host_command(command);
}

}  // namespace

int main(int argc, char** argv) {
  std::optional<fs::path> document;
  bool options_done = false;
  for (int i = 1; i < argc; ++i) {
    const std::string_view arg = argv[i];
    if (!options_done) {
      if (auto answered = plat::answer_standard_option(arg, USAGE)) return *answered;
      if (arg == "--") {
        options_done = true;
        continue;
      }
      if (plat::is_option(arg)) return plat::refuse_option(arg, USAGE);
    }
    if (document) {
      std::fprintf(stderr, "veldro: one document at a time (veldro --help)\n");
      return plat::EXIT_USAGE;
    }
    document = fs::path(arg);
  }
  // A termination request outside VELDRO's run waits for the private folder to go.
  const plat::EndingWatch watch;
  int code = 1;
  try {
    code = run(qurel_kit::installed_programs_folder() / "VELDRO.EXE", document);
  } catch (const plat::EndingRequested&) {
  } catch (const std::exception& e) {
    std::fprintf(stderr, "veldro: %s\n", e.what());
  }
  watch.end_if_requested();
  return code;
}
