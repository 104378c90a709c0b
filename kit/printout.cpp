// The printout of a run of qurel-kit, where the user finds it.
#include "kit/printout.h"

#include <string_view>
#include <system_error>

#include "platform/host_file.h"

namespace qurel_kit {

namespace fs = std::filesystem;

namespace {

// VELDRO's own name for the file it prints into for want of a printer, in its current folder.
constexpr const char* WANT_OF_A_PRINTER_FILE = "LPT1";
constexpr std::string_view PATH_PRINTERS[] = {"file:", "device:"};

}  // namespace

std::optional<std::string> printer_for_install(const char* setting, const fs::path& user_folder) {
  if (setting == nullptr) return std::nullopt;
  const std::string_view value = setting;
  for (const std::string_view kind : PATH_PRINTERS) {
    if (value.substr(0, kind.size()) != kind) continue;
    const fs::path path(value.substr(kind.size()));
    // An empty path is VELDRO's to refuse, in its own words.
    if (path.empty() || path.is_absolute()) return std::nullopt;
    return std::string(kind) + (user_folder / path).lexically_normal().string();
  }
  return std::nullopt;
}

std::optional<KeptPrintout> keep_printout(const fs::path& programs,
                                          const std::vector<fs::path>& folders) {
  const fs::path printed = programs / WANT_OF_A_PRINTER_FILE;
  std::error_code ec;
  if (!fs::is_regular_file(fs::symlink_status(printed, ec))) return std::nullopt;
  KeptPrintout kept;
  for (const fs::path& folder : folders) {
    if (folder.empty()) continue;
    kept.file = folder / WANT_OF_A_PRINTER_FILE;
    kept.kept = plat::append_whole_host_file(kept.file, printed);
    if (kept.kept) break;
  }
  return kept;
}

std::string printout_line(const KeptPrintout& printout, const fs::path& user_folder) {
  const std::string where = printout.file.parent_path() == user_folder
                                ? printout.file.filename().string() + " in the current folder"
                                : printout.file.string();
  if (printout.kept)
    return "No printer was found: what VELDRO printed is in the file " + where + ".";
  return "No printer was found, and what VELDRO printed could not be put in the file " + where +
         ": it is lost.";
}

}  // namespace qurel_kit
