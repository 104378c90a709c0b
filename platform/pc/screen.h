// The PC text screen as the programs see it: 80 x 25 cells of two bytes each (a code page 437
// character, then an IBM attribute), the video mode, the hardware cursor of display page 0 with
// its three shapes, and the video BIOS scroll of a rectangle. The active face (terminal or
// headless) shows this memory; programs write into it directly.
#pragma once

#include <cstdint>
#include <string_view>

namespace plat {

inline constexpr int SCREEN_ROWS = 25;
inline constexpr int SCREEN_COLS = 80;
inline constexpr int SCREEN_CELLS = SCREEN_ROWS * SCREEN_COLS;
inline constexpr int SCREEN_BYTES = SCREEN_CELLS * 2;

inline constexpr uint16_t SEGMENT_MONO = 0xB000;
inline constexpr uint16_t SEGMENT_COLOUR = 0xB800;
inline constexpr uint8_t VIDEO_MODE_COLOUR = 3;
inline constexpr uint8_t VIDEO_MODE_MONO = 7;

// Video BIOS "get video mode": 7 with a monochrome adapter (QUREL_VIDEO=mono, or set by a
// test), 3 otherwise.
uint8_t video_mode();
void set_video_mode(uint8_t mode);
// The mode a QUREL_VIDEO setting asks for: "mono" 7, "colour" (or "color") and empty 3.
// Throws SetupError for anything else.
uint8_t video_mode_from_setting(std::string_view text);

// The cell memory behind a video segment (0xB000 monochrome, 0xB800 colour). Both reach the one
// screen that the face shows. Cell 80 x R + K is row R, column K. nullptr for other segments.
uint8_t* video_memory(uint16_t segment);

// Read-only view for the faces.
const uint8_t* screen_cells();

enum class CursorShape { Hidden, Block, Underline };
void set_cursor_shape(CursorShape shape);
CursorShape cursor_shape();

// Hardware cursor of display page 0, 0-based. The console writes at this position too.
void set_cursor_position(int row, int col);
int cursor_row();
int cursor_col();

// Video BIOS scroll (functions 6 and 7) of rows top..bottom, columns left..right by one line;
// the new blank line gets attr. Coordinates outside the screen are clipped to it.
void scroll_rect(bool down, int top, int left, int bottom, int right, uint8_t attr);

// Blank the whole screen in attribute 0x07 and home the cursor (a fresh program start).
void reset_screen();

}  // namespace plat
