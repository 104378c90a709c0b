// Making the output directory, and every missing folder above it on its drive, the first time
// a file goes into it.
#pragma once

#include <string_view>

// dir is a drive and directory ending with a backslash ("C:\QUREL\"). True when it exists
// afterwards.
bool make_output_directory(std::string_view dir);
bool output_directory_exists(std::string_view dir);
