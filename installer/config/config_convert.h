// Converting the QUREL.CFG of release 5; a release-6 file is kept as it is.
#pragma once

#include "installer/config/config_values.h"

#include "installer/state/results.h"

// What convert_old_config found: no old file (or one of neither release), a release-5 file
// converted, a release-6 file kept.
inline constexpr int CONVERT_NOTHING = RESULT_TOLERATED;
inline constexpr int CONVERT_DONE = RESULT_DONE;
inline constexpr int CONVERT_KEPT = RESULT_FAILED;

// Reads the old QUREL.CFG of the output directory, if there is one. The release-5 file carries
// its values one per line in a fixed order, without key names.
int convert_old_config();
