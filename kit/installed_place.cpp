// Finding the installation a run made.
#include "kit/installed_place.h"

#include <system_error>

#include "platform/dos/dos_drives.h"
#include "platform/dos/dos_path.h"

namespace qurel_kit {

namespace fs = std::filesystem;

namespace {

// DOS reaches only folders with DOS names, and a location has room for 49 characters: a few
// levels below the root are all an installation can be in.
constexpr int DEEPEST_LEVEL = 6;
constexpr const char* QUREL_FILES[] = {"QUREL.EXE", "QUREL.CFG"};

bool is_qurel_file(const fs::path& p) {
  const std::string name = plat::dos::upper(p.filename().string());
  for (const char* q : QUREL_FILES) {
    if (name == q) return true;
  }
  return false;
}

std::string dos_folder_of(const fs::path& relative) {
  std::string text = "C:\\";
  for (const fs::path& part : relative) {
    if (part == ".") continue;
    text += plat::dos::upper(part.string()) + "\\";
  }
  return text;
}

}  // namespace

std::optional<InstalledPlace> installed_since(const fs::path& drive_c, fs::file_time_type since) {
  std::optional<InstalledPlace> newest;
  fs::file_time_type newest_time = since;
  std::error_code ec;
  auto it =
      fs::recursive_directory_iterator(drive_c, fs::directory_options::skip_permission_denied, ec);
  for (; !ec && it != fs::recursive_directory_iterator(); it.increment(ec)) {
    const fs::path& p = it->path();
    if (it->is_directory(ec)) {
      if (it.depth() >= DEEPEST_LEVEL || plat::dos::dos_form(p.filename().string()).empty()) {
        it.disable_recursion_pending();
      }
      continue;
    }
    if (!is_qurel_file(p) || !it->is_regular_file(ec)) continue;
    const fs::file_time_type written = it->last_write_time(ec);
    if (ec || written < newest_time) continue;
    newest_time = written;
    const fs::path folder = p.parent_path();
    newest = InstalledPlace{folder, dos_folder_of(folder.lexically_relative(drive_c))};
  }
  return newest;
}

}  // namespace qurel_kit
