// The TNC help file menu: which TNC family's help file is installed.
#pragma once

#include "textwin/textwin.h"

inline constexpr int TNC_HELP_CHOICE_COUNT = 12;
// The menu's items: the description padded for an even highlight bar, and the help file's base
// name as the item's code ("0" for none).
extern const MenuItem TNC_HELP_CHOICES[TNC_HELP_CHOICE_COUNT];

// The answer that names no help file (the menu's "0" item).
inline constexpr char TNC_NO_HELP_FILE[] = "NONE";

int choose_tnc_help();
