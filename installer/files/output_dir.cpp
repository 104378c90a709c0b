#include "installer/files/output_dir.h"

#include <string>

#include "platform/dos/dos_drives.h"
#include "platform/dos/dos_files.h"

namespace {

// A directory is looked up without its final backslash, except the root's.
bool directory_exists(std::string path) {
  while (path.size() > 1 && path.back() == '\\' && path[path.size() - 2] != ':') path.pop_back();
  return plat::dos::path_exists(path);
}

}  // namespace

bool output_directory_exists(std::string_view dir) {
  return directory_exists(std::string(dir));
}

bool make_output_directory(std::string_view dir) {
  std::string path(dir);
  if (directory_exists(path)) return true;
  // Level by level, from the drive down: "C:\A", "C:\A\B", ... (a relative directory starts
  // from the drive's current one).
  std::size_t start = (path.size() >= 2 && path[1] == ':') ? 2 : 0;
  if (start < path.size() && path[start] == '\\') ++start;
  while (start < path.size()) {
    std::size_t end = path.find('\\', start);
    if (end == std::string::npos) end = path.size();
    std::string level = path.substr(0, end);
    if (!directory_exists(level) && !plat::dos::make_directory(level)) return false;
    start = end + 1;
  }
  return directory_exists(path);
}
