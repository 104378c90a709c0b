#include "platform/terminal/attribute_map.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <string_view>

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

// The portable sequence that sets one colour (ANSI 0-15) as foreground or background.
std::string portable_colour(int colour, bool background, ColourDepth depth) {
  std::string out = "\x1b[";
  switch (depth) {
    case ColourDepth::Indexed256:
      out += background ? "48;5;" : "38;5;";
      append_number(out, PALETTE_INDEX[static_cast<std::size_t>(colour)]);
      break;
    case ColourDepth::Direct: {
      const Rgb& v = ADAPTER_RGB[static_cast<std::size_t>(colour)];
      out += background ? "48;2;" : "38;2;";
      append_number(out, v.r);
      out += ';';
      append_number(out, v.g);
      out += ';';
      append_number(out, v.b);
      break;
    }
    case ColourDepth::Eight:
      append_number(out, (background ? 40 : 30) + (colour & 7));
      break;
    case ColourDepth::None:
    case ColourDepth::Sixteen:
      append_number(out, colour >= 8 ? (background ? 100 : 90) + colour - 8
                                     : (background ? 40 : 30) + colour);
      break;
  }
  out += 'm';
  return out;
}

// Where a plain SGR sequence's parameters begin in seq, when seq ends with one ("ESC [ digits,
// semicolons and colons m"); npos otherwise.
std::size_t plain_sgr_params(std::string_view seq) {
  const std::size_t at = seq.rfind("\x1b[");
  if (at == std::string_view::npos || seq.size() < at + 3 || seq.back() != 'm') {
    return std::string_view::npos;
  }
  for (std::size_t i = at + 2; i + 1 < seq.size(); ++i) {
    const char c = seq[i];
    if ((c < '0' || c > '9') && c != ';' && c != ':') return std::string_view::npos;
  }
  return at + 2;
}

// Sequences written one after another into out, a plain SGR joined onto the plain SGR before
// it: the same settings in fewer bytes.
class SgrJoin {
 public:
  explicit SgrJoin(std::string& out) : out_(out) {}
  void add(const std::string& seq) {
    const std::size_t params = plain_sgr_params(seq);
    if (open_ && params == 2) {
      // ESC [ m is ESC [ 0 m: the zero is written out once something follows it.
      out_.pop_back();
      if (open_empty_) out_ += '0';
      out_ += ';';
      out_.append(seq, params, seq.size() - params - 1);
      out_ += 'm';
      open_empty_ = false;
      return;
    }
    out_ += seq;
    open_ = params != std::string_view::npos;
    open_empty_ = open_ && params + 1 == seq.size();
  }

 private:
  std::string& out_;
  bool open_ = false;        // out_ ends with a plain SGR that the next may join
  bool open_empty_ = false;  // and that one has no parameters
};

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

SgrSequences portable_sgr(ColourDepth depth, bool ends_alone) {
  SgrSequences s;
  s.depth = depth;
  if (ends_alone) {
    s.end_bold = "\x1b[22m";
    s.end_underline = "\x1b[24m";
    s.end_reverse = "\x1b[27m";
  }
  if (depth == ColourDepth::None) return s;
  for (std::size_t c = 0; c < 16; ++c) {
    s.fg[c] = portable_colour(static_cast<int>(c), false, depth);
    s.bg[c] = portable_colour(static_cast<int>(c), true, depth);
  }
  return s;
}

int colour_number(int ansi, ColourDepth depth) {
  switch (depth) {
    case ColourDepth::None:
      return -1;
    case ColourDepth::Eight:
      return ansi & 7;
    case ColourDepth::Sixteen:
      return ansi & 15;
    case ColourDepth::Indexed256:
      return palette_index(ansi);
    case ColourDepth::Direct:
      break;
  }
  const Rgb v = adapter_rgb(ansi);
  return (v.r << 16) | (v.g << 8) | v.b;
}

std::string sgr_of(const CellStyle& style, const SgrSequences& sgr) {
  std::string out;
  SgrJoin join(out);
  join.add(sgr.reset);
  if (style.invisible) return out;
  if (shows_bright(style, sgr.depth)) join.add(sgr.bold);
  if (style.fg >= 0) join.add(sgr.fg[static_cast<std::size_t>(style.fg & 15)]);
  if (style.bg >= 0) join.add(sgr.bg[static_cast<std::size_t>(style.bg & 15)]);
  if (style.underline) join.add(sgr.underline);
  if (style.reverse) join.add(sgr.reverse);
  return out;
}

std::string sgr_change(const CellStyle& from, const CellStyle& to, const SgrSequences& sgr) {
  if (from == to) return {};
  std::string full = sgr_of(to, sgr);
  if (from.invisible || to.invisible) return full;
  if (from.fg != to.fg && to.fg < 0) return full;
  if (from.bg != to.bg && to.bg < 0) return full;
  const bool from_bright = shows_bright(from, sgr.depth);
  const bool to_bright = shows_bright(to, sgr.depth);
  if ((from_bright && !to_bright && sgr.end_bold.empty()) ||
      (from.underline && !to.underline && sgr.end_underline.empty()) ||
      (from.reverse && !to.reverse && sgr.end_reverse.empty())) {
    return full;
  }
  std::string parts;
  SgrJoin join(parts);
  if (from_bright != to_bright) join.add(to_bright ? sgr.bold : sgr.end_bold);
  // With 8 colours a bright foreground and its dark colour differ only in the bold above.
  const bool same_fg_code =
      sgr.depth == ColourDepth::Eight && from.fg >= 0 && (from.fg & 7) == (to.fg & 7);
  if (from.fg != to.fg && !same_fg_code) join.add(sgr.fg[static_cast<std::size_t>(to.fg & 15)]);
  if (from.bg != to.bg) join.add(sgr.bg[static_cast<std::size_t>(to.bg & 15)]);
  if (from.underline != to.underline) join.add(to.underline ? sgr.underline : sgr.end_underline);
  if (from.reverse != to.reverse) join.add(to.reverse ? sgr.reverse : sgr.end_reverse);
  return parts.size() < full.size() ? parts : full;
}

std::string sgr_of(const CellStyle& style, ColourDepth depth) {
  return sgr_of(style, portable_sgr(depth));
}

std::string sgr_change(const CellStyle& from, const CellStyle& to, ColourDepth depth,
                       bool ends_alone) {
  return sgr_change(from, to, portable_sgr(depth, ends_alone));
}

}  // namespace plat::term
