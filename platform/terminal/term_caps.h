// What terminfo and the environment say about the terminal: its family, its key strings, how
// to move the cursor, clear, set the cursor shapes and the keypad mode, how many colours it has,
// and whether its locale is UTF-8.
#pragma once

#include <string>
#include <string_view>
#include <vector>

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
  std::string cursor_restore;  // the terminal's normal cursor
  int terminfo_cols = 0;       // the entry's size, for lines that cannot tell theirs
  int terminfo_rows = 0;
};

// Reads the terminfo entry of $TERM for the terminal on fd; an unknown TERM is taken as an
// ANSI terminal. Throws SetupError when the terminal cannot address its cursor.
TerminalCaps load_terminal_caps(int fd);

inline constexpr int MIN_COLS = 80;
inline constexpr int MIN_ROWS = 25;
bool big_enough(int cols, int rows);
// "needs a terminal of at least 80 x 25, this one is 70x20"
std::string too_small_message(int cols, int rows);

// QUREL_SOUND: "off" keeps the bell silent, "on" or unset rings it. Throws SetupError for any
// other value.
bool bell_silenced(std::string_view setting);

// The character set of the user's locale (LC_ALL, LC_CTYPE, LANG, the first one set) is UTF-8.
bool locale_is_utf8();
bool codeset_is_utf8(std::string_view locale_name);

}  // namespace plat::term
