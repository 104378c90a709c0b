// IBM text attributes as terminal character styles: the colour adapter's sixteen colours (IBM's
// order, not ANSI's), drawn with the adapter's own colour values where the terminal can set
// colours by value, or the monochrome meanings (normal, bright, reverse, underline, invisible)
// for the monochrome video mode and for terminals without colour.
#pragma once

#include <array>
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

// What sets each part of a style on one terminal, resolved once: from its terminfo entry, or
// the portable ECMA-48 forms. Only these are sent; plain SGR sequences ("ESC [ params m") that
// follow each other are joined into one ("ESC [ 1 m" and "ESC [ 31 m" as "ESC [ 1 ; 31 m").
struct SgrSequences {
  ColourDepth depth = ColourDepth::Sixteen;
  std::string reset = "\x1b[0m";  // every attribute and colour back to the terminal's own
  std::string bold = "\x1b[1m";
  std::string underline = "\x1b[4m";
  std::string reverse = "\x1b[7m";
  // What ends bold, underlining or reverse video alone; empty: only the reset ends it, and
  // the rest of the style is set again after it.
  std::string end_bold;
  std::string end_underline;
  std::string end_reverse;
  // The ANSI colours 0-15 as the depth draws them: with 8 colours a bright one is its dark one
  // (the bold above brightens it), with 256 the palette entry nearest the adapter's value,
  // with colours by value the adapter's value.
  std::array<std::string, 16> fg;
  std::array<std::string, 16> bg;
};

// The ECMA-48 forms (aixterm's 90-97 and 100-107 for the bright colours of 16, "38;5;n" and
// "38;2;r;g;b" for the palette and values): for a terminal without an entry, and for colours
// an entry cannot spell. ends_alone: SGR 22, 24 and 27 end an attribute alone; without it
// (a VT100, ANSI.SYS) only SGR 0 ends them.
SgrSequences portable_sgr(ColourDepth depth, bool ends_alone = true);
// The number a terminfo setaf or setab takes for an ANSI colour 0-15 at depth (the packed
// value 0xRRGGBB for colours by value); -1 where the depth has no colour.
int colour_number(int ansi, ColourDepth depth);

// The sequences that set the whole style from any previous one.
std::string sgr_of(const CellStyle& style, const SgrSequences& sgr);
// The shortest sequences that change the terminal from style from to style to (empty when
// they are the same): an attribute that cannot end alone ends with the reset, the rest of the
// style set again.
std::string sgr_change(const CellStyle& from, const CellStyle& to, const SgrSequences& sgr);
// The same in the portable forms.
std::string sgr_of(const CellStyle& style, ColourDepth depth);
std::string sgr_change(const CellStyle& from, const CellStyle& to, ColourDepth depth,
                       bool ends_alone = true);

}  // namespace plat::term
