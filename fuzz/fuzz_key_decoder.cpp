// The terminal key decoder over any input bytes: the first byte chooses the terminal family
// and the character set, the next ones where the rest is cut into pieces. Oracle: the pieces,
// fed one after the other within the Esc wait, give the keys the whole input gives at once;
// held bytes are kept until their wait has run out, and nothing is held after it.
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "fuzz/fuzz_input.h"
#include "platform/terminal/key_decoder.h"

using plat::term::KeyDecoder;
using plat::term::KeyEvent;
using plat::term::TerminalFamily;

namespace {

constexpr TerminalFamily FAMILIES[] = {TerminalFamily::Xterm, TerminalFamily::Vt220,
                                       TerminalFamily::Linux, TerminalFamily::Rxvt,
                                       TerminalFamily::Screen};

KeyDecoder decoder_for(uint8_t choice) {
  return KeyDecoder(FAMILIES[choice % std::size(FAMILIES)], (choice & 0x80) != 0);
}

// Everything the decoder gives for the bytes, the held ones once their wait has run out.
std::vector<KeyEvent> drain(KeyDecoder& d, std::vector<KeyEvent> keys) {
  const std::vector<KeyEvent> late = d.expire(d.hold_deadline());
  keys.insert(keys.end(), late.begin(), late.end());
  if (d.holding()) qurel_fuzz::fail("bytes still held after their wait ran out");
  return keys;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size) {
  qurel_fuzz::FuzzInput in(data, size);
  const uint8_t choice = in.byte();
  const uint8_t cuts = in.byte();
  const std::string_view bytes = in.rest();
  constexpr uint64_t START_MS = 1000;

  KeyDecoder whole = decoder_for(choice);
  const std::vector<KeyEvent> at_once = drain(whole, whole.feed(bytes, START_MS));

  // The same bytes in pieces of 1 to 8 bytes, all arriving at the same moment.
  KeyDecoder split = decoder_for(choice);
  std::vector<KeyEvent> pieces;
  std::size_t at = 0;
  unsigned pattern = cuts;
  while (at < bytes.size()) {
    const std::size_t length = 1 + (pattern & 7);
    pattern = (pattern >> 3) | ((pattern & 7) << 5);
    const std::vector<KeyEvent> got = split.feed(bytes.substr(at, length), START_MS);
    pieces.insert(pieces.end(), got.begin(), got.end());
    if (!split.expire(split.hold_deadline() - 1).empty())
      qurel_fuzz::fail("held bytes were given up before their wait ran out");
    at += length;
  }
  pieces = drain(split, std::move(pieces));
  if (pieces != at_once) qurel_fuzz::fail("a split feed decodes differently from a whole one");
  return 0;
}
