// Converting the QUREL.CFG of release 5; a release-6 file is kept as it is.
#pragma once

#include "installer/config/config_values.h"

#include "installer/state/results.h"

// What convert_old_config found: no old file (or one of neither release), a release-5 file
// converted, a release-6 file kept.
inline constexpr int CONVERT_NOTHING = RESULT_TOLERATED;
inline constexpr int CONVERT_DONE = RESULT_DONE;
inline constexpr int CONVERT_KEPT = RESULT_FAILED;

int convert_old_config();

// The steps of the conversion, on the old file that convert_old_config has open. The release-5
// file carries its values one per line in a fixed order, without key names.

// Next line into the line buffer, cut at its first space or line feed; at the end of the file
// the buffer keeps the value read last.
void read_old_line();
// The next value, in upper case, into a key (a window-1 FBBUF of "0" becomes "2").
void read_old_value(ConfigKey destination);
// The next value, in upper case, appended to a key after a comma; a value that does not fit the
// key whole is left out, and every later one of that list too.
void append_old_value(ConfigKey destination);
// The keyboard macros, beginning and ending auto commands and alerts at the end of the file.
void read_old_sections();
