// The front command's last line: how INSTALL's run ended (complete, incomplete, abandoned or
// failed) and what it left where, from INSTALL's exit code and the report INSTALL wrote as it
// went (QUREL_REPORT): its output location, on whichever drive, the files installed and not,
// and whether QUREL.CFG is there.
#pragma once

#include <filesystem>
#include <optional>
#include <string>

namespace qurel_kit {

struct RunReport {
  std::string output;  // "C:\QUREL\"; empty until the output location was chosen
  int installed = 0;
  int failed = 0;
  bool config = false;  // QUREL.CFG is in the output location
};

// The report as the run left it; nullopt when INSTALL wrote none (it did not get to start).
std::optional<RunReport> read_run_report(const std::filesystem::path& file);

// The host place of INSTALL's output location: drive C: is the folder drive_c (the names as
// they are there, whatever their case) or, where drive_c_image is not empty, that disk image;
// another drive is named with its QUREL_DRIVE_<L> setting where there is one.
std::string output_place(const std::string& dos_location, const std::filesystem::path& drive_c,
                         const std::string& drive_c_image = {});

// The line, ending with INSTALL's exit code; place is output_place of the report's output.
std::string ending_line(int code, const std::optional<RunReport>& report, const std::string& place);

// Where the last lines go, under INSTALL's last screen at the bottom of the terminal.
struct LineRoom {
  int columns = 0;  // the terminal's width; 0 where the lines are not on a terminal
  // The rows from the cursor's down to the terminal's bottom, the row the prompt takes after the
  // lines included: INSTALL's screen scrolls away by every row they need beyond these.
  int rows = 0;
  std::string home;  // the user's home folder, or empty
};

// A line laid out in the room: as it is where it fits one row (or where it is not on a
// terminal); else with room.home at the start of `place` as "~"; else wrapped at spaces
// where the rows are there for it; else `place` shortened in its middle ("...") to fit one row.
// The words around `place` are kept whole. Rows are separated by line breaks.
std::string laid_out(const std::string& line, const std::string& place, const LineRoom& room);

}  // namespace qurel_kit
