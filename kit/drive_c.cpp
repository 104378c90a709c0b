// Drive C: of qurel-kit, a folder or an image.
#include "kit/drive_c.h"

#include <cstdio>
#include <cstdlib>
#include <optional>
#include <system_error>

#include "kit/installed_place.h"
#include "kit/kit_error.h"

namespace qurel_kit {

namespace fs = std::filesystem;

DriveC drive_c_of(const fs::path& given) {
  DriveC c;
  fs::path to = given;
  if (to.empty()) {
    const char* home = std::getenv("HOME");
    if (home == nullptr || *home == '\0') throw KitError("HOME is not set: give --to DIR");
    to = home;
  }
  c.named = to.string();
  std::error_code ec;
  if (fs::is_regular_file(to, ec)) {
    c.image = true;
    c.where = fs::absolute(to);
    c.before = image_qurel_files(c.where);
    return c;
  }
  if (!fs::is_directory(to, ec))
    throw KitError(to.string() + ": no such folder or disk image (--to)");
  c.where = fs::absolute(to);
  return c;
}

std::optional<std::string> say_where_qurel_is(const DriveC& c, fs::file_time_type started,
                                              int code) {
  std::optional<std::string> shown;
  std::optional<std::string> dos_folder;
  if (c.image) {
    dos_folder = changed_qurel_folder(c.before, image_qurel_files(c.where));
    shown = c.named;
  } else if (auto place = installed_since(c.where, started)) {
    shown = place->folder.string();
    dos_folder = place->dos_folder;
  }
  if (dos_folder) {
    std::printf("\nQurel is now in %s (%s); INSTALL ended with exit code %d.\n", shown->c_str(),
                dos_folder->c_str(), code);
  } else {
    std::printf("\nNothing of Qurel was installed in %s; INSTALL ended with exit code %d.\n",
                c.image ? c.named.c_str() : c.where.c_str(), code);
  }
  return dos_folder;
}

}  // namespace qurel_kit
