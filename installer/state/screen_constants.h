// Screen positions and console attributes that several of the installer's screens use.
#pragma once

#include <cstdint>

// The shell's prompt comes back on the bottom row when the run ends.
inline constexpr int SCREEN_BOTTOM_ROW = 24;

// IBM text attributes: background in the high nibble, foreground in the low one.
inline constexpr uint8_t ATTR_LIGHT_GREY = 0x07;
inline constexpr uint8_t ATTR_LIGHT_GREEN = 0x0A;
inline constexpr uint8_t ATTR_LIGHT_CYAN = 0x0B;
inline constexpr uint8_t ATTR_BRIGHT_WHITE = 0x0F;
