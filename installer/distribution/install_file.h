// Installing one row of the distribution table: the TNC help file rule, finding the source
// (with diskette prompts), the free-space check with Abort/Retry/Skip, the extraction or copy
// into the output directory, and the reason shown when a row cannot be installed.
#pragma once

#include <cstdint>

// RESULT_DONE row done (or left out), RESULT_FAILED row not installed, RESULT_AGAIN process
// the row again (installer/shared/results.h).
int install_file(int row);

inline constexpr int32_t FREE_SPACE_INVALID_DRIVE = -1;
// The drive number (1 = A) of a drive text such as "C:", in either case; 0 for none.
int drive_number(const char* drive);
// Free bytes of drive n (1 = A), FREE_SPACE_INVALID_DRIVE for an invalid drive.
int32_t bytes_free_on_drive(int drive_number);
