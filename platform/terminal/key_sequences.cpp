/*
 * Holds the constant tables that tie terminal byte sequences and terminfo names to PC keys, and
 * the lookups over them. A TERM name is reduced to a family, and the family selects a list of
 * exact sequences, which the key decoder keeps from its construction on and matches against held
 * input together with the shared keypad list. Sequences that carry numbers or modifiers are
 * covered by rule instead: the decoder splits them up and asks for the key by number or by final
 * letter. The tables are compile-time constants, so the spans given out stay valid for the whole
 * run.
 */
#include "platform/terminal/key_sequences.h"

#include <iterator>

namespace plat::term {
namespace {

using enum PcKey;

// The keypad in application mode, which every family sends while the keypad transmit mode is
// on (the digits only with Num Lock off on some terminals). The DEC keypad's comma stands where
// the PC keypad has its plus.
constexpr KeySequence KEYPAD_KEYS[] = {
    {"\x1bOl", KpPlus, MOD_NONE}, {"\x1bOM", KpEnter, MOD_NONE}, {"\x1bOo", KpSlash, MOD_NONE},
    {"\x1bOj", KpStar, MOD_NONE}, {"\x1bOm", KpMinus, MOD_NONE}, {"\x1bOk", KpPlus, MOD_NONE},
    {"\x1bOn", KpDot, MOD_NONE},  {"\x1bOp", Kp0, MOD_NONE},     {"\x1bOq", Kp1, MOD_NONE},
    {"\x1bOr", Kp2, MOD_NONE},    {"\x1bOs", Kp3, MOD_NONE},     {"\x1bOt", Kp4, MOD_NONE},
    {"\x1bOu", Kp5, MOD_NONE},    {"\x1bOv", Kp6, MOD_NONE},     {"\x1bOw", Kp7, MOD_NONE},
    {"\x1bOx", Kp8, MOD_NONE},    {"\x1bOy", Kp9, MOD_NONE},
};

// Used for xterm and for names that fit no other family. The arrows, Home and End appear with both
// "ESC [" and "ESC O" because the terminal switches between the two with its cursor key mode.
// Apart from Shift-Tab only plain keys are listed: Ctrl-Up, "ESC [ 1 ; 5 A", is worked out by the
// decoder's match_syntax. An entry that is the beginning of a longer one would make its key wait
// for the timeout, since the decoder holds input while a longer match is possible.
constexpr KeySequence XTERM_KEYS[] = {
    {"\x1b[A", Up, MOD_NONE},     {"\x1bOA", Up, MOD_NONE},    {"\x1b[B", Down, MOD_NONE},
    {"\x1bOB", Down, MOD_NONE},   {"\x1b[C", Right, MOD_NONE}, {"\x1bOC", Right, MOD_NONE},
    {"\x1b[D", Left, MOD_NONE},   {"\x1bOD", Left, MOD_NONE},  {"\x1b[H", Home, MOD_NONE},
    {"\x1bOH", Home, MOD_NONE},   {"\x1b[1~", Home, MOD_NONE}, {"\x1b[F", End, MOD_NONE},
    {"\x1bOF", End, MOD_NONE},    {"\x1b[4~", End, MOD_NONE},  {"\x1b[E", Center, MOD_NONE},
    {"\x1bOE", Center, MOD_NONE}, {"\x1b[2~", Ins, MOD_NONE},  {"\x1b[3~", Del, MOD_NONE},
    {"\x1b[5~", PgUp, MOD_NONE},  {"\x1b[6~", PgDn, MOD_NONE}, {"\x1bOP", F1, MOD_NONE},
    {"\x1bOQ", F2, MOD_NONE},     {"\x1bOR", F3, MOD_NONE},    {"\x1bOS", F4, MOD_NONE},
    {"\x1b[15~", F5, MOD_NONE},   {"\x1b[17~", F6, MOD_NONE},  {"\x1b[18~", F7, MOD_NONE},
    {"\x1b[19~", F8, MOD_NONE},   {"\x1b[20~", F9, MOD_NONE},  {"\x1b[21~", F10, MOD_NONE},
    {"\x1b[23~", F11, MOD_NONE},  {"\x1b[24~", F12, MOD_NONE}, {"\x1b[Z", Tab, MOD_SHIFT},
};

// The VT220's editing keypad: Find, Insert Here, Remove, Select, Prev Screen, Next Screen in
// the places of Home, Ins, Del, End, PgUp and PgDn; PF1 to PF4 as F1 to F4.
constexpr KeySequence VT220_KEYS[] = {
    {"\x1b[A", Up, MOD_NONE},    {"\x1bOA", Up, MOD_NONE},    {"\x1b[B", Down, MOD_NONE},
    {"\x1bOB", Down, MOD_NONE},  {"\x1b[C", Right, MOD_NONE}, {"\x1bOC", Right, MOD_NONE},
    {"\x1b[D", Left, MOD_NONE},  {"\x1bOD", Left, MOD_NONE},  {"\x1b[1~", Home, MOD_NONE},
    {"\x1b[2~", Ins, MOD_NONE},  {"\x1b[3~", Del, MOD_NONE},  {"\x1b[4~", End, MOD_NONE},
    {"\x1b[5~", PgUp, MOD_NONE}, {"\x1b[6~", PgDn, MOD_NONE}, {"\x1bOP", F1, MOD_NONE},
    {"\x1bOQ", F2, MOD_NONE},    {"\x1bOR", F3, MOD_NONE},    {"\x1bOS", F4, MOD_NONE},
    {"\x1b[17~", F6, MOD_NONE},  {"\x1b[18~", F7, MOD_NONE},  {"\x1b[19~", F8, MOD_NONE},
    {"\x1b[20~", F9, MOD_NONE},  {"\x1b[21~", F10, MOD_NONE}, {"\x1b[23~", F11, MOD_NONE},
    {"\x1b[24~", F12, MOD_NONE},
};

// The Linux console: F1 to F5 as "ESC [ [ A" to "E"; Shift-F1 and Shift-F2 send what F11 and
// F12 send, Shift-F3 to Shift-F10 the codes of F13 to F20.
constexpr KeySequence LINUX_KEYS[] = {
    {"\x1b[A", Up, MOD_NONE},    {"\x1b[B", Down, MOD_NONE},   {"\x1b[C", Right, MOD_NONE},
    {"\x1b[D", Left, MOD_NONE},  {"\x1bOA", Up, MOD_NONE},     {"\x1bOB", Down, MOD_NONE},
    {"\x1bOC", Right, MOD_NONE}, {"\x1bOD", Left, MOD_NONE},   {"\x1b[1~", Home, MOD_NONE},
    {"\x1b[2~", Ins, MOD_NONE},  {"\x1b[3~", Del, MOD_NONE},   {"\x1b[4~", End, MOD_NONE},
    {"\x1b[5~", PgUp, MOD_NONE}, {"\x1b[6~", PgDn, MOD_NONE},  {"\x1b[G", Center, MOD_NONE},
    {"\x1b[[A", F1, MOD_NONE},   {"\x1b[[B", F2, MOD_NONE},    {"\x1b[[C", F3, MOD_NONE},
    {"\x1b[[D", F4, MOD_NONE},   {"\x1b[[E", F5, MOD_NONE},    {"\x1b[17~", F6, MOD_NONE},
    {"\x1b[18~", F7, MOD_NONE},  {"\x1b[19~", F8, MOD_NONE},   {"\x1b[20~", F9, MOD_NONE},
    {"\x1b[21~", F10, MOD_NONE}, {"\x1b[23~", F11, MOD_NONE},  {"\x1b[24~", F12, MOD_NONE},
    {"\x1b[25~", F3, MOD_SHIFT}, {"\x1b[26~", F4, MOD_SHIFT},  {"\x1b[28~", F5, MOD_SHIFT},
    {"\x1b[29~", F6, MOD_SHIFT}, {"\x1b[31~", F7, MOD_SHIFT},  {"\x1b[32~", F8, MOD_SHIFT},
    {"\x1b[33~", F9, MOD_SHIFT}, {"\x1b[34~", F10, MOD_SHIFT}, {"\x1b[Z", Tab, MOD_SHIFT},
};

// rxvt: Home and End as 7 and 8, F1 to F4 as 11 to 14; Shift, Ctrl and Ctrl-Shift replace the
// final '~' by '$', '^' and '@'; Shift-arrows are "ESC [ a" to "d", Ctrl-arrows "ESC O a" to
// "d".
constexpr KeySequence RXVT_KEYS[] = {
    {"\x1b[A", Up, MOD_NONE},    {"\x1bOA", Up, MOD_NONE},     {"\x1b[B", Down, MOD_NONE},
    {"\x1bOB", Down, MOD_NONE},  {"\x1b[C", Right, MOD_NONE},  {"\x1bOC", Right, MOD_NONE},
    {"\x1b[D", Left, MOD_NONE},  {"\x1bOD", Left, MOD_NONE},   {"\x1b[a", Up, MOD_SHIFT},
    {"\x1b[b", Down, MOD_SHIFT}, {"\x1b[c", Right, MOD_SHIFT}, {"\x1b[d", Left, MOD_SHIFT},
    {"\x1bOa", Up, MOD_CTRL},    {"\x1bOb", Down, MOD_CTRL},   {"\x1bOc", Right, MOD_CTRL},
    {"\x1bOd", Left, MOD_CTRL},  {"\x1b[7~", Home, MOD_NONE},  {"\x1b[8~", End, MOD_NONE},
    {"\x1b[1~", Home, MOD_NONE}, {"\x1b[4~", End, MOD_NONE},   {"\x1b[2~", Ins, MOD_NONE},
    {"\x1b[3~", Del, MOD_NONE},  {"\x1b[5~", PgUp, MOD_NONE},  {"\x1b[6~", PgDn, MOD_NONE},
    {"\x1b[11~", F1, MOD_NONE},  {"\x1b[12~", F2, MOD_NONE},   {"\x1b[13~", F3, MOD_NONE},
    {"\x1b[14~", F4, MOD_NONE},  {"\x1b[15~", F5, MOD_NONE},   {"\x1bOP", F1, MOD_NONE},
    {"\x1bOQ", F2, MOD_NONE},    {"\x1bOR", F3, MOD_NONE},     {"\x1bOS", F4, MOD_NONE},
    {"\x1b[17~", F6, MOD_NONE},  {"\x1b[18~", F7, MOD_NONE},   {"\x1b[19~", F8, MOD_NONE},
    {"\x1b[20~", F9, MOD_NONE},  {"\x1b[21~", F10, MOD_NONE},  {"\x1b[23~", F11, MOD_NONE},
    {"\x1b[24~", F12, MOD_NONE}, {"\x1b[25~", F3, MOD_SHIFT},  {"\x1b[26~", F4, MOD_SHIFT},
    {"\x1b[28~", F5, MOD_SHIFT}, {"\x1b[29~", F6, MOD_SHIFT},  {"\x1b[31~", F7, MOD_SHIFT},
    {"\x1b[32~", F8, MOD_SHIFT}, {"\x1b[33~", F9, MOD_SHIFT},  {"\x1b[34~", F10, MOD_SHIFT},
    {"\x1b[Z", Tab, MOD_SHIFT},
};

// screen and tmux: the VT220 editing keys, xterm's function keys (tmux adds xterm's modifier
// forms, which the decoder reads for every family).
constexpr KeySequence SCREEN_KEYS[] = {
    {"\x1b[A", Up, MOD_NONE},    {"\x1bOA", Up, MOD_NONE},    {"\x1b[B", Down, MOD_NONE},
    {"\x1bOB", Down, MOD_NONE},  {"\x1b[C", Right, MOD_NONE}, {"\x1bOC", Right, MOD_NONE},
    {"\x1b[D", Left, MOD_NONE},  {"\x1bOD", Left, MOD_NONE},  {"\x1b[1~", Home, MOD_NONE},
    {"\x1b[4~", End, MOD_NONE},  {"\x1b[H", Home, MOD_NONE},  {"\x1b[F", End, MOD_NONE},
    {"\x1bOH", Home, MOD_NONE},  {"\x1bOF", End, MOD_NONE},   {"\x1b[2~", Ins, MOD_NONE},
    {"\x1b[3~", Del, MOD_NONE},  {"\x1b[5~", PgUp, MOD_NONE}, {"\x1b[6~", PgDn, MOD_NONE},
    {"\x1bOP", F1, MOD_NONE},    {"\x1bOQ", F2, MOD_NONE},    {"\x1bOR", F3, MOD_NONE},
    {"\x1bOS", F4, MOD_NONE},    {"\x1b[15~", F5, MOD_NONE},  {"\x1b[17~", F6, MOD_NONE},
    {"\x1b[18~", F7, MOD_NONE},  {"\x1b[19~", F8, MOD_NONE},  {"\x1b[20~", F9, MOD_NONE},
    {"\x1b[21~", F10, MOD_NONE}, {"\x1b[23~", F11, MOD_NONE}, {"\x1b[24~", F12, MOD_NONE},
    {"\x1b[Z", Tab, MOD_SHIFT},
};

// Suffix 2 is Shift, 3 Alt, 5 Ctrl in ncurses' extended key names.
constexpr TerminfoKey TERMINFO_KEYS[] = {
    {"kcuu1", Up, MOD_NONE, false},    {"kcud1", Down, MOD_NONE, false},
    {"kcuf1", Right, MOD_NONE, false}, {"kcub1", Left, MOD_NONE, false},
    {"khome", Home, MOD_NONE, false},  {"kend", End, MOD_NONE, false},
    {"kpp", PgUp, MOD_NONE, false},    {"knp", PgDn, MOD_NONE, false},
    {"kich1", Ins, MOD_NONE, false},   {"kdch1", Del, MOD_NONE, false},
    {"kb2", Center, MOD_NONE, false},  {"kent", KpEnter, MOD_NONE, false},
    {"kcbt", Tab, MOD_SHIFT, false},   {"kf1", F1, MOD_NONE, false},
    {"kf2", F2, MOD_NONE, false},      {"kf3", F3, MOD_NONE, false},
    {"kf4", F4, MOD_NONE, false},      {"kf5", F5, MOD_NONE, false},
    {"kf6", F6, MOD_NONE, false},      {"kf7", F7, MOD_NONE, false},
    {"kf8", F8, MOD_NONE, false},      {"kf9", F9, MOD_NONE, false},
    {"kf10", F10, MOD_NONE, false},    {"kf11", F11, MOD_NONE, false},
    {"kf12", F12, MOD_NONE, false},    {"kf13", F1, MOD_SHIFT, true},
    {"kf14", F2, MOD_SHIFT, true},     {"kf15", F3, MOD_SHIFT, true},
    {"kf16", F4, MOD_SHIFT, true},     {"kf17", F5, MOD_SHIFT, true},
    {"kf18", F6, MOD_SHIFT, true},     {"kf19", F7, MOD_SHIFT, true},
    {"kf20", F8, MOD_SHIFT, true},     {"kf21", F9, MOD_SHIFT, true},
    {"kf22", F10, MOD_SHIFT, true},    {"kf23", F11, MOD_SHIFT, true},
    {"kf24", F12, MOD_SHIFT, true},    {"kf25", F1, MOD_CTRL, true},
    {"kf26", F2, MOD_CTRL, true},      {"kf27", F3, MOD_CTRL, true},
    {"kf28", F4, MOD_CTRL, true},      {"kf29", F5, MOD_CTRL, true},
    {"kf30", F6, MOD_CTRL, true},      {"kf31", F7, MOD_CTRL, true},
    {"kf32", F8, MOD_CTRL, true},      {"kf33", F9, MOD_CTRL, true},
    {"kf34", F10, MOD_CTRL, true},     {"kf35", F11, MOD_CTRL, true},
    {"kf36", F12, MOD_CTRL, true},     {"kDC", Del, MOD_SHIFT, false},
    {"kDC3", Del, MOD_ALT, false},     {"kDC5", Del, MOD_CTRL, false},
    {"kIC", Ins, MOD_SHIFT, false},    {"kIC3", Ins, MOD_ALT, false},
    {"kIC5", Ins, MOD_CTRL, false},    {"kHOM", Home, MOD_SHIFT, false},
    {"kHOM3", Home, MOD_ALT, false},   {"kHOM5", Home, MOD_CTRL, false},
    {"kEND", End, MOD_SHIFT, false},   {"kEND3", End, MOD_ALT, false},
    {"kEND5", End, MOD_CTRL, false},   {"kPRV", PgUp, MOD_SHIFT, false},
    {"kPRV3", PgUp, MOD_ALT, false},   {"kPRV5", PgUp, MOD_CTRL, false},
    {"kNXT", PgDn, MOD_SHIFT, false},  {"kNXT3", PgDn, MOD_ALT, false},
    {"kNXT5", PgDn, MOD_CTRL, false},  {"kUP", Up, MOD_SHIFT, false},
    {"kUP3", Up, MOD_ALT, false},      {"kUP5", Up, MOD_CTRL, false},
    {"kDN", Down, MOD_SHIFT, false},   {"kDN3", Down, MOD_ALT, false},
    {"kDN5", Down, MOD_CTRL, false},   {"kLFT", Left, MOD_SHIFT, false},
    {"kLFT3", Left, MOD_ALT, false},   {"kLFT5", Left, MOD_CTRL, false},
    {"kRIT", Right, MOD_SHIFT, false}, {"kRIT3", Right, MOD_ALT, false},
    {"kRIT5", Right, MOD_CTRL, false},
};

// A key known by the first number of an "ESC [" sequence. The final byte is not kept here, because
// the decoder uses the same numbers for '~' and for rxvt's '$', '^' and '@': "ESC [ 11 ^" finds F1
// through 11 and gets its Ctrl from the '^'.
struct NumberedKey {
  int number;
  PcKey key;
};

// One list serves all families, so numbers of different terminals stand side by side: Home is 1 or
// 7, End is 4 or 8. The numbering itself skips 16 and 22, which is why F6 is 17 and F11 is 23.
// Numbers from 25 on are absent; the Linux and rxvt tables give them as shifted function keys, and
// in another family the decoder drops such a sequence unless a terminfo string supplies it.
constexpr NumberedKey TILDE_KEYS[] = {
    {1, Home}, {2, Ins}, {3, Del}, {4, End},  {5, PgUp}, {6, PgDn}, {7, Home},
    {8, End},  {11, F1}, {12, F2}, {13, F3},  {14, F4},  {15, F5},  {17, F6},
    {18, F7},  {19, F8}, {20, F9}, {21, F10}, {23, F11}, {24, F12},
};

// A key known by the last letter of its sequence, whether that began with "ESC [" or "ESC O". It
// holds no modifiers; the decoder adds those from the parameters.
struct LetterKey {
  char final;
  PcKey key;
};

// Center has two letters, since xterm's table sends E and the Linux console's G. Z stands for
// plain Tab here, and the decoder adds the Shift. Case matters: rxvt's "ESC [ a" for Shift-Up is
// not found under 'A' and has to come from the rxvt table.
constexpr LetterKey FINAL_KEYS[] = {
    {'A', Up},  {'B', Down},   {'C', Right},   {'D', Left}, {'H', Home},
    {'F', End}, {'E', Center}, {'G', Center},  {'P', F1},   {'Q', F2},
    {'R', F3},  {'S', F4},     {'M', KpEnter}, {'Z', Tab},
};

// The start of a TERM name and the family it selects. An empty prefix would fit every name and
// hide all rows after it.
struct TermPrefix {
  std::string_view prefix;
  TerminalFamily family;
};

// Checked in order: "screen" before "xterm" for "screen.xterm-256color".
constexpr TermPrefix TERM_FAMILIES[] = {
    {"screen", TerminalFamily::Screen}, {"tmux", TerminalFamily::Screen},
    {"linux", TerminalFamily::Linux},   {"rxvt", TerminalFamily::Rxvt},
    {"urxvt", TerminalFamily::Rxvt},    {"Eterm", TerminalFamily::Rxvt},
    {"vt2", TerminalFamily::Vt220},     {"vt3", TerminalFamily::Vt220},
    {"vt4", TerminalFamily::Vt220},     {"vt1", TerminalFamily::Vt220},
};

}  // namespace

// The first row whose prefix fits wins, and case counts. "rxvt-unicode-256color" gives Rxvt and
// "vt100" gives Vt220 through "vt1", while "xterm-256color", an unknown name and an empty one fit
// no row and give Xterm. A new prefix that extends an existing one has to go before it, or it is
// never reached.
TerminalFamily family_of_term(std::string_view term) {
  for (const TermPrefix& p : TERM_FAMILIES) {
    if (term.starts_with(p.prefix)) return p.family;
  }
  return TerminalFamily::Xterm;
}

// Returns a view of the chosen table without copying it; the arrays have static storage, so the
// decoder can keep the span as a member.
std::span<const KeySequence> family_sequences(TerminalFamily family) {
  switch (family) {
    case TerminalFamily::Vt220:
      return VT220_KEYS;
    case TerminalFamily::Linux:
      return LINUX_KEYS;
    case TerminalFamily::Rxvt:
      return RXVT_KEYS;
    case TerminalFamily::Screen:
      return SCREEN_KEYS;
    // Leaves the switch instead of returning, so that the one return below serves both Xterm and a
    // value outside the enumerators.
    case TerminalFamily::Xterm:
      break;
  }
  return XTERM_KEYS;
}

// Kept apart so that the family tables need not repeat these entries. The decoder looks here last
// and replaces a match only by a longer one, so a terminfo string with the same bytes, say "ESC O
// j" for another key, wins over the keypad star.
std::span<const KeySequence> keypad_sequences() {
  return KEYPAD_KEYS;
}

// These rows hold capability names and no bytes, since the bytes differ from one terminal's entry
// to the next. The decoder never sees the names; it takes the finished strings as
// OwnedKeySequence, each with its key and modifiers.
std::span<const TerminfoKey> terminfo_keys() {
  return TERMINFO_KEYS;
}

// Looks the number up by a plain scan; the numbers are distinct, so the order of the rows does not
// matter. On false, key is left as it was, and the decoder passes an uninitialised one, so the
// result has to be tested before key is read.
bool tilde_key(int number, PcKey& key) {
  for (const NumberedKey& k : TILDE_KEYS) {
    if (k.number == number) {
      key = k.key;
      return true;
    }
  }
  // Reached for 0, which an empty field as in "ESC [ ~" yields, and for numbers of other reports
  // such as 200, the start of a bracketed paste. The decoder then takes the sequence without
  // producing a key.
  return false;
}

// Works like tilde_key, with the same rule that key is set only on true. The name final is allowed
// for a parameter because C++ gives the word a special meaning only in class and virtual function
// declarations.
bool final_key(char final, PcKey& key) {
  for (const LetterKey& k : FINAL_KEYS) {
    if (k.final == final) {
      key = k.key;
      return true;
    }
  }
  return false;
}

}  // namespace plat::term
