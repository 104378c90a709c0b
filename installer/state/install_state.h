// The installer's shared installation state, one record for the whole run, and the ids of the
// installer's windows. Filled by the start-up, the location questions and the file
// installation; read by the configuration and closing steps.
#pragma once

#include <cstdint>
#include <string>

#include "installer/files/placed_files.h"
#include "textwin/program_hooks.h"  // MESSAGE_TEXT_SIZE

inline constexpr int WIN_STATUS = 1;
inline constexpr int WIN_MAIN_MENU = 2;
inline constexpr int WIN_TNC_MENU = 3;
inline constexpr int WIN_PROGRESS = 5;
inline constexpr int WIN_SETTINGS = 6;
inline constexpr int WIN_INTRO = 7;

// Drive classes of the location questions.
inline constexpr int16_t KIND_360 = 360;
inline constexpr int16_t KIND_720 = 720;
inline constexpr int16_t KIND_144 = 144;
inline constexpr int16_t KIND_HARD = 0;

struct InstallState {
  char input_drive[3];  // "A:", upper case; empty when none was given
  char output_drive[3];
  char input_dir[50];  // as typed, upper case, ending with a backslash
  char output_dir[50];
  int16_t input_kind;  // 360, 720, 144 or 0
  int16_t output_kind;
  int16_t colour_display;    // 1 colour setting, 0 monochrome setting
  int16_t install_errors;    // a distribution file could not be installed
  char chosen_tnc_help[13];  // base name of the chosen TNC help file, empty for none
  char tnc_help_path[50];    // full path of the installed TNC help file: the TNCFILE value
  int16_t keep_existing_config;
  uint16_t last_key;        // the last key word read by the installer's own key checks
  PlacedFiles placed;       // what the file installation did to the output directory's files
  int16_t files_installed;  // distribution files put in place in this run
  int16_t files_failed;     // distribution files that could not be (or were skipped)
};

extern InstallState install_state;

// The output path: output_drive followed by output_dir, ending with a backslash.
std::string output_path();

// The 80-character work text in which messages and command lines are composed.
extern char message_text[MESSAGE_TEXT_SIZE];

// A fresh run's state (all zero, message_text empty), for tests.
void reset_install_state();
