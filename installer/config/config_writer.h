// The writer of QUREL.CFG: the 72 key lines in file order, then the four sections.
#pragma once

#include <string>

// 0 written, -1 the file could not be created or written (an old file is then left as it was).
// Ends the run when QUREL.EXE is missing (see require_program_file).
int write_config_file();
// One line to the text of the configuration file being made: "key=text" with a key, text alone
// without (nullptr); CR LF after it.
void write_config_line(std::string& config, const char* key, const char* text);
