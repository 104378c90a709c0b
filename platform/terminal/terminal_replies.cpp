#include "platform/terminal/terminal_replies.h"

namespace plat::term {
namespace {

constexpr char ESC = '\x1b';
// Longer than any answer asked for: a "begun" answer that runs on is typed text after all.
constexpr std::size_t MAX_REPLY = 64;

bool is_digit(char c) {
  return c >= '0' && c <= '9';
}

}  // namespace

// "ESC P 0|1 $ r <digits> SP q ESC \" (xterm reports a valid request with 1, the DEC manuals
// with 0: either is taken when the style follows), "ESC [ 8 ; <digits> ; <digits> t" and
// "ESC [ ? <digits and ;> c".
TerminalReplies::Match TerminalReplies::match(std::string_view text, std::size_t& length) {
  // Only the first MAX_REPLY bytes can belong to an answer.
  const bool longer = text.size() > MAX_REPLY;
  text = text.substr(0, MAX_REPLY);
  auto partial_or_none = [&](std::size_t i) {
    return i >= text.size() && !longer ? Match::Partial : Match::None;
  };
  if (text.size() < 2) return Match::Partial;
  if (text[1] == 'P') {
    std::size_t i = 2;
    if (i >= text.size()) return Match::Partial;
    if (text[i] != '0' && text[i] != '1') return Match::None;
    ++i;
    for (char want : {'$', 'r'}) {
      if (i >= text.size()) return Match::Partial;
      if (text[i++] != want) return Match::None;
    }
    std::size_t digits = i;
    while (i < text.size() && is_digit(text[i])) ++i;
    std::string style(text.substr(digits, i - digits));
    // An invalid request is answered with an empty report: nothing to give back.
    bool empty_report = i < text.size() && text[i] == ESC && style.empty();
    if (!empty_report) {
      for (char want : {' ', 'q'}) {
        if (i >= text.size()) return partial_or_none(i);
        if (text[i++] != want) return Match::None;
      }
    }
    for (char want : {ESC, '\\'}) {
      if (i >= text.size()) return partial_or_none(i);
      if (text[i++] != want) return Match::None;
    }
    if (!empty_report && style.size() <= 2) cursor_style_ = "\x1b[" + style + " q";
    length = i;
    return Match::Whole;
  }
  if (text[1] == '[') {
    if (text.size() < 3) return Match::Partial;
    if (text[2] == '8') return match_window_report(text, longer, length);
    if (text[2] != '?') return Match::None;
    std::size_t i = 3;
    while (i < text.size() && (is_digit(text[i]) || text[i] == ';')) ++i;
    if (i >= text.size()) return partial_or_none(i);
    if (text[i] != 'c') return Match::None;
    --outstanding_;
    length = i + 1;
    return Match::Whole;
  }
  return Match::None;
}

// "ESC [ 8 ; <digits> ; <digits> t", from its 8 on.
TerminalReplies::Match TerminalReplies::match_window_report(std::string_view text, bool longer,
                                                            std::size_t& length) {
  std::size_t i = 3;
  for (int field = 0; field < 2; ++field) {
    if (i >= text.size()) return longer ? Match::None : Match::Partial;
    if (text[i++] != ';') return Match::None;
    const std::size_t digits = i;
    while (i < text.size() && is_digit(text[i])) ++i;
    if (i >= text.size()) return longer ? Match::None : Match::Partial;
    if (i == digits) return Match::None;
  }
  if (text[i] != 't') return Match::None;
  window_reported_ = true;
  length = i + 1;
  return Match::Whole;
}

std::string TerminalReplies::feed(std::string_view bytes, uint64_t now_ms) {
  const bool had_held = !held_.empty();
  held_.append(bytes);
  std::string out;
  std::size_t at = 0;
  while (at < held_.size()) {
    if (answered() || held_[at] != ESC) {
      out += held_[at++];
      continue;
    }
    std::size_t length = 0;
    Match m = match(std::string_view(held_).substr(at), length);
    if (m == Match::Whole) {
      at += length;
    } else if (m == Match::Partial) {
      // What may be the start of an answer waits for its rest; a key it turns out to be is
      // passed on with the time it came (release_stale), so its own wait is not prolonged.
      if (at > 0 || !had_held) held_since_ = now_ms;
      held_.erase(0, at);
      return out;
    } else {
      out += held_[at++];
    }
  }
  out.append(held_, at, std::string::npos);
  held_.clear();
  return out;
}

std::string TerminalReplies::release_stale(uint64_t now_ms, uint64_t hold_ms) {
  if (held_.empty() || now_ms < held_since_ + hold_ms) return {};
  std::string out;
  out.swap(held_);
  return out;
}

}  // namespace plat::term
