// Where an installation left Qurel in the folder of drive C: the folder of the newest QUREL.EXE
// or QUREL.CFG written since the run started, with its DOS name.
#pragma once

#include <filesystem>
#include <optional>
#include <string>

namespace qurel_kit {

struct InstalledPlace {
  std::filesystem::path folder;
  std::string dos_folder;  // "C:\QUREL\"
};

std::optional<InstalledPlace> installed_since(const std::filesystem::path& drive_c,
                                              std::filesystem::file_time_type since);

}  // namespace qurel_kit
