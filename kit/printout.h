// What VELDRO prints while qurel-kit's INSTALL runs it: INSTALL runs in a program folder of the
// command's own, which goes when the run ends, so a printer file named there would go with it.
// A relative file or device in QUREL_PRINTER is taken from the folder the user started in, and
// the file LPT1 that VELDRO prints into for want of a printer is kept there once INSTALL ends.
#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <vector>

namespace qurel_kit {

// The QUREL_PRINTER value for INSTALL: a relative file:PATH or device:PATH made absolute from
// user_folder; nullopt where the value is to go as it is (unset, absolute, another printer).
std::optional<std::string> printer_for_install(const char* setting,
                                               const std::filesystem::path& user_folder);

// The LPT1 that VELDRO left in the program folder, added to the end of LPT1 in the first of
// the folders that takes it (the user's, then the home folder) as a printer adds to its file: a
// file there before is whole-old or whole-new at every instant. nullopt when VELDRO left none.
struct KeptPrintout {
  std::filesystem::path file;  // where it is now, or where it could not be put
  bool kept = false;
};
std::optional<KeptPrintout> keep_printout(const std::filesystem::path& programs,
                                          const std::vector<std::filesystem::path>& folders);

// The line that says where the printout is (or that it could not be kept): in the folder the
// user started in by its name, as VELDRO named it, elsewhere by its path.
std::string printout_line(const KeptPrintout& printout, const std::filesystem::path& user_folder);

}  // namespace qurel_kit
