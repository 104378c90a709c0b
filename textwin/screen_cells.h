// Cell access inside the window library: the address of one cell of the text screen, or null
// when the position lies off the screen (or no screen memory has been set yet), so that every
// drawing routine can skip cells outside the 80 x 25 screen instead of writing past it.
#pragma once

#include <cstdint>

uint8_t* screen_cell(int row, int col);
// The same by cell number 80 x row + column.
uint8_t* screen_cell_number(int cell);
