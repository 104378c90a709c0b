// Installing one row of the distribution table: the TNC help file rule, finding the source
// (with diskette prompts), the free-space check with Abort/Retry/Skip, and the extraction or
// copy into the output directory.
#pragma once

#include <cstdint>

// 0 row done, -1 row not installed, -2 process the row again.
int install_file(int row);
// Free bytes of drive n (1 = A), -1 for an invalid drive.
int32_t bytes_free_on_drive(int drive_number);
