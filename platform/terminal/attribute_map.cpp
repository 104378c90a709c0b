#include "platform/terminal/attribute_map.h"

#include <array>

namespace plat::term {
namespace {

// IBM colour bits are blue 1, green 2, red 4; ANSI's are red 1, green 2, blue 4.
constexpr std::array<int, 8> IBM_TO_ANSI = {0, 4, 2, 6, 1, 5, 3, 7};

void append_number(std::string& out, int n) {
  out += std::to_string(n);
}

}  // namespace

ColourDepth colour_depth_of(int terminfo_colours) {
  if (terminfo_colours >= 16) return ColourDepth::Sixteen;
  if (terminfo_colours >= 8) return ColourDepth::Eight;
  return ColourDepth::None;
}

int ansi_colour(int ibm_colour) {
  return IBM_TO_ANSI[ibm_colour & 7] + (ibm_colour & 8);
}

CellStyle style_of(uint8_t attr, bool mono, ColourDepth depth) {
  CellStyle s;
  if (mono || depth == ColourDepth::None) {
    // The monochrome adapter: black on black is invisible, black on white reverse, blue
    // foreground underlined; the intensity bit brightens. The blink bit is not shown.
    if ((attr & 0x77) == 0x00) {
      s.invisible = true;
    } else if ((attr & 0x77) == 0x70) {
      s.reverse = true;
    } else if ((attr & 0x07) == 0x01) {
      s.underline = true;
    }
    s.bold = !s.invisible && (attr & 0x08) != 0;
    return s;
  }
  s.fg = ansi_colour(attr & 0x0F);
  // Bit 7 is the bright background (the adapter set for intense colours, not blinking); a
  // terminal of 8 colours shows the dark one.
  s.bg = ansi_colour((attr >> 4) & (depth == ColourDepth::Sixteen ? 0x0F : 0x07));
  return s;
}

std::string sgr_of(const CellStyle& style, ColourDepth depth) {
  std::string out = "\x1b[0";
  if (style.invisible) return out + "m";
  if (style.fg >= 0) {
    if (style.fg >= 8 && depth != ColourDepth::Sixteen) {
      out += ";1;";
      append_number(out, 30 + style.fg - 8);
    } else {
      out += ';';
      append_number(out, style.fg >= 8 ? 90 + style.fg - 8 : 30 + style.fg);
    }
  }
  if (style.bg >= 0) {
    out += ';';
    append_number(out, style.bg >= 8 ? 100 + style.bg - 8 : 40 + style.bg);
  }
  if (style.bold) out += ";1";
  if (style.underline) out += ";4";
  if (style.reverse) out += ";7";
  out += 'm';
  return out;
}

std::string sgr_change(const CellStyle& from, const CellStyle& to, ColourDepth depth) {
  if (from == to) return {};
  std::string full = sgr_of(to, depth);
  if (from.invisible || to.invisible) return full;
  std::string parts;
  auto add = [&parts](int code) {
    parts += parts.empty() ? "\x1b[" : ";";
    append_number(parts, code);
  };
  bool from_bright = from.bold || (from.fg >= 8 && depth != ColourDepth::Sixteen);
  bool to_bright = to.bold || (to.fg >= 8 && depth != ColourDepth::Sixteen);
  if (from.fg != to.fg && to.fg < 0) return full;
  if (from.bg != to.bg && to.bg < 0) return full;
  if (from_bright != to_bright) add(to_bright ? 1 : 22);
  // With 8 colours a bright foreground is its dark colour in bold.
  auto fg_code = [depth](int fg) {
    if (fg < 8) return 30 + fg;
    return depth == ColourDepth::Sixteen ? 90 + fg - 8 : 30 + fg - 8;
  };
  if (from.fg != to.fg && (from.fg < 0 || fg_code(from.fg) != fg_code(to.fg))) {
    add(fg_code(to.fg));
  }
  if (from.bg != to.bg) add(to.bg >= 8 ? 100 + to.bg - 8 : 40 + to.bg);
  if (from.underline != to.underline) add(to.underline ? 4 : 24);
  if (from.reverse != to.reverse) add(to.reverse ? 7 : 27);
  parts += 'm';
  return parts.size() < full.size() ? parts : full;
}

}  // namespace plat::term
