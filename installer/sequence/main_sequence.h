// The installer's main sequence, from the first screen to the closing messages, and the small
// routines every dialog ends or tidies up with.
#pragma once

#include <string>
#include <vector>

// The whole life of INSTALL; args[0] is the program's own DOS path. 0 after a normal end, -1
// when the documents could not be shown (exit code 255).
int run_installer(const std::vector<std::string>& args);
