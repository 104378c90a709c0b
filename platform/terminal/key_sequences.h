// What the terminal families send for the keys of the PC keyboard: one table of escape
// sequences per family, the terminfo key capabilities that name the same keys, and the family
// of a TERM name.
#pragma once

#include <cstdint>
#include <span>
#include <string_view>

#include "platform/terminal/pc_keys.h"

namespace plat::term {

enum class TerminalFamily { Xterm, Vt220, Linux, Rxvt, Screen };

// xterm and the terminals that follow it (VTE, Konsole, and most others) unless TERM names a
// different family.
TerminalFamily family_of_term(std::string_view term);

struct KeySequence {
  std::string_view bytes;
  PcKey key;
  uint8_t modifiers;
};

std::span<const KeySequence> family_sequences(TerminalFamily family);
// The application keypad, the same in every family.
std::span<const KeySequence> keypad_sequences();

struct TerminfoKey {
  const char* capability;  // terminfo name, extended names included (kDC5 is Ctrl-Del)
  PcKey key;
  uint8_t modifiers;
  bool xterm_numbering;  // kf13 and up mean modified F-keys only on xterm-like terminals
};

std::span<const TerminfoKey> terminfo_keys();

// The key of the number in "ESC [ n ~" (and its modified forms "ESC [ n ; m ~").
bool tilde_key(int number, PcKey& key);
// The key of the final letter of "ESC [ 1 ; m X" and "ESC O X".
bool final_key(char final, PcKey& key);

}  // namespace plat::term
