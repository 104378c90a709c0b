// The small integer results with which the installer's routines report, and what they mean.
#pragma once

// Done: the row is installed (or left out by the TNC help file rule), the step succeeded.
inline constexpr int RESULT_DONE = 0;
// Failed or refused: the row is not installed (source missing, the user chose Skip, the file
// could not be put in place), the document or the file could not be used.
inline constexpr int RESULT_FAILED = -1;
// Process the same row again: the user chose Retry after the space check.
inline constexpr int RESULT_AGAIN = -2;
// A tolerated problem: the run goes on as if nothing had been there.
inline constexpr int RESULT_TOLERATED = 1;
