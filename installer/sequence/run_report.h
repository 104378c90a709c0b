// What a run of INSTALL has done so far, for the front command that started it: when
// QUREL_REPORT names a file, the output location once it is chosen, the number of distribution
// files installed and of those that could not be, and whether QUREL.CFG is in the output
// location, written anew (whole, under a staging name first) at each step, so that whatever
// way the run ends, the file says how far it got.
#pragma once

// The step a report is written at.
enum class RunStep { Started, LocationsChosen, FileDone, ConfigDone };

// Writes the report when one is asked for; the run goes on whatever becomes of the file.
void report_run(RunStep step);
