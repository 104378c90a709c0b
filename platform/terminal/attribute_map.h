// IBM text attributes as terminal character styles: the colour adapter's sixteen colours (IBM's
// order, not ANSI's), or the monochrome adapter's meanings (normal, bright, reverse, underline,
// invisible) for the monochrome video mode and for terminals without colour.
#pragma once

#include <cstdint>
#include <string>

namespace plat::term {

// What the terminal can show: no colour, the 8 ANSI colours (bright foregrounds through bold,
// backgrounds dark only) or 16 colours.
enum class ColourDepth { None, Eight, Sixteen };

ColourDepth colour_depth_of(int terminfo_colours);

struct CellStyle {
  int fg = -1;  // ANSI colour 0-15; -1 the terminal's own (monochrome meanings)
  int bg = -1;
  bool bold = false;
  bool underline = false;
  bool reverse = false;
  bool invisible = false;  // drawn as a blank
  friend bool operator==(const CellStyle&, const CellStyle&) = default;
};

// mono: the monochrome adapter's meanings, whatever the terminal could show.
CellStyle style_of(uint8_t attr, bool mono, ColourDepth depth);

// The ANSI colour of an IBM colour 0-15 (IBM 1 blue is ANSI 4, IBM 6 brown is ANSI 3).
int ansi_colour(int ibm_colour);

// One select-graphic-rendition sequence that sets the whole style from any previous one.
std::string sgr_of(const CellStyle& style, ColourDepth depth);
// The shortest sequence that changes the terminal from style from to style to (empty when they
// are the same).
std::string sgr_change(const CellStyle& from, const CellStyle& to, ColourDepth depth);

}  // namespace plat::term
