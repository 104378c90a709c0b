// qurel-kit's drive C:: the folder or disk image the user named (--to; the home folder by
// default), checked before INSTALL starts, and the last line, which says how the run ended and
// what is where.
#pragma once

#include <filesystem>
#include <optional>
#include <string>

#include "kit/image_drive_c.h"
#include "kit/run_ending.h"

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

// The last line: how INSTALL's run ended and what is where, from its exit code and the report
// it wrote (kit/run_ending.h), laid out in the room below INSTALL's screen; after a line break
// unless the cursor is at the start of an empty row. The DOS folder Qurel is in ("C:\QUREL\")
// after a run that went to its end, if it chose one.
std::optional<std::string> say_where_qurel_is(const DriveC& c, const std::filesystem::path& report,
                                              int code, const LineRoom& room, bool at_line_start);

}  // namespace qurel_kit
