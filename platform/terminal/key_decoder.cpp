/*
 * Turns a stream of terminal bytes into key events. Both feed and expire run decode, which takes
 * one step after another off the front of held_ until it is empty or a step of length 0 asks for
 * more bytes. Input that begins with Esc is tried against the exact sequence tables first and then
 * by its general form; other bytes are read as ASCII, UTF-8 or ISO 8859-1. The caller has to call
 * expire once hold_deadline() has come, or a lone Esc stays held until more input arrives.
 */
#include "platform/terminal/key_decoder.h"

#include <utility>

#include "platform/pc/cp437.h"

namespace plat::term {
namespace {

constexpr char ESC = '\x1b';
constexpr uint8_t BREAK_BYTE = 0x1C;  // Ctrl-backslash

bool is_parameter(char c) {
  return c >= 0x30 && c <= 0x3F;
}
// Starts at 0x20 rather than 0x40 so that rxvt's '$' (0x24) ends a sequence.
bool is_final(char c) {
  return c >= 0x20 && c <= 0x7E;
}

// The numbers of "1;5" as {1, 5}; an empty field is 0. false for private forms ("<", "?").
bool parse_parameters(std::string_view text, std::vector<int>& out) {
  int value = 0;
  for (char c : text) {
    if (c == ';' || c == ':') {
      out.push_back(value);
      value = 0;
    } else if (c >= '0' && c <= '9') {
      value = value * 10 + (c - '0');
      // Tested after each digit, so value stays below about a million and the int cannot overflow.
      if (value > 100000) return false;
    } else {
      return false;
    }
  }
  // The last field has no separator after it. Empty text gives {0}, so callers can read params[0]
  // unchecked.
  out.push_back(value);
  return true;
}

// The xterm modifier parameter m is 1 + the modifier bits.
uint8_t modifiers_of(int parameter) {
  // Parameter 5 gives bits 4; 0 (absent) and 1 (plain) give none.
  return parameter > 1 ? static_cast<uint8_t>((parameter - 1) & 0x0F) : MOD_NONE;
}

KeyEvent key_event(PcKey key, uint8_t modifiers) {
  return KeyEvent{pc_key_word(key, modifiers)};
}

}  // namespace

KeyDecoder::KeyDecoder(TerminalFamily family, bool utf8, std::vector<OwnedKeySequence> terminfo,
                       uint64_t esc_wait_ms)
    : terminfo_(std::move(terminfo)),
      family_(family_sequences(family)),
      utf8_(utf8),
      esc_wait_ms_(esc_wait_ms) {}

std::vector<KeyEvent> KeyDecoder::feed(std::string_view bytes, uint64_t now_ms) {
  std::vector<KeyEvent> out;
  held_.append(bytes);
  // Each arrival restarts the wait for everything held, not just for the new bytes.
  last_input_ms_ = now_ms;
  decode(false, out);
  return out;
}

std::vector<KeyEvent> KeyDecoder::expire(uint64_t now_ms) {
  std::vector<KeyEvent> out;
  if (holding() && now_ms >= hold_deadline()) decode(true, out);
  return out;
}

// With timed_out no step waits, so the buffer is emptied; without it the loop stops at the first
// unfinished sequence.
void KeyDecoder::decode(bool timed_out, std::vector<KeyEvent>& out) {
  while (!held_.empty()) {
    Step step = held_[0] == ESC ? decode_escape(timed_out) : decode_text(timed_out);
    if (step.length == 0) break;
    if (step.has_event) out.push_back(step.event);
    held_.erase(0, step.length);
  }
}

// Finds the longest table entry that held begins with. Partial can come with a length above 0: a
// shorter entry fits already but a longer one may still follow, and after the timeout the caller
// takes the shorter.
KeyDecoder::Match KeyDecoder::match_table(std::string_view held, uint8_t extra, std::size_t& length,
                                          KeyEvent& event) const {
  bool partial = false;
  std::size_t best = 0;
  auto consider = [&](std::string_view bytes, PcKey key, uint8_t modifiers) {
    if (held.starts_with(bytes)) {
      if (bytes.size() > best) {
        best = bytes.size();
        event = key_event(key, modifiers | extra);
      }
    } else if (bytes.starts_with(held)) {
      partial = true;
    }
  };
  // The terminfo entry names the terminal exactly: its strings come first, and a family
  // sequence of the same bytes does not replace them.
  for (const OwnedKeySequence& s : terminfo_) consider(s.bytes, s.key, s.modifiers);
  for (const KeySequence& s : family_) consider(s.bytes, s.key, s.modifiers);
  for (const KeySequence& s : keypad_sequences()) consider(s.bytes, s.key, s.modifiers);
  length = best;
  if (partial) return Match::Partial;
  return best > 0 ? Match::Complete : Match::None;
}

// Control sequences by their form: "ESC [ params final" and "ESC O [digit] final". A complete
// one that names no key is taken and dropped, so that no stray characters reach the program.
KeyDecoder::Match KeyDecoder::match_syntax(std::string_view held, uint8_t extra,
                                           std::size_t& length, KeyEvent& event) const {
  if (held.size() < 2 || (held[1] != '[' && held[1] != 'O')) return Match::None;
  std::size_t i = 2;
  while (i < held.size() && is_parameter(held[i])) ++i;
  if (i == held.size()) return Match::Partial;
  char final = held[i];
  if (!is_final(final)) {
    length = i;  // broken off by a control byte: drop what came so far
    event = KeyEvent{};
    return Match::Complete;
  }
  length = i + 1;
  event = KeyEvent{};
  std::vector<int> params;
  // A private form keeps its full length but an empty event, so it is swallowed whole.
  if (!parse_parameters(held.substr(2, i - 2), params)) return Match::Complete;
  PcKey key;
  if (held[1] == 'O') {
    // Here the one number is the modifier: "ESC O 5 P" is F1 with modifier parameter 5.
    if (final_key(final, key)) event = key_event(key, modifiers_of(params[0]) | extra);
    return Match::Complete;
  }
  int modifier_param = params.size() > 1 ? params[1] : 0;
  switch (final) {
    case '~':
      // "ESC [ 3 ; 5 ~" gives params {3, 5}: 3 selects Del, 5 the modifiers.
      if (tilde_key(params[0], key)) event = key_event(key, modifiers_of(modifier_param) | extra);
      break;
    case '$':  // rxvt's Shift, Ctrl and Ctrl-Shift forms
      if (tilde_key(params[0], key)) event = key_event(key, MOD_SHIFT | extra);
      break;
    case '^':
      if (tilde_key(params[0], key)) event = key_event(key, MOD_CTRL | extra);
      break;
    case '@':
      if (tilde_key(params[0], key)) event = key_event(key, MOD_CTRL | MOD_SHIFT | extra);
      break;
    default:
      if (final_key(final, key)) {
        uint8_t mods = modifiers_of(modifier_param);
        // xterm once sent the modifier alone: "ESC [ 5 A".
        if (params.size() == 1 && final >= 'A' && final <= 'D') mods = modifiers_of(params[0]);
        if (final == 'Z') mods |= MOD_SHIFT;
        event = key_event(key, mods | extra);
      }
      break;
  }
  return Match::Complete;
}

KeyDecoder::Step KeyDecoder::decode_escape(bool timed_out) const {
  std::size_t table_length = 0, syntax_length = 0;
  KeyEvent table_event, syntax_event;
  Match table = match_table(held_, MOD_NONE, table_length, table_event);
  Match syntax = match_syntax(held_, MOD_NONE, syntax_length, syntax_event);
  if ((table == Match::Partial || syntax == Match::Partial) && !timed_out) return Step{};
  // The table goes before the syntax: the Linux console's F1, "ESC [ [ A", is four bytes there,
  // while the syntax would end at the second '[' and leave a stray A.
  if (table_length > 0) return Step{table_length, true, table_event};
  if (syntax == Match::Complete) {
    return Step{syntax_length, syntax_event.word != 0, syntax_event};
  }
  if (held_.size() == 1) return Step{1, true, key_event(PcKey::Esc, MOD_NONE)};
  // A longer unfinished sequence is dropped after the wait; just "ESC [" or "ESC O" goes on to the
  // Alt handling below.
  if (syntax == Match::Partial && held_.size() > 2) return Step{held_.size(), false, {}};

  // Esc before a whole sequence: Alt with that key, as terminals send Alt with the cursor and
  // function keys when Alt is set to prefix an Esc.
  if (held_[1] == ESC) {
    const std::string_view rest = std::string_view(held_).substr(1);
    Match inner_table = match_table(rest, MOD_ALT, table_length, table_event);
    Match inner_syntax = match_syntax(rest, MOD_ALT, syntax_length, syntax_event);
    if ((inner_table == Match::Partial || inner_syntax == Match::Partial) && !timed_out) {
      return Step{};
    }
    // The added 1 is the outer Esc, which rest leaves out.
    if (table_length > 0) return Step{table_length + 1, true, table_event};
    if (inner_syntax == Match::Complete && syntax_event.word != 0) {
      return Step{syntax_length + 1, true, syntax_event};
    }
  }

  // Esc and one more byte: Alt with that key, or Esc typed before it.
  uint8_t next = static_cast<uint8_t>(held_[1]);
  switch (next) {
    case 0x7F:
    case 0x08:
      return Step{2, true, key_event(PcKey::Backspace, MOD_ALT)};
    case '\r':
      return Step{2, true, key_event(PcKey::Enter, MOD_ALT)};
    case '\t':
      return Step{2, true, key_event(PcKey::Tab, MOD_ALT)};
    default:
      break;
  }
  if (std::optional<uint16_t> alt = alt_key_word(next)) return Step{2, true, KeyEvent{*alt}};
  // Takes the Esc alone; the next byte is decoded afresh on the following pass.
  return Step{1, true, key_event(PcKey::Esc, MOD_NONE)};
}

KeyDecoder::Step KeyDecoder::decode_text(bool timed_out) const {
  uint8_t lead = static_cast<uint8_t>(held_[0]);
  if (lead < 0x80) {
    if (lead == BREAK_BYTE) return Step{1, true, KeyEvent{0, true}};
    std::optional<uint16_t> word = ascii_key_word(lead);
    return Step{1, word.has_value(), KeyEvent{word.value_or(0)}};
  }
  // Without UTF-8 the byte is its own code point, as ISO 8859-1 matches the first 256 of Unicode.
  char32_t ch = lead;
  std::size_t length = 1;
  if (utf8_) {
    // 0xC0 and 0xC1 could only start overlong forms, so they fall to the last branch and are
    // dropped.
    if (lead >= 0xC2 && lead <= 0xDF) {
      length = 2;
      ch = lead & 0x1F;
    } else if (lead >= 0xE0 && lead <= 0xEF) {
      length = 3;
      ch = lead & 0x0F;
    } else if (lead >= 0xF0 && lead <= 0xF4) {
      length = 4;
      ch = lead & 0x07;
    } else {
      return Step{1, false, {}};
    }
    for (std::size_t i = 1; i < length; ++i) {
      if (i >= held_.size()) return timed_out ? Step{held_.size(), false, {}} : Step{};
      uint8_t b = static_cast<uint8_t>(held_[i]);
      // Drops only the bytes before the bad one, which may start a key itself: 0xE2 'A' loses 0xE2
      // and still gives A.
      if ((b & 0xC0) != 0x80) return Step{i, false, {}};
      ch = ch << 6 | (b & 0x3F);
    }
    bool overlong = (length == 3 && ch < 0x800) || (length == 4 && ch < 0x10000);
    if (overlong || (ch >= 0xD800 && ch <= 0xDFFF) || ch > 0x10FFFF) return Step{length, false, {}};
  }
  std::optional<uint8_t> code = unicode_to_cp437(ch);
  if (!code) return Step{length, false, {}};
  return Step{length, true, KeyEvent{cp437_key_word(*code)}};
}

}  // namespace plat::term
