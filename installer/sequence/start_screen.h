// Start-up, screen set-up and main menu: the keyboard probe, the program's own directory, the
// display question and banner, the window definitions, the main menu and the introduction.
#pragma once

#include <string>
#include <vector>

#include "textwin/textwin.h"

inline constexpr int INTRO_LINE_COUNT = 23;
inline constexpr int MAIN_MENU_ITEM_COUNT = 1;

// The introduction, one text per interior line of the introduction window.
extern const char* const INTRO_TEXT[INTRO_LINE_COUNT];
extern const MenuItem MAIN_MENU_ITEMS[MAIN_MENU_ITEM_COUNT];

void probe_extended_keyboard();
int enter_program_directory(const char* path);
int start_screen(const std::vector<std::string>& args);
void main_menu();
void show_introduction();
