// Small host files a program writes for the user (a run's saved answers, a printout kept): whole
// or not at all, and what the terminal a program runs in can draw.
#pragma once

#include <filesystem>
#include <string>
#include <string_view>

namespace plat {

// Writes text to path through a neighbouring file brought to the disk and renamed over path, so
// that path holds the old text or the whole new one whatever ends the program or cuts the
// power. false (path unchanged) when it cannot be written.
bool write_whole_host_file(const std::filesystem::path& path, std::string_view text);
// The same for path's old bytes (none where it is missing) followed by those of the file from:
// path holds what it held, or that and the whole of from. false (path unchanged) when it
// cannot be written or from cannot be read.
bool append_whole_host_file(const std::filesystem::path& path, const std::filesystem::path& from);

// Whether a full-screen dialog cannot be drawn here while a person may still answer: TERM is
// unset, empty or "dumb", or standard output is not a terminal while standard input is.
bool lines_wanted_here();

// Whether standard input is a terminal (which echoes what is typed, line end and all).
bool input_is_terminal();

// The terminal's width in columns when standard output is one, otherwise COLUMNS, otherwise 80.
int output_width();
// The terminal's height in rows when standard output is one, otherwise 0.
int output_rows();

}  // namespace plat
