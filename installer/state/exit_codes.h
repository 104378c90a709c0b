// INSTALL's exit codes. Scripts that run the installer test them, so the values are fixed (the
// table in docs/install.md); several situations share a code.
#pragma once

// A normal end, also after installation errors; Esc at the display-setting question; the main
// menu left without choosing the installation.
inline constexpr int EXIT_NORMAL = 0;
// Esc in the location line editor, and a fatal error of the window library: the window
// library's own EXIT_PROMPT_ESC and EXIT_FATAL_ERROR, which its prompt and its fatal errors end
// the run with.
inline constexpr int EXIT_LOCATION_ESC = 1;
// Esc at the key pause of a status message.
inline constexpr int EXIT_PAUSE_ESC = 2;
// Esc at the Abort/Retry/Skip question; Ctrl-C at the output-diskette pause.
inline constexpr int EXIT_QUESTION_ESC = 3;
// The installation cannot go on: no room for a file on a hard disk, no memory for a menu,
// QUREL.EXE missing where the configuration is written.
inline constexpr int EXIT_CANNOT_GO_ON = 4;
// The user quit: Esc between files, at a diskette prompt, at the introduction, at the
// work-diskette prompt.
inline constexpr int EXIT_USER_QUIT = 7;
// A (Abort) at the Abort/Retry/Skip question.
inline constexpr int EXIT_USER_ABORT = 9;
// The documents cannot be shown or VELDRO cannot be started.
inline constexpr int EXIT_NO_DOCUMENTS = 255;
