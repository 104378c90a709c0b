// Terminal input bytes to BIOS key words. Escape sequences come from the terminal family's
// table, the terminfo key strings and the xterm and rxvt modifier forms; Esc followed by a
// letter, a digit or a whole key sequence is Alt with that key; a lone Esc is taken once no byte
// has followed for the wait the caller chose (see lone_esc_wait_ms in term_caps.h).
// Typed characters beyond ASCII become their code page 437 codes (dropped when there is none).
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/pc/esc_wait.h"
#include "platform/terminal/key_sequences.h"

namespace plat::term {

struct KeyEvent {
  uint16_t word = 0;      // enhanced key word
  bool is_break = false;  // the break key (Ctrl-\): ends the program
  friend bool operator==(const KeyEvent&, const KeyEvent&) = default;
};

struct OwnedKeySequence {
  std::string bytes;
  PcKey key;
  uint8_t modifiers;
};

class KeyDecoder {
 public:
  // Esc ends most of the program's dialogs, so a key whose sequence a line splits must not be
  // taken for it: the waits every program shares.
  static constexpr uint64_t LOCAL_ESC_WAIT_MS = plat::LOCAL_ESC_WAIT_MS;
  static constexpr uint64_t REMOTE_ESC_WAIT_MS = plat::REMOTE_ESC_WAIT_MS;

  // terminfo: the key strings of the terminal's terminfo entry; they take precedence over the
  // family's table. utf8: the terminal's input is UTF-8, else ISO 8859-1. esc_wait_ms: how long
  // held bytes wait for the rest of their sequence.
  KeyDecoder(TerminalFamily family, bool utf8, std::vector<OwnedKeySequence> terminfo = {},
             uint64_t esc_wait_ms = LOCAL_ESC_WAIT_MS);

  // Bytes read at now_ms; returns the keys they complete.
  std::vector<KeyEvent> feed(std::string_view bytes, uint64_t now_ms);
  // Keys of held bytes whose wait has run out by now_ms.
  std::vector<KeyEvent> expire(uint64_t now_ms);

  // Bytes of an unfinished sequence are held until hold_deadline().
  bool holding() const { return !held_.empty(); }
  uint64_t hold_deadline() const { return last_input_ms_ + esc_wait_ms_; }

 private:
  enum class Match { None, Partial, Complete };
  struct Step {
    std::size_t length = 0;  // bytes taken; 0: wait for more
    bool has_event = false;
    KeyEvent event;
  };

  void decode(bool timed_out, std::vector<KeyEvent>& out);
  Step decode_escape(bool timed_out) const;
  Step decode_text(bool timed_out) const;
  // held: the bytes from an Esc on; extra: modifiers added to the key found (Alt when the Esc
  // came after another one).
  Match match_table(std::string_view held, uint8_t extra, std::size_t& length,
                    KeyEvent& event) const;
  Match match_syntax(std::string_view held, uint8_t extra, std::size_t& length,
                     KeyEvent& event) const;

  std::vector<OwnedKeySequence> terminfo_;
  std::span<const KeySequence> family_;
  bool utf8_;
  uint64_t esc_wait_ms_;
  std::string held_;
  uint64_t last_input_ms_ = 0;
};

}  // namespace plat::term
