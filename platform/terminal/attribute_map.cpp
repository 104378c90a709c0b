#include "platform/terminal/attribute_map.h"

#include <algorithm>
#include <array>
#include <cmath>

namespace plat::term {
namespace {

// IBM colour bits are blue 1, green 2, red 4; ANSI's are red 1, green 2, blue 4.
constexpr std::array<int, 8> IBM_TO_ANSI = {0, 4, 2, 6, 1, 5, 3, 7};

// The colour adapter's sixteen colours, in ANSI order.
constexpr std::array<Rgb, 16> ADAPTER_RGB = {{
    {0x00, 0x00, 0x00},
    {0xAA, 0x00, 0x00},
    {0x00, 0xAA, 0x00},
    {0xAA, 0x55, 0x00},
    {0x00, 0x00, 0xAA},
    {0xAA, 0x00, 0xAA},
    {0x00, 0xAA, 0xAA},
    {0xAA, 0xAA, 0xAA},
    {0x55, 0x55, 0x55},
    {0xFF, 0x55, 0x55},
    {0x55, 0xFF, 0x55},
    {0xFF, 0xFF, 0x55},
    {0x55, 0x55, 0xFF},
    {0xFF, 0x55, 0xFF},
    {0x55, 0xFF, 0xFF},
    {0xFF, 0xFF, 0xFF},
}};

// What a terminal's own sixteen colours usually are (xterm's defaults, in ANSI order): the
// values a foreground is judged by where the program cannot set them.
constexpr std::array<Rgb, 16> TYPICAL_TERMINAL_RGB = {{
    {0x00, 0x00, 0x00},
    {0xCD, 0x00, 0x00},
    {0x00, 0xCD, 0x00},
    {0xCD, 0xCD, 0x00},
    {0x00, 0x00, 0xEE},
    {0xCD, 0x00, 0xCD},
    {0x00, 0xCD, 0xCD},
    {0xE5, 0xE5, 0xE5},
    {0x7F, 0x7F, 0x7F},
    {0xFF, 0x00, 0x00},
    {0x00, 0xFF, 0x00},
    {0xFF, 0xFF, 0x00},
    {0x5C, 0x5C, 0xFF},
    {0xFF, 0x00, 0xFF},
    {0x00, 0xFF, 0xFF},
    {0xFF, 0xFF, 0xFF},
}};
// Text on the terminal's own colours stays readable: below this contrast (text to its
// background, as the web's accessibility guidelines reckon it) it is drawn black or white.
constexpr double MIN_CONTRAST = 2.0;
constexpr int ANSI_BLACK = 0;
constexpr int ANSI_BRIGHT_WHITE = 15;

// The 256-colour palette past its first sixteen: a 6 x 6 x 6 cube on these levels, then 24
// greys from 8 in steps of 10.
constexpr std::array<int, 6> CUBE_LEVELS = {0, 95, 135, 175, 215, 255};
constexpr int CUBE_FIRST = 16;
constexpr int GREY_FIRST = 232;
constexpr int GREY_COUNT = 24;

constexpr Rgb palette_rgb(int index) {
  if (index >= GREY_FIRST) {
    auto v = static_cast<uint8_t>(8 + 10 * (index - GREY_FIRST));
    return {v, v, v};
  }
  int i = index - CUBE_FIRST;
  return {static_cast<uint8_t>(CUBE_LEVELS[static_cast<std::size_t>(i / 36)]),
          static_cast<uint8_t>(CUBE_LEVELS[static_cast<std::size_t>(i / 6 % 6)]),
          static_cast<uint8_t>(CUBE_LEVELS[static_cast<std::size_t>(i % 6)])};
}

constexpr int distance(Rgb a, Rgb b) {
  int dr = a.r - b.r, dg = a.g - b.g, db = a.b - b.b;
  return dr * dr + dg * dg + db * db;
}

constexpr std::array<int, 16> nearest_palette_indexes() {
  std::array<int, 16> out{};
  for (std::size_t c = 0; c < 16; ++c) {
    int best = CUBE_FIRST;
    for (int i = CUBE_FIRST; i < GREY_FIRST + GREY_COUNT; ++i) {
      if (distance(palette_rgb(i), ADAPTER_RGB[c]) < distance(palette_rgb(best), ADAPTER_RGB[c])) {
        best = i;
      }
    }
    out[c] = best;
  }
  return out;
}

constexpr std::array<int, 16> PALETTE_INDEX = nearest_palette_indexes();

// The backgrounds (IBM colours 0-7) that a monochrome monitor shows light, so that text on
// them is drawn in reverse video on a terminal without colour.
constexpr std::array<bool, 8> LIGHT_BACKGROUND = {false, false, true, true,
                                                  false, false, true, true};

void append_number(std::string& out, int n) {
  out += std::to_string(n);
}

// The parameters that set one colour (ANSI 0-15) as foreground or background.
void append_colour(std::string& out, int colour, bool background, ColourDepth depth) {
  switch (depth) {
    case ColourDepth::Indexed256:
      out += background ? "48;5;" : "38;5;";
      append_number(out, PALETTE_INDEX[static_cast<std::size_t>(colour)]);
      return;
    case ColourDepth::Direct: {
      const Rgb& v = ADAPTER_RGB[static_cast<std::size_t>(colour)];
      out += background ? "48;2;" : "38;2;";
      append_number(out, v.r);
      out += ';';
      append_number(out, v.g);
      out += ';';
      append_number(out, v.b);
      return;
    }
    case ColourDepth::Eight:
      // A bright foreground is its dark colour in bold.
      append_number(out, (background ? 40 : 30) + (colour & 7));
      return;
    case ColourDepth::None:
    case ColourDepth::Sixteen:
      break;
  }
  if (colour >= 8) {
    append_number(out, (background ? 100 : 90) + colour - 8);
  } else {
    append_number(out, (background ? 40 : 30) + colour);
  }
}

double relative_luminance(Rgb c) {
  auto channel = [](uint8_t v) {
    double x = v / 255.0;
    return x <= 0.04045 ? x / 12.92 : std::pow((x + 0.055) / 1.055, 2.4);
  };
  return 0.2126 * channel(c.r) + 0.7152 * channel(c.g) + 0.0722 * channel(c.b);
}

bool shows_bright(const CellStyle& s, ColourDepth depth) {
  return s.bold || (s.fg >= 8 && depth == ColourDepth::Eight);
}

}  // namespace

ColourDepth colour_depth_of(int terminfo_colours, bool direct, bool terminal_palette) {
  if (terminfo_colours < 8) return ColourDepth::None;
  if (terminfo_colours < 16) return ColourDepth::Eight;
  if (terminal_palette) return ColourDepth::Sixteen;
  if (direct || terminfo_colours >= (1 << 24)) return ColourDepth::Direct;
  if (terminfo_colours >= 256) return ColourDepth::Indexed256;
  return ColourDepth::Sixteen;
}

double typical_contrast(int fg, int bg) {
  double a = relative_luminance(TYPICAL_TERMINAL_RGB[static_cast<std::size_t>(fg & 15)]);
  double b = relative_luminance(TYPICAL_TERMINAL_RGB[static_cast<std::size_t>(bg & 15)]);
  return (std::max(a, b) + 0.05) / (std::min(a, b) + 0.05);
}

int ansi_colour(int ibm_colour) {
  return IBM_TO_ANSI[static_cast<std::size_t>(ibm_colour & 7)] + (ibm_colour & 8);
}

Rgb adapter_rgb(int ansi) {
  return ADAPTER_RGB[static_cast<std::size_t>(ansi & 15)];
}

int palette_index(int ansi) {
  return PALETTE_INDEX[static_cast<std::size_t>(ansi & 15)];
}

CellStyle style_of(uint8_t attr, bool mono, ColourDepth depth) {
  CellStyle s;
  if (mono || depth == ColourDepth::None) {
    // The monochrome adapter: black on black (or a colour on itself) is invisible, a blue
    // foreground on black underlined, the intensity bit brightens. Colour attributes are shown
    // as a monochrome monitor shows them: text on a light background in reverse video, so
    // that a bar on a light background stands out from text on a dark one. The blink bit is
    // not shown.
    int fg = attr & 0x07;
    int bg = (attr >> 4) & 0x07;
    bool bright = (attr & 0x08) != 0;
    if (fg == bg && (!bright || fg == 0)) {
      s.invisible = true;
      return s;
    }
    if (LIGHT_BACKGROUND[static_cast<std::size_t>(bg)]) {
      s.reverse = true;
    } else if (bg == 0 && fg == 1) {
      s.underline = true;
    }
    s.bold = bright;
    return s;
  }
  s.fg = ansi_colour(attr & 0x0F);
  // Bit 7 is the bright background (the adapter set for intense colours, not blinking); a
  // terminal of 8 colours shows the dark one.
  s.bg = ansi_colour((attr >> 4) & (depth == ColourDepth::Eight ? 0x07 : 0x0F));
  // The terminal's palette is its own: a pair the adapter shows clearly may be faint there
  // (bright white on xterm's light grey). A colour on itself stays as meant.
  bool own_palette = depth == ColourDepth::Eight || depth == ColourDepth::Sixteen;
  if (own_palette && s.fg != s.bg && typical_contrast(s.fg, s.bg) < MIN_CONTRAST) {
    s.fg = typical_contrast(ANSI_BLACK, s.bg) >= typical_contrast(ANSI_BRIGHT_WHITE, s.bg)
               ? ANSI_BLACK
               : ANSI_BRIGHT_WHITE;
  }
  return s;
}

std::string sgr_of(const CellStyle& style, ColourDepth depth) {
  std::string out = "\x1b[0";
  if (style.invisible) return out + "m";
  if (style.fg >= 0) {
    if (style.fg >= 8 && depth == ColourDepth::Eight) out += ";1";
    out += ';';
    append_colour(out, style.fg, false, depth);
  }
  if (style.bg >= 0) {
    out += ';';
    append_colour(out, style.bg, true, depth);
  }
  if (style.bold) out += ";1";
  if (style.underline) out += ";4";
  if (style.reverse) out += ";7";
  out += 'm';
  return out;
}

std::string sgr_change(const CellStyle& from, const CellStyle& to, ColourDepth depth,
                       bool ends_alone) {
  if (from == to) return {};
  std::string full = sgr_of(to, depth);
  if (from.invisible || to.invisible) return full;
  if (from.fg != to.fg && to.fg < 0) return full;
  if (from.bg != to.bg && to.bg < 0) return full;
  bool from_bright = shows_bright(from, depth);
  bool to_bright = shows_bright(to, depth);
  bool something_ends = (from_bright && !to_bright) || (from.underline && !to.underline) ||
                        (from.reverse && !to.reverse);
  if (something_ends && !ends_alone) return full;
  std::string parts;
  auto next = [&parts] { parts += parts.empty() ? "\x1b[" : ";"; };
  if (from_bright != to_bright) {
    next();
    append_number(parts, to_bright ? 1 : 22);
  }
  // With 8 colours a bright foreground and its dark colour differ only in the bold above.
  bool same_fg_code = depth == ColourDepth::Eight && from.fg >= 0 && (from.fg & 7) == (to.fg & 7);
  if (from.fg != to.fg && !same_fg_code) {
    next();
    append_colour(parts, to.fg, false, depth);
  }
  if (from.bg != to.bg) {
    next();
    append_colour(parts, to.bg, true, depth);
  }
  if (from.underline != to.underline) {
    next();
    append_number(parts, to.underline ? 4 : 24);
  }
  if (from.reverse != to.reverse) {
    next();
    append_number(parts, to.reverse ? 7 : 27);
  }
  parts += 'm';
  return parts.size() < full.size() ? parts : full;
}

}  // namespace plat::term
