// Code page 437: the glyph of every code as Unicode, and its nearest plain ASCII.
#include "platform/pc/cp437.h"

#include <algorithm>
#include <array>
#include <utility>

namespace plat {

namespace {

// Converts between code page 437 bytes, Unicode characters and a plain ASCII fallback, with one
// 256-entry table as the source for all directions. Conversions from a code index that table
// directly. The way back uses a second table, derived from the first at compile time and sorted by
// character, so that it can be searched by halving. Text conversion chains the code lookup with a
// general UTF-8 encoder. Both tables are constant, so the functions share no changing state and
// can be called in any order.
struct Cp437Code {
  // Must differ in every entry: with a duplicate, the reverse lookup would find only the lower of
  // the two codes.
  char32_t unicode;
  // May repeat between entries, so this direction cannot be undone: 0x82 (é) and 0x88 (ê) both
  // give 'e'.
  char ascii;
};

// Indexed by the code. The control range shows its glyphs; code 0 is a blank of its own, so
// that every code has a character and none is lost on the way back. For plain ASCII, box
// drawing becomes + - |, accented letters their base letter, shades and blocks #.
constexpr std::array<Cp437Code, 256> CP437 = {{
    {U'\u2007', ' '}, {U'☺', 'o'}, {U'☻', 'o'}, {U'♥', '*'},       // 00
    {U'♦', '*'},      {U'♣', '*'}, {U'♠', '*'}, {U'•', '*'},       // 04
    {U'◘', '#'},      {U'○', 'o'}, {U'◙', '#'}, {U'♂', 'o'},       // 08
    {U'♀', 'o'},      {U'♪', 'd'}, {U'♫', 'd'}, {U'☼', '*'},       // 0C
    {U'►', '>'},      {U'◄', '<'}, {U'↕', '|'}, {U'‼', '!'},       // 10
    {U'¶', 'P'},      {U'§', 'S'}, {U'▬', '-'}, {U'↨', '|'},       // 14
    {U'↑', '^'},      {U'↓', 'v'}, {U'→', '>'}, {U'←', '<'},       // 18
    {U'∟', 'L'},      {U'↔', '-'}, {U'▲', '^'}, {U'▼', 'v'},       // 1C
    {U' ', ' '},      {U'!', '!'}, {U'"', '"'}, {U'#', '#'},       // 20
    {U'$', '$'},      {U'%', '%'}, {U'&', '&'}, {U'\'', '\''},     // 24
    {U'(', '('},      {U')', ')'}, {U'*', '*'}, {U'+', '+'},       // 28
    {U',', ','},      {U'-', '-'}, {U'.', '.'}, {U'/', '/'},       // 2C
    {U'0', '0'},      {U'1', '1'}, {U'2', '2'}, {U'3', '3'},       // 30
    {U'4', '4'},      {U'5', '5'}, {U'6', '6'}, {U'7', '7'},       // 34
    {U'8', '8'},      {U'9', '9'}, {U':', ':'}, {U';', ';'},       // 38
    {U'<', '<'},      {U'=', '='}, {U'>', '>'}, {U'?', '?'},       // 3C
    {U'@', '@'},      {U'A', 'A'}, {U'B', 'B'}, {U'C', 'C'},       // 40
    {U'D', 'D'},      {U'E', 'E'}, {U'F', 'F'}, {U'G', 'G'},       // 44
    {U'H', 'H'},      {U'I', 'I'}, {U'J', 'J'}, {U'K', 'K'},       // 48
    {U'L', 'L'},      {U'M', 'M'}, {U'N', 'N'}, {U'O', 'O'},       // 4C
    {U'P', 'P'},      {U'Q', 'Q'}, {U'R', 'R'}, {U'S', 'S'},       // 50
    {U'T', 'T'},      {U'U', 'U'}, {U'V', 'V'}, {U'W', 'W'},       // 54
    {U'X', 'X'},      {U'Y', 'Y'}, {U'Z', 'Z'}, {U'[', '['},       // 58
    {U'\\', '\\'},    {U']', ']'}, {U'^', '^'}, {U'_', '_'},       // 5C
    {U'`', '`'},      {U'a', 'a'}, {U'b', 'b'}, {U'c', 'c'},       // 60
    {U'd', 'd'},      {U'e', 'e'}, {U'f', 'f'}, {U'g', 'g'},       // 64
    {U'h', 'h'},      {U'i', 'i'}, {U'j', 'j'}, {U'k', 'k'},       // 68
    {U'l', 'l'},      {U'm', 'm'}, {U'n', 'n'}, {U'o', 'o'},       // 6C
    {U'p', 'p'},      {U'q', 'q'}, {U'r', 'r'}, {U's', 's'},       // 70
    {U't', 't'},      {U'u', 'u'}, {U'v', 'v'}, {U'w', 'w'},       // 74
    {U'x', 'x'},      {U'y', 'y'}, {U'z', 'z'}, {U'{', '{'},       // 78
    {U'|', '|'},      {U'}', '}'}, {U'~', '~'}, {U'⌂', '^'},       // 7C
    {U'Ç', 'C'},      {U'ü', 'u'}, {U'é', 'e'}, {U'â', 'a'},       // 80
    {U'ä', 'a'},      {U'à', 'a'}, {U'å', 'a'}, {U'ç', 'c'},       // 84
    {U'ê', 'e'},      {U'ë', 'e'}, {U'è', 'e'}, {U'ï', 'i'},       // 88
    {U'î', 'i'},      {U'ì', 'i'}, {U'Ä', 'A'}, {U'Å', 'A'},       // 8C
    {U'É', 'E'},      {U'æ', 'a'}, {U'Æ', 'A'}, {U'ô', 'o'},       // 90
    {U'ö', 'o'},      {U'ò', 'o'}, {U'û', 'u'}, {U'ù', 'u'},       // 94
    {U'ÿ', 'y'},      {U'Ö', 'O'}, {U'Ü', 'U'}, {U'¢', 'c'},       // 98
    {U'£', 'L'},      {U'¥', 'Y'}, {U'₧', 'P'}, {U'ƒ', 'f'},       // 9C
    {U'á', 'a'},      {U'í', 'i'}, {U'ó', 'o'}, {U'ú', 'u'},       // A0
    {U'ñ', 'n'},      {U'Ñ', 'N'}, {U'ª', 'a'}, {U'º', 'o'},       // A4
    {U'¿', '?'},      {U'⌐', '-'}, {U'¬', '-'}, {U'½', '/'},       // A8
    {U'¼', '/'},      {U'¡', '!'}, {U'«', '<'}, {U'»', '>'},       // AC
    {U'░', '#'},      {U'▒', '#'}, {U'▓', '#'}, {U'│', '|'},       // B0
    {U'┤', '+'},      {U'╡', '+'}, {U'╢', '+'}, {U'╖', '+'},       // B4
    {U'╕', '+'},      {U'╣', '+'}, {U'║', '|'}, {U'╗', '+'},       // B8
    {U'╝', '+'},      {U'╜', '+'}, {U'╛', '+'}, {U'┐', '+'},       // BC
    {U'└', '+'},      {U'┴', '+'}, {U'┬', '+'}, {U'├', '+'},       // C0
    {U'─', '-'},      {U'┼', '+'}, {U'╞', '+'}, {U'╟', '+'},       // C4
    {U'╚', '+'},      {U'╔', '+'}, {U'╩', '+'}, {U'╦', '+'},       // C8
    {U'╠', '+'},      {U'═', '-'}, {U'╬', '+'}, {U'╧', '+'},       // CC
    {U'╨', '+'},      {U'╤', '+'}, {U'╥', '+'}, {U'╙', '+'},       // D0
    {U'╘', '+'},      {U'╒', '+'}, {U'╓', '+'}, {U'╫', '+'},       // D4
    {U'╪', '+'},      {U'┘', '+'}, {U'┌', '+'}, {U'█', '#'},       // D8
    {U'▄', '#'},      {U'▌', '#'}, {U'▐', '#'}, {U'▀', '#'},       // DC
    {U'α', 'a'},      {U'ß', 'B'}, {U'Γ', 'G'}, {U'π', 'p'},       // E0
    {U'Σ', 'S'},      {U'σ', 's'}, {U'µ', 'u'}, {U'τ', 't'},       // E4
    {U'Φ', 'F'},      {U'Θ', 'O'}, {U'Ω', 'O'}, {U'δ', 'd'},       // E8
    {U'∞', '8'},      {U'φ', 'f'}, {U'ε', 'e'}, {U'∩', 'n'},       // EC
    {U'≡', '='},      {U'±', '+'}, {U'≥', '>'}, {U'≤', '<'},       // F0
    {U'⌠', '|'},      {U'⌡', '|'}, {U'÷', '/'}, {U'≈', '~'},       // F4
    {U'°', 'o'},      {U'∙', '.'}, {U'·', '.'}, {U'√', 'v'},       // F8
    {U'ⁿ', 'n'},      {U'²', '2'}, {U'■', '#'}, {U'\u00A0', ' '},  // FC
}};

// The codes in the order of their Unicode characters, for the way back.
constexpr std::array<std::pair<char32_t, uint8_t>, 256> by_unicode() {
  std::array<std::pair<char32_t, uint8_t>, 256> out{};
  // Each character is paired with its code before sorting, because afterwards the position no
  // longer tells the code.
  for (std::size_t c = 0; c < 256; ++c) out[c] = {CP437[c].unicode, static_cast<uint8_t>(c)};
  // Pairs compare by character first and by code second, which is the order the binary search
  // relies on.
  std::sort(out.begin(), out.end());
  return out;
}

// Built from the main table, so a changed entry there needs no second edit here.
constexpr auto BY_UNICODE = by_unicode();

}  // namespace

// Needs no range check, since a uint8_t cannot exceed the last index, 255.
char32_t cp437_to_unicode(uint8_t code) {
  return CP437[code].unicode;
}

// Returns nullopt for a character outside the code page, leaving the choice of a substitute to the
// caller. U+00E9 (é) gives 0x82.
std::optional<uint8_t> unicode_to_cp437(char32_t ch) {
  // Code 0 is the smallest second member, so the search stops at the entry for ch itself if there
  // is one, whatever its code.
  auto it =
      std::lower_bound(BY_UNICODE.begin(), BY_UNICODE.end(), std::pair<char32_t, uint8_t>{ch, 0});
  // The end test must come first, as there is no entry to read past U+266B, the highest character.
  // For U+20AC the search stops at U+2190, the next higher one, and the comparison rejects it.
  if (it == BY_UNICODE.end() || it->first != ch) return std::nullopt;
  return it->second;
}

// Codes of the control range also come out as printable characters: 0x0A gives '#', not a line
// feed.
char cp437_to_ascii(uint8_t code) {
  return CP437[code].ascii;
}

// Appends to out and keeps what it already holds. ch is expected to be a valid Unicode code point.
void append_utf8(std::string& out, char32_t ch) {
  if (ch < 0x80) {
    out += static_cast<char>(ch);
  } else if (ch < 0x800) {
    // Two bytes: the upper bits go into the lead byte, the low six into the next. U+00E9 becomes
    // C3 A9.
    out += static_cast<char>(0xC0 | (ch >> 6));
    out += static_cast<char>(0x80 | (ch & 0x3F));
  } else if (ch < 0x10000) {
    // Three bytes, the form that box drawing and blocks take: U+2588 becomes E2 96 88.
    out += static_cast<char>(0xE0 | (ch >> 12));
    out += static_cast<char>(0x80 | ((ch >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (ch & 0x3F));
  } else {
    // Four bytes, for callers with other characters; none in the table reaches 0x10000.
    out += static_cast<char>(0xF0 | (ch >> 18));
    out += static_cast<char>(0x80 | ((ch >> 12) & 0x3F));
    out += static_cast<char>(0x80 | ((ch >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (ch & 0x3F));
  }
}

// A zero byte does not end the text; it becomes U+2007, written as E2 80 87.
std::string cp437_to_utf8(std::string_view text) {
  std::string out;
  // No table character needs more than three bytes, so the string never has to grow in the loop.
  out.reserve(text.size() * 3);
  // The cast maps bytes from 0x80 up to codes 128 to 255 even where char is signed.
  for (char c : text) append_utf8(out, cp437_to_unicode(static_cast<uint8_t>(c)));
  return out;
}

}  // namespace plat
