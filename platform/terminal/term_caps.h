// What terminfo and the environment say about the terminal: its family, its key strings, how
// to move the cursor, clear, set the cursor shapes, the keypad mode and the Alt key, how many
// colours it has and whether it takes them by value, whether its locale is UTF-8, and how long
// an Esc waits for the rest of a key sequence.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/pc/esc_wait.h"
#include "platform/terminal/key_decoder.h"
#include "platform/terminal/renderer.h"

namespace plat::term {

struct TerminalCaps {
  std::string term;
  TerminalFamily family = TerminalFamily::Xterm;
  RenderCaps render;
  std::vector<OwnedKeySequence> keys;
  std::string keypad_on;  // keypad transmit mode, so that terminfo's key strings apply
  std::string keypad_off;
  // Alt as an Esc prefix while the program runs (xterm sends Alt+letter as an 8-bit character
  // by default), and the user's own setting put back.
  std::string alt_prefix_on;   // saves the user's setting, then sets ours
  std::string alt_prefix_set;  // sets ours only, the user's being saved already
  std::string alt_prefix_off;
  uint64_t esc_wait_ms = KeyDecoder::LOCAL_ESC_WAIT_MS;  // lone_esc_wait_ms
  std::string cursor_restore;                            // the terminal's normal cursor
  // What shows the cursor again, before the cursor style the terminal reported is set back.
  std::string cursor_on;
  // The terminal reports its cursor style (xterm and the terminals that follow it), so that
  // the user's own is given back.
  bool asks_cursor_style = false;
  // The terminal may be asked to change its size (xterm's window operations).
  bool asks_resize = false;
  std::string erase_line = "\x1b[K";  // from the cursor to the end of its row, plain
  int terminfo_cols = 0;              // the entry's size, for lines that cannot tell theirs
  int terminfo_rows = 0;
};

// Reads the terminfo entry of $TERM for the terminal on fd; an unknown TERM is taken as an
// ANSI terminal. COLORTERM, QUREL_PALETTE and ESCDELAY are read as below. Throws SetupError
// when the terminal cannot address its cursor or QUREL_PALETTE has a value of its own.
TerminalCaps load_terminal_caps(int fd);

inline constexpr int MIN_COLS = 80;
inline constexpr int MIN_ROWS = 25;
bool big_enough(int cols, int rows);
// "needs a terminal of at least 80 x 25, this one is 80x24: make it 25 rows (resize -s 25 80,
// or the terminal's own setting)"; resize_refused: the terminal refused to be resized (xterm
// without window operations, where resize fails too), and the message says what works there.
std::string too_small_message(int cols, int rows, bool resize_refused = false);
// A notice in lines of at most `cols` columns, broken at spaces (a word longer than a line is
// cut), the lines joined by CR LF; unchanged when cols is 0 or less.
std::string wrapped_at_spaces(const std::string& text, int cols);

// QUREL_SOUND: "off" keeps the bell silent, "on" or unset rings it. Throws SetupError for any
// other value.
bool bell_silenced(std::string_view setting);

// QUREL_PALETTE: "terminal" keeps the terminal's own 16 colours; "ibm" or unset draws the
// adapter's colours by value where the terminal can. Throws SetupError for any other value.
bool terminal_palette_kept(std::string_view setting);
// COLORTERM "truecolor" or "24bit": the terminal takes colours by value.
bool colorterm_is_direct(std::string_view setting);
// The lone Esc's wait, chosen in one place for every program (platform/pc/esc_wait.h).
using plat::escape_wait_ms;
using plat::lone_esc_wait_ms;
using plat::lone_esc_wait_ms_from_environment;
using plat::MAX_ESC_WAIT_MS;

// The character set of the user's locale (LC_ALL, LC_CTYPE, LANG, the first one set) is UTF-8.
bool locale_is_utf8();
bool codeset_is_utf8(std::string_view locale_name);

}  // namespace plat::term
