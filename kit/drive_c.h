// qurel-kit's drive C:: the folder or disk image the user named (--to; the home folder by
// default), checked before INSTALL starts, and the last line, which says where Qurel now is.
#pragma once

#include <filesystem>
#include <optional>
#include <string>

#include "kit/image_drive_c.h"

namespace qurel_kit {

struct DriveC {
  std::filesystem::path where;  // absolute
  std::string named;            // as the user named it
  bool image = false;
  QurelFiles before;  // an image's Qurel files before the run
};

// Throws KitError with one line for a folder that does not exist or an image that cannot be
// drive C:.
DriveC drive_c_of(const std::filesystem::path& given);

// "Qurel is now in ..." or "Nothing of Qurel was installed in ...", with INSTALL's exit code;
// the DOS folder Qurel is in ("C:\QUREL\"), if any.
std::optional<std::string> say_where_qurel_is(const DriveC& c,
                                              std::filesystem::file_time_type started, int code);

}  // namespace qurel_kit
