#include "platform/terminal/key_decoder.h"

#include "platform/pc/keyboard.h"
#include "testing/escaped_bytes.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace plat::term {
namespace {

using Family = TerminalFamily;
using qurel_test::printable;

std::vector<uint16_t> words(const std::vector<KeyEvent>& events) {
  std::vector<uint16_t> out;
  out.reserve(events.size());
  for (const KeyEvent& e : events) out.push_back(e.word);
  return out;
}

// All bytes at once, then long enough for a held Esc to count as typed.
std::vector<uint16_t> decode_all(Family family, std::string_view bytes, bool utf8 = true) {
  KeyDecoder d(family, utf8);
  std::vector<uint16_t> out = words(d.feed(bytes, 1000));
  for (uint16_t w : words(d.expire(1000 + KeyDecoder::LOCAL_ESC_WAIT_MS))) out.push_back(w);
  return out;
}

struct Case {
  Family family;
  const char* bytes;
  std::vector<uint16_t> keys;
};

const Case FAMILY_CASES[] = {
    // xterm and its followers
    {Family::Xterm, "\x1b[A", {0x48E0}},
    {Family::Xterm, "\x1bOB", {0x50E0}},
    {Family::Xterm, "\x1b[C\x1b[D", {0x4DE0, 0x4BE0}},
    {Family::Xterm, "\x1b[H", {0x47E0}},
    {Family::Xterm, "\x1bOF", {0x4FE0}},
    {Family::Xterm, "\x1b[5~\x1b[6~", {0x49E0, 0x51E0}},
    {Family::Xterm, "\x1b[2~\x1b[3~", {0x52E0, 0x53E0}},
    {Family::Xterm, "\x1bOP\x1bOS", {0x3B00, 0x3E00}},
    {Family::Xterm, "\x1b[15~\x1b[21~", {0x3F00, 0x4400}},
    {Family::Xterm, "\x1b[23~\x1b[24~", {0x8500, 0x8600}},
    {Family::Xterm, "\x1b[1;5A", {0x8DE0}},             // Ctrl-Up
    {Family::Xterm, "\x1b[3;5~", {0x93E0}},             // Ctrl-Del
    {Family::Xterm, "\x1b[1;5S", {0x6100}},             // Ctrl-F4, the diskette key
    {Family::Xterm, "\x1b[1;2P", {0x5400}},             // Shift-F1
    {Family::Xterm, "\x1b[1;3D", {0x9B00}},             // Alt-Left
    {Family::Xterm, "\x1b[15;3~", {0x6C00}},            // Alt-F5
    {Family::Xterm, "\x1b[Z", {0x0F00}},                // Shift-Tab
    {Family::Xterm, "\x1bOM", {0xE00D}},                // keypad Enter
    {Family::Xterm, "\x1bOo", {0xE02F}},                // keypad slash
    {Family::Xterm, "\x1b[?1;2c\x1b[200~x", {0x2D78}},  // replies and unknown keys vanish
    // VT220
    {Family::Vt220, "\x1b[1~\x1b[4~", {0x47E0, 0x4FE0}},  // Find, Select
    {Family::Vt220, "\x1bOQ", {0x3C00}},                  // PF2
    {Family::Vt220, "\x1b[17~", {0x4000}},
    // Linux console
    {Family::Linux, "\x1b[[A\x1b[[E", {0x3B00, 0x3F00}},
    {Family::Linux, "\x1b[25~\x1b[34~", {0x5600, 0x5D00}},  // Shift-F3, Shift-F10
    {Family::Linux, "\x1b[G", {0x4C00}},
    {Family::Linux, "\x1b\x1b[[B", {0x6900}},  // Alt-F2 with Esc first
    {Family::Linux, "\x1b[1~\x1b[4~", {0x47E0, 0x4FE0}},
    // rxvt
    {Family::Rxvt, "\x1b[7~\x1b[8~", {0x47E0, 0x4FE0}},
    {Family::Rxvt, "\x1b[11~\x1b[14~", {0x3B00, 0x3E00}},
    {Family::Rxvt, "\x1b[3^", {0x93E0}},                           // Ctrl-Del
    {Family::Rxvt, "\x1b[14^", {0x6100}},                          // Ctrl-F4
    {Family::Rxvt, "\x1b[2$", {0x52E0}},                           // Shift-Ins
    {Family::Rxvt, "\x1bOa\x1b[c", {0x8DE0, 0x4DE0}},              // Ctrl-Up, Shift-Right
    {Family::Rxvt, "\x1b\x1b[A\x1b\x1b[5~", {0x9800, 0x9900}},     // Alt-Up, Alt-PgUp: Esc first
    {Family::Rxvt, "\x1b\x1b[11~\x1b\x1b[?1c", {0x6800, 0x011B}},  // Alt-F1; Esc, a reply
    // screen and tmux
    {Family::Screen, "\x1b[1~\x1b[4~", {0x47E0, 0x4FE0}},
    {Family::Screen, "\x1bOA", {0x48E0}},
    {Family::Screen, "\x1b[1;5C", {0x74E0}},
    {Family::Screen, "\x1b[24~", {0x8600}},
};

TEST(KeyDecoder, SequencesOfEachFamily) {
  for (const Case& c : FAMILY_CASES) {
    EXPECT_EQ(decode_all(c.family, c.bytes), c.keys)
        << "family " << static_cast<int>(c.family) << ": " << printable(c.bytes);
  }
}

struct TextCase {
  const char* bytes;
  std::vector<uint16_t> keys;
};

const TextCase TEXT_CASES[] = {
    {"\r", {0x1C0D}},
    {"\t", {0x0F09}},
    {"\x7f", {0x0E08}},
    {"\x08", {0x0E08}},
    {"\x03", {0x2E03}},  // Ctrl-C is a key
    {"\x01\x1a", {0x1E01, 0x2C1A}},
    {"aA1 ~", {0x1E61, 0x1E41, 0x0231, 0x3920, 0x297E}},
    {"\x1b", {0x011B}},
    {"\x1bp", {0x1900}},  // Alt-P
    {"\x1bx\x1bX", {0x2D00, 0x2D00}},
    {"\x1b"
     "1\x1b"
     "0",
     {0x7800, 0x8100}},
    {"\x1b\x7f", {0x0E00}},  // Alt-Backspace
    {"\x1b\x1b", {0x011B, 0x011B}},
    {"\x1b!", {0x7800}},         // Alt with the shifted 1 key
    {"\xc3\xa9", {0x0082}},      // é
    {"\xe2\x96\x91", {0x00B0}},  // light shade
    {"\xe2\x82\xac"
     "a",
     {0x1E61}},  // the euro sign has no code: dropped
    {"\xff"
     "a",
     {0x1E61}},  // not UTF-8: dropped
};

TEST(KeyDecoder, TypedCharactersAndControlKeys) {
  for (const TextCase& c : TEXT_CASES) {
    EXPECT_EQ(decode_all(Family::Xterm, c.bytes), c.keys) << printable(c.bytes);
  }
}

TEST(KeyDecoder, LoneEscIsTakenOnceItsWaitHasPassed) {
  KeyDecoder d(Family::Xterm, true);
  EXPECT_TRUE(d.feed("\x1b", 100).empty());
  EXPECT_TRUE(d.holding());
  EXPECT_EQ(d.hold_deadline(), 100u + KeyDecoder::LOCAL_ESC_WAIT_MS);
  EXPECT_TRUE(d.expire(100 + KeyDecoder::LOCAL_ESC_WAIT_MS - 1).empty());
  EXPECT_EQ(words(d.expire(100 + KeyDecoder::LOCAL_ESC_WAIT_MS)), std::vector<uint16_t>{0x011B});
  EXPECT_FALSE(d.holding());
}

TEST(KeyDecoder, SplitSequenceIsDecodedWhole) {
  // Each piece comes within the wait of the one before, though the whole takes longer.
  KeyDecoder d(Family::Xterm, true);
  EXPECT_TRUE(d.feed("\x1b", 0).empty());
  EXPECT_TRUE(d.expire(30).empty());
  EXPECT_TRUE(d.feed("[1", 30).empty());
  EXPECT_TRUE(d.expire(120).empty());
  EXPECT_TRUE(d.feed(";5", 120).empty());
  EXPECT_EQ(words(d.feed("A", 210)), std::vector<uint16_t>{0x8DE0});

  KeyDecoder u(Family::Xterm, true);
  EXPECT_TRUE(u.feed("\xc3", 0).empty());
  EXPECT_EQ(words(u.feed("\xa9", 30)), std::vector<uint16_t>{0x0082});
}

// A sequence split by a slow link: within ESCDELAY's wait it is still one key, past it the Esc
// is typed alone.
TEST(KeyDecoder, EscWaitIsTheSettingsOwn) {
  KeyDecoder slow(Family::Xterm, true, {}, 300);
  EXPECT_TRUE(slow.feed("\x1b", 0).empty());
  EXPECT_EQ(slow.hold_deadline(), 300u);
  EXPECT_TRUE(slow.expire(200).empty());
  EXPECT_EQ(words(slow.feed("[A", 250)), std::vector<uint16_t>{0x48E0});

  KeyDecoder quick(Family::Xterm, true, {}, 5);
  EXPECT_TRUE(quick.feed("\x1b", 0).empty());
  EXPECT_TRUE(quick.expire(4).empty());
  EXPECT_EQ(words(quick.expire(5)), std::vector<uint16_t>{0x011B});
  EXPECT_EQ(words(quick.feed("[A", 6)), decode_all(Family::Xterm, "[A"));
}

TEST(KeyDecoder, UnfinishedSequenceOnTimeout) {
  struct Timeout {
    const char* bytes;
    std::vector<uint16_t> keys;
  };
  const Timeout cases[] = {
      {"\x1b[", {0x1A00}},  // Alt-[
      {"\x1bO", {0x1800}},  // Alt-O
      {"\x1b\x1b[", {0x011B, 0x1A00}},
      {"\x1b[1;", {}},  // a broken sequence is dropped, not typed
      {"\xe2\x96", {}},
  };
  for (const Timeout& c : cases) {
    KeyDecoder d(Family::Xterm, true);
    EXPECT_TRUE(d.feed(c.bytes, 0).empty()) << printable(c.bytes);
    EXPECT_EQ(words(d.expire(KeyDecoder::LOCAL_ESC_WAIT_MS)), c.keys) << printable(c.bytes);
    EXPECT_EQ(words(d.feed("a", 200)), std::vector<uint16_t>{0x1E61}) << printable(c.bytes);
  }
}

TEST(KeyDecoder, BreakKeyIsAnEventOfItsOwn) {
  KeyDecoder d(Family::Xterm, true);
  std::vector<KeyEvent> events = d.feed("a\x1c", 0);
  ASSERT_EQ(events.size(), 2u);
  EXPECT_FALSE(events[0].is_break);
  EXPECT_TRUE(events[1].is_break);
}

TEST(KeyDecoder, TerminfoStringsComeFirst) {
  // xterm's table does not know "ESC [ 25 ~"; a terminfo entry that names it does.
  EXPECT_TRUE(decode_all(Family::Xterm, "\x1b[25~").empty());
  KeyDecoder d(Family::Xterm, true, {{"\x1b[25~", PcKey::F3, MOD_SHIFT}});
  EXPECT_EQ(words(d.feed("\x1b[25~", 0)), std::vector<uint16_t>{0x5600});
  // And an entry's meaning wins over the family's for the same bytes.
  KeyDecoder e(Family::Xterm, true, {{"\x1b[H", PcKey::End, MOD_NONE}});
  EXPECT_EQ(words(e.feed("\x1b[H", 0)), std::vector<uint16_t>{0x4FE0});
}

TEST(KeyDecoder, LatinOneInputOutsideUtf8Locales) {
  EXPECT_EQ(decode_all(Family::Xterm, "\xe9", false), std::vector<uint16_t>{0x0082});
  EXPECT_EQ(decode_all(Family::Xterm, "\xe9", true), std::vector<uint16_t>{});
}

}  // namespace
}  // namespace plat::term

namespace plat::term {
namespace {

// A character typed at the terminal and the same character typed by a test script
// (headless face) are the same key.
TEST(KeyDecoder, TypedCharactersAgreeWithTheKeyboardTable) {
  for (int ch = 0x01; ch < 0x7F; ++ch) {
    if (ch >= 0x1B && ch < 0x20) continue;  // Esc, the break key and Ctrl with symbol keys
    EXPECT_EQ(ascii_key_word(static_cast<uint8_t>(ch)), key_word_for_char(static_cast<uint8_t>(ch)))
        << "'" << char(ch) << "'";
  }
}

}  // namespace
}  // namespace plat::term
