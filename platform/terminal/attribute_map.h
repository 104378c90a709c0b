// IBM text attributes as terminal character styles: the colour adapter's sixteen colours (IBM's
// order, not ANSI's), drawn with the adapter's own colour values where the terminal can set
// colours by value, or the monochrome meanings (normal, bright, reverse, underline, invisible)
// for the monochrome video mode and for terminals without colour.
#pragma once

#include <cstdint>
#include <string>

namespace plat::term {

// What the terminal can show: no colour, the 8 ANSI colours (bright foregrounds through bold,
// backgrounds dark only), the 16 ANSI colours of its own palette, the 256-colour palette (whose
// colour cube and grey ramp give the adapter's colours closely), or colours by value.
enum class ColourDepth { None, Eight, Sixteen, Indexed256, Direct };

// terminfo_colours: the entry's colour count; direct: terminfo or COLORTERM says the terminal
// takes colours by value; terminal_palette: the user keeps the terminal's own 16 colours.
ColourDepth colour_depth_of(int terminfo_colours, bool direct = false,
                            bool terminal_palette = false);

struct CellStyle {
  int fg = -1;  // ANSI colour 0-15; -1 the terminal's own (monochrome meanings)
  int bg = -1;
  bool bold = false;
  bool underline = false;
  bool reverse = false;
  bool invisible = false;  // drawn as a blank
  friend bool operator==(const CellStyle&, const CellStyle&) = default;
};

// mono: the monochrome meanings, whatever the terminal could show. With the terminal's own 8 or
// 16 colours, text whose contrast to its background would be under 2:1 in the usual palette is
// drawn black or bright white instead.
CellStyle style_of(uint8_t attr, bool mono, ColourDepth depth);
// The contrast of two of a terminal's own colours (ANSI 0-15) in the usual palette, 1 to 21.
double typical_contrast(int fg, int bg);

// The ANSI colour of an IBM colour 0-15 (IBM 1 blue is ANSI 4, IBM 6 brown is ANSI 3).
int ansi_colour(int ibm_colour);

struct Rgb {
  uint8_t r, g, b;
  friend bool operator==(const Rgb&, const Rgb&) = default;
};
// The colour adapter's value of an ANSI colour 0-15 (brown is dark yellow with half its green).
Rgb adapter_rgb(int ansi);
// The entry of the 256-colour palette's cube (16-231) or grey ramp (232-255) nearest to the
// adapter's value of an ANSI colour 0-15.
int palette_index(int ansi);

// One select-graphic-rendition sequence that sets the whole style from any previous one.
std::string sgr_of(const CellStyle& style, ColourDepth depth);
// The shortest sequence that changes the terminal from style from to style to (empty when they
// are the same). ends_alone: the terminal ends bold, underline and reverse one at a time (SGR
// 22, 24, 27); without it an attribute ends only with the whole style set again from SGR 0.
std::string sgr_change(const CellStyle& from, const CellStyle& to, ColourDepth depth,
                       bool ends_alone = true);

}  // namespace plat::term
