// Converting the QUREL.CFG of release 5; a release-6 file is kept as it is.
#pragma once

// 1 no old file (or one of neither release), 0 converted, -1 a release-6 file is kept.
int convert_old_config();
