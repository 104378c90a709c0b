// Inside the DOS services: a DOS path reduced to a drive and its names, and the host folders
// behind them, looked up without case. Only DOS-valid host names are seen.
#pragma once

#include <cstdint>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace plat::dos {

class FolderIndex;

struct DosLocation {
  int drive = 0;                   // 0 = A
  std::vector<std::string> names;  // from the drive's root, upper case, "NAME.EXT" or "NAME"
};

// The drive and the names of a DOS path, with "." and ".." applied (".." stops at the root) and
// relative paths taken from the drive's current directory. nullopt for an invalid drive or a
// name DOS refuses; with pattern_last the last name may hold wildcards.
std::optional<DosLocation> locate(std::string_view dos_path, bool pattern_last = false);

// Every entry of a host folder but "." and "..", by its host name, in the folder's own order.
void list_host_folder(const std::filesystem::path& folder,
                      const std::function<void(const std::string& name)>& each);

// The host entry named (without case) by a DOS name in a host folder.
std::optional<std::filesystem::path> find_host_entry(const std::filesystem::path& folder,
                                                     const std::string& dos_name);

// The host path of the first count names of a location (all of them by default); every one of
// them must exist.
std::optional<std::filesystem::path> host_path(const DosLocation& where,
                                               std::size_t count = std::string::npos);
// The same below a host folder, through the folders' index where one is given.
std::optional<std::filesystem::path> host_path_in(const std::filesystem::path& root,
                                                  const std::vector<std::string>& names,
                                                  std::size_t count = std::string::npos,
                                                  FolderIndex* index = nullptr);

// Where a file of these names is made below a host folder: its directory must exist; an existing
// entry of that name (in any case) is reused, a new one gets the name as given.
std::optional<std::filesystem::path> host_path_for_create_in(const std::filesystem::path& root,
                                                             const std::vector<std::string>& names,
                                                             FolderIndex* index = nullptr);

// The free space fixed for a drive by its settings, if any.
std::optional<uint32_t> drive_fixed_free(int drive);

// "X:\NAME\NAME" for a location.
std::string dos_text(const DosLocation& where);

}  // namespace plat::dos
