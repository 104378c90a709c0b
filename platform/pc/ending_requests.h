// Termination requests (SIGTERM, SIGHUP, and SIGINT where it ends the program) seen between
// two blocks of file work: a loop that reads or writes a file looks once a block, so that the
// program ends within a moment whatever it is doing, through its one way out.
#pragma once

namespace plat {

// Ends the program (throws ProgramExit, as at a key check) when a termination request has
// come; otherwise returns at once. Never waits, and reads no keys.
void check_for_ending();

}  // namespace plat
