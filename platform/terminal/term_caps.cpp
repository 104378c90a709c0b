#include "platform/terminal/term_caps.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <iterator>

#include "platform/settings/quoted_setting.h"
#include "platform/settings/setup_error.h"

// After every other header: term.h defines short macros (lines, columns, bell, ...).
#include <curses.h>
#include <term.h>

namespace plat::term {
namespace {

// A string capability without its padding ("$<5>"), which only matters to real terminals at
// speeds where our output is paced by the line anyway. Empty when the terminal lacks it.
std::string capability(const char* name) {
  char* s = tigetstr(name);
  if (s == nullptr || s == reinterpret_cast<char*>(-1)) return {};
  std::string out;
  for (const char* p = s; *p != '\0'; ++p) {
    if (p[0] == '$' && p[1] == '<') {
      const char* end = std::strchr(p, '>');
      if (end != nullptr) {
        p = end;
        continue;
      }
    }
    out += *p;
  }
  return out;
}

std::string with_params(const std::string& cap, int a, int b = 0) {
  char* s = tiparm(cap.c_str(), a, b);
  return s != nullptr ? std::string(s) : std::string();
}

std::string ansi_move(int row, int col) {
  return "\x1b[" + std::to_string(row + 1) + ";" + std::to_string(col + 1) + "H";
}

std::string env_or_empty(const char* name) {
  const char* v = std::getenv(name);
  return v != nullptr ? v : "";
}

// The TERM names (by their beginning) of terminals that set the cursor's shape with DECSCUSR
// ("ESC [ n SP q") although their terminfo entries do not say so. GNU screen ignores it.
constexpr std::string_view CURSOR_SHAPE_TERMS[] = {"xterm", "tmux", "rxvt-unicode", "urxvt"};
// xterm itself (it sets XTERM_VERSION) has 256 colours under every TERM it is given, also the
// plain "xterm" that Debian's xterm sets, whose entry says 8.
constexpr std::string_view XTERM_TERMS[] = {"xterm"};
constexpr int XTERM_COLOURS = 256;
// The TERM names of xterm itself, whose Alt key is set with its metaSendsEscape mode (saved
// with XTSAVE and put back with XTRESTORE, so the user's own choice returns).
constexpr std::string_view ALT_PREFIX_TERMS[] = {"xterm"};
constexpr const char* ALT_PREFIX_ON = "\x1b[?1036s\x1b[?1036h";
constexpr const char* ALT_PREFIX_SET = "\x1b[?1036h";
constexpr const char* ALT_PREFIX_OFF = "\x1b[?1036r";

template <std::size_t N>
bool term_is_one_of(std::string_view term, const std::string_view (&names)[N]) {
  return std::any_of(std::begin(names), std::end(names),
                     [term](std::string_view n) { return term.starts_with(n); });
}

// The terminfo key strings that are the keypad's own in application mode (the VT100's entry
// gives its keypad digits as F5 to F10): the keypad table reads them as keypad keys.
bool is_keypad_string(std::string_view bytes, PcKey key) {
  return std::any_of(keypad_sequences().begin(), keypad_sequences().end(),
                     [&](const KeySequence& k) { return k.bytes == bytes && k.key != key; });
}

}  // namespace

bool terminal_palette_kept(std::string_view setting) {
  if (setting.empty() || setting == "ibm") return false;
  if (setting == "terminal") return true;
  throw SetupError("QUREL_PALETTE must be ibm or terminal, not \"" + std::string(setting) + "\"");
}

bool colorterm_is_direct(std::string_view setting) {
  return setting == "truecolor" || setting == "24bit";
}

bool big_enough(int cols, int rows) {
  return cols >= MIN_COLS && rows >= MIN_ROWS;
}

std::string too_small_message(int cols, int rows, bool resize_refused) {
  std::string wanted = cols >= MIN_COLS   ? std::to_string(MIN_ROWS) + " rows"
                       : rows >= MIN_ROWS ? std::to_string(MIN_COLS) + " columns"
                                          : "80 x 25";
  const std::string want_rows = std::to_string(std::max(rows, MIN_ROWS));
  const std::string want_cols = std::to_string(std::max(cols, MIN_COLS));
  const std::string how =
      resize_refused
          ? "this terminal refuses to be resized: drag its edge or use its own menu, start xterm "
            "with -geometry " +
                want_cols + "x" + want_rows +
                ", or allow it with the resource XTerm*allowWindowOps: true"
          : "resize -s " + want_rows + " " + want_cols + ", or the terminal's own setting";
  return "needs a terminal of at least 80 x 25, this one is " + std::to_string(cols) + "x" +
         std::to_string(rows) + ": make it " + wanted + " (" + how + ")";
}

std::string wrapped_at_spaces(const std::string& text, int cols) {
  if (cols <= 0) return text;
  const auto width = static_cast<std::size_t>(cols);
  std::string out;
  std::size_t at = 0;
  while (at < text.size()) {
    if (!out.empty()) out += "\r\n";
    std::size_t end = std::min(text.size(), at + width);
    if (end < text.size()) {
      const std::size_t space = text.rfind(' ', end);
      if (space != std::string::npos && space > at) end = space;
      while (end > at + 1 && text[end - 1] == ' ') --end;
    }
    out.append(text, at, end - at);
    at = end;
    while (at < text.size() && text[at] == ' ') ++at;
  }
  return out;
}

bool bell_silenced(std::string_view setting) {
  if (setting.empty() || setting == "on") return false;
  if (setting == "off") return true;
  throw SetupError("QUREL_SOUND must be on or off, not " + quoted_setting(setting));
}

bool codeset_is_utf8(std::string_view locale_name) {
  std::string lower;
  for (char c : locale_name) lower += static_cast<char>(c >= 'A' && c <= 'Z' ? c + 32 : c);
  return lower.find("utf-8") != std::string::npos || lower.find("utf8") != std::string::npos;
}

bool locale_is_utf8() {
  for (const char* name : {"LC_ALL", "LC_CTYPE", "LANG"}) {
    const char* value = std::getenv(name);
    if (value != nullptr && *value != '\0') return codeset_is_utf8(value);
  }
  return false;
}

namespace {

// No entry for the terminal: nearly every terminal in use speaks ANSI with 8 colours.
void assume_plain_ansi(TerminalCaps& caps) {
  caps.render.depth = ColourDepth::Eight;
  caps.render.erase_cells = false;
  caps.render.ends_attributes_alone = false;
  caps.render.sgr = portable_sgr(caps.render.depth, false);
  caps.cursor_restore = "\x1b[?25h";
  caps.render.cursor_block = "\x1b[?25h";
  caps.render.cursor_underline = "\x1b[?25h";
}

// The cursor move, the clear and the size the entry gives.
void load_screen_caps(TerminalCaps& caps) {
  std::string cup = capability("cup");
  if (cup.empty()) {
    throw SetupError("needs a terminal that can place its cursor; TERM=" +
                     escaped_setting(caps.term) + " cannot");
  }
  if (with_params(cup, 4, 6) != ansi_move(4, 6)) {
    caps.render.move = [cup](int row, int col) { return with_params(cup, row, col); };
  }
  if (std::string clear = capability("clear"); !clear.empty()) caps.render.clear = clear;
  caps.terminfo_cols = std::max(0, tigetnum("cols"));
  caps.terminfo_rows = std::max(0, tigetnum("lines"));
}

void load_colour_caps(TerminalCaps& caps, bool direct, bool keep_palette) {
  int colours = tigetnum("colors");
  if (colours >= 8 && !env_or_empty("XTERM_VERSION").empty() &&
      term_is_one_of(caps.term, XTERM_TERMS)) {
    colours = std::max(colours, XTERM_COLOURS);
  }
  // ncurses' extended entries say RGB (a flag or a number) or tmux's Tc for colours by value.
  direct = direct || tigetflag("RGB") == 1 || tigetnum("RGB") > 0 || tigetflag("Tc") == 1;
  caps.render.depth = colour_depth_of(colours, direct, keep_palette);
}

// How cells are written and erased: wrapping, inserting, erasing, ending attributes.
void load_cell_caps(TerminalCaps& caps) {
  caps.render.eager_wrap = tigetflag("am") == 1 && tigetflag("xenl") != 1;
  caps.render.insert_char = capability("ich1");
  if (std::string ich = capability("ich"); caps.render.insert_char.empty() && !ich.empty()) {
    caps.render.insert_char = with_params(ich, 1);
  }
  std::string ech = capability("ech");
  caps.render.erase_cells = !ech.empty() && with_params(ech, 12) == "\x1b[12X";
  caps.render.erase_in_colour = tigetflag("bce") == 1;
}

// An entry's string that ends one attribute without the others: a plain SGR without a 0 (the
// VT100's and ANSI.SYS's rmul is "ESC [ m", which ends everything).
bool ends_one_attribute(std::string_view seq) {
  if (seq.size() < 4 || !seq.starts_with("\x1b[") || seq.back() != 'm') return false;
  std::string_view params = seq.substr(2, seq.size() - 3);
  std::size_t at = 0;
  while (at <= params.size()) {
    std::size_t end = std::min(params.find(';', at), params.size());
    std::string_view field = params.substr(at, end - at);
    if (field.empty() || field.find_first_not_of('0') == std::string_view::npos) return false;
    if (field.find_first_not_of("0123456789") != std::string_view::npos) return false;
    at = end + 1;
  }
  return true;
}

// The entry's own strings for the attributes, and setaf and setab for every colour number the
// entry has (fewer than its colors); a colour it cannot spell (xterm's 256 under the plain
// "xterm" entry, values under COLORTERM) keeps the portable form. No capability ends bold
// alone: bold ends with sgr0.
void load_sgr_caps(TerminalCaps& caps) {
  SgrSequences s = portable_sgr(caps.render.depth, false);
  auto take = [](std::string& into, const char* name) {
    if (std::string v = capability(name); !v.empty()) into = v;
  };
  take(s.reset, "sgr0");
  take(s.bold, "bold");
  take(s.underline, "smul");
  take(s.reverse, "rev");
  if (std::string rmul = capability("rmul"); ends_one_attribute(rmul)) s.end_underline = rmul;
  // Standout is reverse video where smso is rev: its end ends reverse alone.
  if (std::string rmso = capability("rmso");
      capability("smso") == s.reverse && ends_one_attribute(rmso)) {
    s.end_reverse = rmso;
  }
  const std::string setaf = capability("setaf");
  const std::string setab = capability("setab");
  const int colours = tigetnum("colors");
  // Values only where the entry takes them (ncurses' direct-colour entries, 2^24 colours).
  const bool spells_depth = caps.render.depth != ColourDepth::Direct || colours >= (1 << 24);
  for (std::size_t c = 0; c < 16 && spells_depth && !setaf.empty() && !setab.empty(); ++c) {
    const int n = colour_number(static_cast<int>(c), caps.render.depth);
    if (n < 0 || n >= colours) continue;
    s.fg[c] = with_params(setaf, n);
    s.bg[c] = with_params(setab, n);
  }
  caps.render.sgr = std::move(s);
}

void load_cursor_caps(TerminalCaps& caps) {
  std::string civis = capability("civis");
  std::string cnorm = capability("cnorm");
  std::string cvvis = capability("cvvis");
  std::string ss = capability("Ss");
  std::string se = capability("Se");
  bool decscusr = ss.empty() && term_is_one_of(caps.term, CURSOR_SHAPE_TERMS);
  // The PC's cursor blinks: a blinking block (1) or underline (3).
  caps.render.cursor_hidden = civis;
  if (!ss.empty()) {
    caps.render.cursor_block = cnorm + with_params(ss, 1);
    caps.render.cursor_underline = cnorm + with_params(ss, 3);
    // An entry whose Ss is DECSCUSR resets with a steady block (xterm's, tmux's Se): the
    // terminal's own default style (0) keeps the user's cursor, a bar in a tmux inside an
    // xterm set up for one, where the entry's reset would leave a block.
    caps.cursor_restore = cnorm + (ss.find(" q") != std::string::npos ? "\x1b[0 q" : se);
  } else if (decscusr) {
    caps.render.cursor_block = cnorm + "\x1b[1 q";
    caps.render.cursor_underline = cnorm + "\x1b[3 q";
    caps.cursor_restore = cnorm + "\x1b[0 q";
  }
  if (!ss.empty() || decscusr) {
    caps.cursor_on = cnorm;
    caps.asks_cursor_style = term_is_one_of(caps.term, XTERM_TERMS);
  } else {
    caps.render.cursor_block = cvvis.empty() ? cnorm : cvvis;
    caps.render.cursor_underline = cnorm;
    caps.cursor_restore = cnorm;
  }
}

// The modes set at start and end, and the key strings the entry names.
void load_key_caps(TerminalCaps& caps) {
  caps.asks_resize = term_is_one_of(caps.term, XTERM_TERMS);
  if (std::string el = capability("el"); !el.empty()) caps.erase_line = el;
  caps.keypad_on = capability("smkx");
  caps.keypad_off = capability("rmkx");
  if (term_is_one_of(caps.term, ALT_PREFIX_TERMS)) {
    caps.alt_prefix_on = ALT_PREFIX_ON;
    caps.alt_prefix_set = ALT_PREFIX_SET;
    caps.alt_prefix_off = ALT_PREFIX_OFF;
  }
  bool xterm_numbering =
      caps.family == TerminalFamily::Xterm || caps.family == TerminalFamily::Screen;
  for (const TerminfoKey& k : terminfo_keys()) {
    if (k.xterm_numbering && !xterm_numbering) continue;
    std::string s = capability(k.capability);
    if (s.size() >= 2 && s[0] == '\x1b' && !is_keypad_string(s, k.key)) {
      caps.keys.push_back({s, k.key, k.modifiers});
    }
  }
}

}  // namespace

TerminalCaps load_terminal_caps(int fd) {
  TerminalCaps caps;
  const char* term = std::getenv("TERM");
  caps.term = term != nullptr ? term : "";
  caps.family = family_of_term(caps.term);
  caps.render.utf8 = locale_is_utf8();
  caps.esc_wait_ms = lone_esc_wait_ms_from_environment();
  bool keep_palette = terminal_palette_kept(env_or_empty("QUREL_PALETTE"));
  bool direct = colorterm_is_direct(env_or_empty("COLORTERM"));

  int error = 0;
  bool known = !caps.term.empty() && setupterm(caps.term.c_str(), fd, &error) == OK;
  if (!known) {
    assume_plain_ansi(caps);
    return caps;
  }

  // Everything is copied out of the entry: it is released again when this function returns.
  struct EntryRelease {
    ~EntryRelease() {
      if (cur_term != nullptr) del_curterm(cur_term);
    }
  } release;

  load_screen_caps(caps);
  load_colour_caps(caps, direct, keep_palette);
  load_cell_caps(caps);
  load_sgr_caps(caps);
  load_cursor_caps(caps);
  load_key_caps(caps);
  return caps;
}

}  // namespace plat::term
