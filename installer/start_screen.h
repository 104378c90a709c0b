// Start-up, screen set-up and main menu: the keyboard probe, the program's own directory, the
// display question and banner, the window definitions, the main menu and the introduction.
#pragma once

#include <string>
#include <vector>

void probe_extended_keyboard();
int enter_program_directory(const char* path);
int start_screen(const std::vector<std::string>& args);
void define_windows();
void main_menu();
void show_introduction();
