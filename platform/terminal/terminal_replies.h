// The terminal's answers to what the program asks it at start: the cursor style it had
// (DECRQSS for DECSCUSR, "DCS $ q SP q ST", answered "DCS 1 $ r n SP q ST" by xterm) and the
// primary device attributes (DA1, "CSI c"), which every terminal of the family answers and, as
// answers come in the order asked, says that no other answer is coming. The answers are taken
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

  // The device attributes have come: the terminal has answered everything.
  bool answered() const { return answered_; }
  // What sets the cursor style the terminal reported ("ESC [ n SP q"), once it has.
  const std::optional<std::string>& cursor_style() const { return cursor_style_; }

 private:
  enum class Match { None, Partial, Whole };
  Match match(std::string_view text, std::size_t& length);

  std::string held_;
  uint64_t held_since_ = 0;
  bool answered_ = false;
  std::optional<std::string> cursor_style_;
};

}  // namespace plat::term
