// The filter that takes the terminal's answers (its cursor style, its window size, its device
// attributes) out of its input, over any input bytes: the first byte chooses where the rest is cut
// into pieces. Oracle: the pieces, fed one after the other, pass on the same keys and find the same
// answers as the whole input at once; what passes on is the input with whole answers taken out, so
// never a byte the input did not have, in its order; input without Esc passes unchanged.
#include <cstddef>
#include <cstdint>
#include <string>

#include "fuzz/fuzz_input.h"
#include "platform/terminal/terminal_replies.h"

using plat::term::TerminalReplies;

namespace {

constexpr uint64_t START_MS = 1000;
constexpr uint64_t HOLD_MS = 100;

struct Outcome {
  std::string typed;
  std::string style;
  bool answered = false;
  bool window_reported = false;
  friend bool operator==(const Outcome&, const Outcome&) = default;
};

// What the filter passes on, the held rest too once its wait is over.
Outcome finish(TerminalReplies& r, std::string typed) {
  typed += r.release_stale(START_MS + HOLD_MS + 1000, HOLD_MS);
  if (r.holding()) qurel_fuzz::fail("bytes still held after their wait ran out");
  return {typed, r.cursor_style().value_or(""), r.answered(), r.window_reported()};
}

bool is_subsequence(const std::string& part, std::string_view whole) {
  std::size_t at = 0;
  for (char c : whole) {
    if (at < part.size() && part[at] == c) ++at;
  }
  return at == part.size();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size) {
  qurel_fuzz::FuzzInput in(data, size);
  const uint8_t cuts = in.byte();
  const std::string_view bytes = in.rest();

  TerminalReplies whole;
  const Outcome at_once = finish(whole, whole.feed(bytes, START_MS));

  TerminalReplies split;
  std::string typed;
  std::size_t at = 0;
  unsigned pattern = cuts;
  while (at < bytes.size()) {
    const std::size_t length = 1 + (pattern & 7);
    pattern = (pattern >> 3) | ((pattern & 7) << 5);
    typed += split.feed(bytes.substr(at, length), START_MS);
    if (!split.release_stale(START_MS + HOLD_MS - 1, HOLD_MS).empty())
      qurel_fuzz::fail("held bytes were given up before their wait ran out");
    at += length;
  }
  if (finish(split, typed) != at_once) qurel_fuzz::fail("a split feed differs from a whole one");

  if (!is_subsequence(at_once.typed, bytes))
    qurel_fuzz::fail("bytes passed on that were not typed");
  if (bytes.find('\x1b') == std::string_view::npos && at_once.typed != bytes)
    qurel_fuzz::fail("input without Esc was changed");
  if (!at_once.style.empty() && !at_once.style.starts_with("\x1b["))
    qurel_fuzz::fail("a cursor style that is no control sequence");
  return 0;
}
