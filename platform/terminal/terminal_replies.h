// The terminal's answers to what the program asks it at start: the cursor style it had
// (DECRQSS for DECSCUSR, "DCS $ q SP q ST", answered "DCS 1 $ r n SP q ST" by xterm), the size
// of its text area (a window operation, "CSI 18 t", answered "CSI 8 ; rows ; cols t" only where
// window operations are allowed) and the primary device attributes (DA1, "CSI c"), which every
// terminal of the family answers and, as answers come in the order asked, says that no other
// answer to that question is coming. The answers are taken
// out of the terminal's input wherever they come in it; everything else (keys typed meanwhile)
// passes through unchanged.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace plat::term {

// Asks for the cursor style, then for the device attributes.
inline constexpr std::string_view CURSOR_STYLE_QUERY = "\x1bP$q q\x1b\\\x1b[c";
// Asks for the size of the text area, then for the device attributes: a terminal that refuses
// window operations (xterm's allowWindowOps is off by default) answers only the second.
inline constexpr std::string_view WINDOW_SIZE_QUERY = "\x1b[18t\x1b[c";

class TerminalReplies {
 public:
  // Bytes read from the terminal at now_ms; returns the ones that are no answer.
  std::string feed(std::string_view bytes, uint64_t now_ms);
  // A piece that may begin an answer is held; after hold_ms without the rest it was typed
  // (at held_since()), and is returned.
  std::string release_stale(uint64_t now_ms, uint64_t hold_ms);
  bool holding() const { return !held_.empty(); }
  uint64_t held_since() const { return held_since_; }
  uint64_t hold_deadline(uint64_t hold_ms) const { return held_since_ + hold_ms; }

  // One more question ending in the device attributes was sent (one is counted from the
  // start): everything is answered once the device attributes came as often.
  void asked_again() { ++outstanding_; }
  // The device attributes have come for every question: the terminal has answered everything.
  bool answered() const { return outstanding_ == 0; }
  // The terminal reported its size: it takes window operations.
  bool window_reported() const { return window_reported_; }
  // What sets the cursor style the terminal reported ("ESC [ n SP q"), once it has.
  const std::optional<std::string>& cursor_style() const { return cursor_style_; }

 private:
  enum class Match { None, Partial, Whole };
  Match match(std::string_view text, std::size_t& length);
  Match match_window_report(std::string_view text, bool longer, std::size_t& length);

  std::string held_;
  uint64_t held_since_ = 0;
  int outstanding_ = 1;
  bool window_reported_ = false;
  std::optional<std::string> cursor_style_;
};

}  // namespace plat::term
