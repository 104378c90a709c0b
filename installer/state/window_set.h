// The installer's window set: every window of the run defined in the window table, in the
// attributes of the display setting in the installation state.
#pragma once

void define_windows();
