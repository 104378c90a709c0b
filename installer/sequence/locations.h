// The input and output locations: asked with the line editor, checked, and classified by the
// drive's media descriptor.
#pragma once

#include <optional>

int ask_locations();
// The drive's media descriptor (0 = current drive, 1 = A ...), nullopt for an invalid drive.
std::optional<int> query_drive_allocation(int drive_number);
// Drive class 360, 720, 144 or 0 of a drive letter; nullopt for an invalid drive.
std::optional<int> classify_drive(char letter);
