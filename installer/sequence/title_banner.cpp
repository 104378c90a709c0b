// The banner, built at compile time from a picture of the letters: '#' is the medium shade of
// the letter bodies, '@' a full block, '_' a lower and '^' an upper half block for the edges and
// shadows; every other character stands for itself.
#include "installer/sequence/title_banner.h"

#include <cstddef>

namespace {

constexpr int INTERIOR_WIDTH = BANNER_BOX_WIDTH - 2;
constexpr int BOX_LINES = 13;
constexpr int LINE_ROOM = BANNER_BOX_WIDTH + 3;  // box, two shadow blocks and the NUL

constexpr const char* LETTERS[BOX_LINES - 2] = {
    "                                                                  ",
    "    #########@                                       ###@         ",
    "  ###@^^^^^###@                                      ###@         ",
    "  ###@     ###@  ###@   ###@  ###@####@   #######@   ###@         ",
    "  ###@     ###@  ###@   ###@  #####@^^^  ###@^^###@  ###@         ",
    "  ###@  #@ ###@  ###@   ###@  ###@       #########@  ###@         ",
    "  ###@   ######  ###@___###@  ###@       ###@^^^^^^  ###@____     ",
    "    ##########@   #########@  ###@        #######@    ######@     ",
    "     ^^^^^^^###@   ^^^^^^^^^   ^^^         ^^^^^^^     ^^^^^^     ",
    "             ###@   Version  6  - Installation and Configuration  ",
    "              ^^^                                                 ",
};

constexpr char MEDIUM_SHADE = static_cast<char>(0xB1);
constexpr char FULL_BLOCK = static_cast<char>(0xDB);
constexpr char LOWER_HALF = static_cast<char>(0xDC);
constexpr char UPPER_HALF = static_cast<char>(0xDF);
constexpr char TOP_LEFT = static_cast<char>(0xC9);
constexpr char HORIZONTAL = static_cast<char>(0xCD);
constexpr char TOP_RIGHT = static_cast<char>(0xBB);
constexpr char VERTICAL = static_cast<char>(0xBA);
constexpr char BOTTOM_LEFT = static_cast<char>(0xC8);
constexpr char BOTTOM_RIGHT = static_cast<char>(0xBC);

constexpr char glyph(char c) {
  switch (c) {
    case '#':
      return MEDIUM_SHADE;
    case '@':
      return FULL_BLOCK;
    case '_':
      return LOWER_HALF;
    case '^':
      return UPPER_HALF;
    default:
      return c;
  }
}

struct Banner {
  char lines[BANNER_LINE_COUNT][LINE_ROOM]{};
};

constexpr std::size_t length(const char* text) {
  std::size_t n = 0;
  while (text[n]) ++n;
  return n;
}

constexpr Banner build_banner() {
  Banner b;
  // Line 0 and line 12: the top and bottom of the frame.
  b.lines[0][0] = TOP_LEFT;
  b.lines[BOX_LINES - 1][0] = BOTTOM_LEFT;
  for (int i = 1; i <= INTERIOR_WIDTH; ++i) {
    b.lines[0][i] = HORIZONTAL;
    b.lines[BOX_LINES - 1][i] = HORIZONTAL;
  }
  b.lines[0][INTERIOR_WIDTH + 1] = TOP_RIGHT;
  b.lines[BOX_LINES - 1][INTERIOR_WIDTH + 1] = BOTTOM_RIGHT;

  for (int line = 1; line < BOX_LINES - 1; ++line) {
    const char* art = LETTERS[line - 1];
    // A picture line of the wrong width stops the build here.
    if (length(art) != INTERIOR_WIDTH) throw "banner picture line of the wrong width";
    b.lines[line][0] = VERTICAL;
    for (int i = 0; i < INTERIOR_WIDTH; ++i) b.lines[line][1 + i] = glyph(art[i]);
    b.lines[line][INTERIOR_WIDTH + 1] = VERTICAL;
  }
  // The shadow: two blocks right of box lines 2-12, and the row below it.
  for (int line = 2; line < BOX_LINES; ++line) {
    b.lines[line][BANNER_BOX_WIDTH] = FULL_BLOCK;
    b.lines[line][BANNER_BOX_WIDTH + 1] = FULL_BLOCK;
  }
  for (int i = 0; i < BANNER_BOX_WIDTH - 1; ++i) b.lines[BOX_LINES][i] = FULL_BLOCK;
  return b;
}

constexpr Banner BANNER = build_banner();

}  // namespace

const char* const BANNER_LINES[BANNER_LINE_COUNT] = {
    BANNER.lines[0],  BANNER.lines[1],  BANNER.lines[2],  BANNER.lines[3],  BANNER.lines[4],
    BANNER.lines[5],  BANNER.lines[6],  BANNER.lines[7],  BANNER.lines[8],  BANNER.lines[9],
    BANNER.lines[10], BANNER.lines[11], BANNER.lines[12], BANNER.lines[13],
};
