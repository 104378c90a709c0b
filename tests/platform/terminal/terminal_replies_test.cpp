#include "platform/terminal/terminal_replies.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "testing/escaped_bytes.h"

namespace plat::term {
namespace {

using qurel_test::printable;

// The terminal's input in pieces: what passes on as typed, the cursor style found, whether
// the terminal has answered everything.
struct ReplyCase {
  std::vector<std::string> pieces;
  std::string typed;
  std::string style;  // "" for none
  bool answered;
};

const ReplyCase REPLY_CASES[] = {
    // xterm's answers, alone, with keys around them, and in pieces.
    {{"\x1bP1$r4 q\x1b\\\x1b[?64;1;22c"}, "", "\x1b[4 q", true},
    {{"n\x1bP1$r2 q\x1b\\x\x1b[?1;2cy"}, "nxy", "\x1b[2 q", true},
    {{"\x1bP", "1$r", "0 q\x1b", "\\", "\x1b[?6", "2c"}, "", "\x1b[0 q", true},
    {{"\x1bP0$r6 q\x1b\\"}, "", "\x1b[6 q", false},  // the DEC manuals' validity digit
    {{"\x1bP0$r\x1b\\\x1b[?62c"}, "", "", true},     // the request was not understood
    // Keys that begin like an answer are keys.
    {{"\x1b[A\x1bOB"}, "\x1b[A\x1bOB", "", false},
    {{"\x1bPa"}, "\x1bPa", "", false},
    {{"\x1bP1$x"}, "\x1bP1$x", "", false},
    {{"\x1b"}, "\x1b", "", false},
    {{"\x1b", "[A"}, "\x1b[A", "", false},
    {{"\x1b", "[?", "1;2c"}, "", "", true},
    {{"\x1b[?1;2R"}, "\x1b[?1;2R", "", false},
    // Once everything is answered nothing more is taken out.
    {{"\x1b[?62c\x1bP1$r4 q\x1b\\"}, "\x1bP1$r4 q\x1b\\", "", true},
};

// The answers to the window size query, from a terminal that takes window operations and
// from one that refuses them; keys that begin like the size report are keys.
struct WindowCase {
  std::vector<std::string> pieces;
  std::string typed;
  bool reported;
  bool answered;
};

const WindowCase WINDOW_CASES[] = {
    {{"\x1b[8;24;80t\x1b[?64;1;22c"}, "", true, true},
    {{"a\x1b[8", ";24", ";80", "tb\x1b[?1;2c"}, "ab", true, true},
    {{"\x1b[?64;1;22c"}, "", false, true},
    {{"\x1b[8~\x1b[8;5~\x1b[8;;80t"}, "\x1b[8~\x1b[8;5~\x1b[8;;80t", false, false},
};

TEST(TerminalReplies, WindowSizeReportIsTakenOutAndTold) {
  for (const WindowCase& c : WINDOW_CASES) {
    TerminalReplies r;
    std::string typed;
    uint64_t now = 0;
    for (const std::string& piece : c.pieces) typed += r.feed(piece, now++);
    typed += r.release_stale(now + 1000, 1000);
    std::string label;
    for (const std::string& piece : c.pieces) label += printable(piece) + " | ";
    EXPECT_EQ(printable(typed), printable(c.typed)) << label;
    EXPECT_EQ(r.window_reported(), c.reported) << label;
    EXPECT_EQ(r.answered(), c.answered) << label;
  }
}

// Two questions asked, each ending with the device attributes: everything is answered only
// once both came, and a cursor style reported after the first still counts.
TEST(TerminalReplies, EveryQuestionAskedIsAnswered) {
  TerminalReplies r;
  r.asked_again();
  EXPECT_EQ(r.feed("\x1b[?64;1;22c", 0), "");
  EXPECT_FALSE(r.answered());
  EXPECT_EQ(r.feed("\x1bP1$r6 q\x1b\\x\x1b[?64;1;22c", 1), "x");
  EXPECT_TRUE(r.answered());
  EXPECT_EQ(printable(r.cursor_style().value_or("")), printable("\x1b[6 q"));
}

TEST(TerminalReplies, AnswersAreTakenOutOfTheInputAndKeysPassOn) {
  for (const ReplyCase& c : REPLY_CASES) {
    TerminalReplies r;
    std::string typed;
    uint64_t now = 0;
    for (const std::string& piece : c.pieces) typed += r.feed(piece, now++);
    typed += r.release_stale(now + 1000, 1000);
    std::string label;
    for (const std::string& piece : c.pieces) label += printable(piece) + " | ";
    EXPECT_EQ(printable(typed), printable(c.typed)) << label;
    EXPECT_EQ(printable(r.cursor_style().value_or("")), printable(c.style)) << label;
    EXPECT_EQ(r.answered(), c.answered) << label;
  }
}

// A held beginning that no rest follows was typed: it passes on once its wait is over, with
// the time it came.
TEST(TerminalReplies, HeldBeginningIsTypedAfterItsWait) {
  TerminalReplies r;
  EXPECT_EQ(r.feed("\x1bP", 100), "");
  EXPECT_TRUE(r.holding());
  EXPECT_EQ(r.held_since(), 100u);
  EXPECT_EQ(r.hold_deadline(100), 200u);
  EXPECT_EQ(r.release_stale(199, 100), "");
  EXPECT_EQ(printable(r.release_stale(200, 100)), printable("\x1bP"));
  EXPECT_FALSE(r.holding());
  EXPECT_EQ(r.feed("q", 300), "q");
}

}  // namespace
}  // namespace plat::term
