// The terminal program must be in the output directory before its configuration is written.
#pragma once

// Looks for QUREL.EXE in the current (output) directory. On a 360 KB or 720 KB work diskette the
// user is asked to put in the right one (Esc ends the run); elsewhere a missing program ends the
// run. Returns only once the program is there.
void require_program_file();
