// Drive C: of qurel-kit, a folder or an image.
#include "kit/drive_c.h"

#include <cstdio>
#include <cstdlib>
#include <optional>
#include <system_error>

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

std::optional<std::string> say_where_qurel_is(const DriveC& c, const fs::path& report, int code,
                                              const LineRoom& room, bool at_line_start) {
  const std::optional<RunReport> run = read_run_report(report);
  const std::string place =
      run ? output_place(run->output, c.where, c.image ? c.named : std::string()) : std::string();
  std::printf("%s%s\n", at_line_start ? "" : "\n",
              laid_out(ending_line(code, run, place), place, room).c_str());
  if (code != 0 || !run || run->output.empty()) return std::nullopt;
  return run->output;
}

}  // namespace qurel_kit
