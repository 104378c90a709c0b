// The banner of the start screen: the product word in large block-graphics letters inside a
// double-line box with the version line, and the box's shadow.
#pragma once

inline constexpr int BANNER_LINE_COUNT = 14;
inline constexpr int BANNER_BOX_WIDTH = 68;

// Code page 437 lines: 0-12 the box (2-12 with two shadow blocks right of it), 13 the bottom
// shadow of 67 full blocks.
extern const char* const BANNER_LINES[BANNER_LINE_COUNT];
