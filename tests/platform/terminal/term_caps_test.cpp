/*
 * Checks how environment values, locale names and terminfo entries become the terminal settings
 * and messages the program runs with. The plain tests pass values straight to single functions and
 * need no terminfo. The TermCapsEntry tests go through load(), which puts a name in TERM and loads
 * the caps for it, so the process environment is the input they share. The fixture gives back only
 * TERM; a test that changes other variables saves and restores those itself. An empty key list is
 * read as a missing terminfo entry, and several tests skip on it.
 */
#include "platform/terminal/term_caps.h"

#include "platform/settings/setup_error.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "testing/escaped_bytes.h"

namespace plat::term {
namespace {

using qurel_test::printable;

// An empty name counts as xterm. In screen.xterm-256color the multiplexer in front decides, not
// the xterm named after the dot, so a search for "xterm" anywhere in the name would give the wrong
// family.
TEST(TermCaps, FamilyOfTerm) {
  const std::pair<const char*, TerminalFamily> cases[] = {
      {"xterm-256color", TerminalFamily::Xterm},
      {"gnome-256color", TerminalFamily::Xterm},
      {"", TerminalFamily::Xterm},
      {"screen.xterm-256color", TerminalFamily::Screen},
      {"tmux-256color", TerminalFamily::Screen},
      {"screen", TerminalFamily::Screen},
      {"linux", TerminalFamily::Linux},
      {"rxvt-unicode-256color", TerminalFamily::Rxvt},
      {"vt220", TerminalFamily::Vt220},
      {"vt100", TerminalFamily::Vt220},
  };
  for (const auto& [term, family] : cases) EXPECT_EQ(family_of_term(term), family) << term;
}

// UTF-8 is recognised with or without the hyphen and in either case, and a modifier such as @euro
// after the codeset does not hide it.
TEST(TermCaps, Utf8Locales) {
  const std::pair<const char*, bool> cases[] = {
      {"en_US.UTF-8", true}, {"C.utf8", true}, {"de_DE.UTF8@euro", true},
      {"C", false},          {"POSIX", false}, {"de_DE.ISO-8859-1", false},
  };
  for (const auto& [name, utf8] : cases) EXPECT_EQ(codeset_is_utf8(name), utf8) << name;
}

// Both limits must hold: 132x24 is wide enough and still fails for one missing row.
TEST(TermCaps, SizeCheck) {
  EXPECT_TRUE(big_enough(80, 25));
  EXPECT_TRUE(big_enough(200, 60));
  EXPECT_FALSE(big_enough(79, 50));
  EXPECT_FALSE(big_enough(132, 24));
  // The message asks only for the dimension that falls short and keeps the other. The resize
  // command takes rows before columns, the reverse of the "80 x 25" in the text: 132x24 becomes
  // "resize -s 25 132".
  EXPECT_EQ(
      too_small_message(70, 20),
      "needs a terminal of at least 80 x 25, this one is 70x20: make it 80 x 25 (resize -s 25 "
      "80, or the terminal's own setting)");
  EXPECT_EQ(too_small_message(132, 24),
            "needs a terminal of at least 80 x 25, this one is 132x24: make it 25 rows (resize -s "
            "25 132, or the terminal's own setting)");
  EXPECT_EQ(too_small_message(79, 30),
            "needs a terminal of at least 80 x 25, this one is 79x30: make it 80 columns (resize "
            "-s 30 80, or the terminal's own setting)");
  // A terminal that refused to be resized refuses resize -s too: what works there instead.
  EXPECT_EQ(too_small_message(100, 24, true),
            "needs a terminal of at least 80 x 25, this one is 100x24: make it 25 rows (this "
            "terminal refuses to be resized: drag its edge or use its own menu, start xterm with "
            "-geometry 100x25, or allow it with the resource XTerm*allowWindowOps: true)");
}

// Notices wrapped to a small window break at spaces; a word longer than a line is cut.
TEST(TermCaps, NoticesWrapAtSpaces) {
  struct Wrap {
    const char* text;
    int cols;
    const char* lines;
  };
  // A line may fill the width exactly: "make it 25" is 10 characters and stays whole at 10. The
  // spaces at a break are dropped, both of them in the case with two. "terminal's" at 4 is cut
  // into 4, 4 and 2 characters, and a width of 0 leaves the text unwrapped.
  const Wrap cases[] = {
      {"make it 25 rows", 40, "make it 25 rows"},
      {"make it 25 rows", 10, "make it 25\r\nrows"},
      {"make it  25 rows", 8, "make it\r\n25 rows"},
      {"resize -s 25 80", 6, "resize\r\n-s 25\r\n80"},
      {"terminal's", 4, "term\r\ninal\r\n's"},
      {"any text", 0, "any text"},
  };
  for (const Wrap& c : cases) {
    EXPECT_EQ(wrapped_at_spaces(c.text, c.cols), c.lines) << c.text << " / " << c.cols;
  }
  // Every line of the real notice fits a 40-column window and no word is split.
  const std::string notice = wrapped_at_spaces(too_small_message(40, 24), 40);
  // Steps through the lines by their \r\n. The last line has no line end, so end becomes the
  // text's size, and the 2 added after it carries start past the size and ends the loop.
  std::size_t start = 0;
  while (start <= notice.size()) {
    std::size_t end = notice.find("\r\n", start);
    if (end == std::string::npos) end = notice.size();
    EXPECT_LE(end - start, 40u) << notice;
    start = end + 2;
  }
  // A break inside the command would put \r\n in it and this search would fail. At 40 columns the
  // third line runs from "(resize" to "own", 39 characters, so the command stays in one piece to
  // be copied.
  EXPECT_NE(notice.find("resize -s 25 80"), std::string::npos) << notice;
}

TEST(TermCaps, SoundSetting) {
  EXPECT_FALSE(bell_silenced(""));
  EXPECT_FALSE(bell_silenced("on"));
  EXPECT_TRUE(bell_silenced("off"));
  EXPECT_THROW(bell_silenced("loud"), plat::SetupError);
  // Caught by hand because the text matters too: the newline and the escape byte must be quoted as
  // \x0a and \x1b. Printed raw, this value would clear the screen that shows the error.
  try {
    bell_silenced("off\n\x1b[2J");
    ADD_FAILURE() << "accepted a value with control bytes";
  } catch (const plat::SetupError& e) {
    EXPECT_EQ(std::string(e.what()), "QUREL_SOUND must be on or off, not \"off\\x0a\\x1b[2J\"");
  }
}

// The two variables treat unknown values differently: a QUREL_PALETTE that is neither empty, ibm
// nor terminal is an error, while an unknown COLORTERM only counts as no direct colour.
TEST(TermCaps, PaletteSetting) {
  EXPECT_FALSE(terminal_palette_kept(""));
  EXPECT_FALSE(terminal_palette_kept("ibm"));
  EXPECT_TRUE(terminal_palette_kept("terminal"));
  EXPECT_THROW(terminal_palette_kept("vga"), plat::SetupError);
  EXPECT_TRUE(colorterm_is_direct("truecolor"));
  EXPECT_TRUE(colorterm_is_direct("24bit"));
  EXPECT_FALSE(colorterm_is_direct(""));
  EXPECT_FALSE(colorterm_is_direct("yes"));
}

// Zero is a real setting and differs from unset. A number above the limit is lowered to
// MAX_ESC_WAIT_MS, but one too large for 64 bits, like the twenty nines, is unusable and gives
// nothing, as do a unit after the digits and a minus sign.
TEST(TermCaps, EscapeDelaySetting) {
  // Unset or unusable: no setting (the wait chosen for the line holds).
  const std::pair<const char*, std::optional<uint64_t>> cases[] = {
      {"", std::nullopt},
      {"300", 300},
      {"0", 0},
      {"25ms", std::nullopt},
      {"-5", std::nullopt},
      {"999999", MAX_ESC_WAIT_MS},
      {"99999999999999999999", std::nullopt},
  };
  for (const auto& [text, ms] : cases) EXPECT_EQ(escape_wait_ms(text), ms) << text;
}

// Either SSH variable alone marks the login as remote. A usable ESCDELAY wins over both, in either
// direction; an unusable one such as "soon" falls back to the wait for the line, here the local
// one.
TEST(TermCaps, LoneEscWaitIsLongerOnARemoteLoginAndTheSettingHoldsEverywhere) {
  struct Case {
    const char *escdelay, *ssh_connection, *ssh_tty;
    uint64_t ms;
  };
  const Case cases[] = {
      {"", "", "", KeyDecoder::LOCAL_ESC_WAIT_MS},
      {"", "192.0.2.1 50000 192.0.2.2 22", "", KeyDecoder::REMOTE_ESC_WAIT_MS},
      {"", "", "/dev/pts/3", KeyDecoder::REMOTE_ESC_WAIT_MS},
      {"25", "192.0.2.1 50000 192.0.2.2 22", "/dev/pts/3", 25},
      {"40", "", "", 40},
      {"soon", "", "", KeyDecoder::LOCAL_ESC_WAIT_MS},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(lone_esc_wait_ms(c.escdelay, c.ssh_connection, c.ssh_tty), c.ms)
        << c.escdelay << "|" << c.ssh_connection << "|" << c.ssh_tty;
  }
}

// The terminfo entries ship with ncurses; without one the entry's part is skipped.
class TermCapsEntry : public ::testing::Test {
 protected:
  // The value is copied because a later setenv may make getenv's pointer invalid. had_ keeps an
  // unset TERM apart from an empty one, which saved_ alone cannot do.
  void SetUp() override {
    const char* term = std::getenv("TERM");
    saved_ = term ? term : "";
    had_ = term != nullptr;
  }
  // GoogleTest also runs this after a skip or a failed assertion, so a test may leave early
  // without passing its TERM on to the next one.
  void TearDown() override {
    if (had_) {
      setenv("TERM", saved_.c_str(), 1);
    } else {
      unsetenv("TERM");
    }
  }
  // TERM has to be set before the load, which picks the entry by it. The name stays in place until
  // the next load or TearDown, so one test can go through several terminals.
  TerminalCaps load(const char* term) {
    setenv("TERM", term, 1);
    return load_terminal_caps(2);
  }
  std::string saved_;
  bool had_ = false;
};

// Bytes, key and modifiers must agree in one and the same element; the right bytes listed for
// another key or modifier do not count.
bool has_key(const TerminalCaps& caps, std::string_view bytes, PcKey key, uint8_t mods) {
  for (const OwnedKeySequence& k : caps.keys) {
    if (k.bytes == bytes && k.key == key && k.modifiers == mods) return true;
  }
  return false;
}

TEST_F(TermCapsEntry, TmuxEntry) {
  TerminalCaps caps = load("tmux-256color");
  // A name without an entry loads with no keys, as UnknownTermIsTakenAsAnsi shows, so an empty
  // list here means that the entry is not installed.
  if (caps.keys.empty()) GTEST_SKIP() << "no terminfo entry tmux-256color";
  EXPECT_EQ(caps.family, TerminalFamily::Screen);
  EXPECT_EQ(caps.render.depth, ColourDepth::Indexed256);
  EXPECT_FALSE(caps.render.move) << "ANSI cursor addressing needs no terminfo call";
  // The number after the semicolon is 1 plus a modifier mask with Shift 1, Alt 2 and Ctrl 4, so 5
  // is Ctrl. These entries number function keys twelve to a modifier: kf13 to kf24 with Shift,
  // kf25 to kf36 with Ctrl, and 28 - 24 gives F4.
  EXPECT_TRUE(has_key(caps, "\x1b[3;5~", PcKey::Del, MOD_CTRL));  // kDC5
  EXPECT_TRUE(has_key(caps, "\x1b[1;5S", PcKey::F4, MOD_CTRL));   // kf28
  EXPECT_EQ(caps.render.cursor_hidden, "\x1b[?25l");
  // Only the end is compared, because the entry's own string for showing the cursor comes before
  // the shape.
  EXPECT_TRUE(caps.render.cursor_block.ends_with("\x1b[1 q"));
  EXPECT_TRUE(caps.render.cursor_underline.ends_with("\x1b[3 q"));
  EXPECT_EQ(caps.keypad_on, "\x1b[?1h\x1b=");
  EXPECT_FALSE(caps.render.erase_cells);  // the entry has no ech
}

TEST_F(TermCapsEntry, XtermEntry) {
  TerminalCaps caps = load("xterm-256color");
  if (caps.keys.empty()) GTEST_SKIP() << "no terminfo entry xterm-256color";
  EXPECT_EQ(caps.family, TerminalFamily::Xterm);
  EXPECT_TRUE(caps.render.erase_cells);
  EXPECT_TRUE(caps.render.erase_in_colour);
  // 13 - 12 gives F1, and the 2 in the bytes is 1 plus Shift's 1.
  EXPECT_TRUE(has_key(caps, "\x1b[1;2P", PcKey::F1, MOD_SHIFT));   // kf13
  EXPECT_TRUE(has_key(caps, "\x1bOM", PcKey::KpEnter, MOD_NONE));  // kent
}

TEST_F(TermCapsEntry, LinuxConsoleEntry) {
  TerminalCaps caps = load("linux");
  if (caps.keys.empty()) GTEST_SKIP() << "no terminfo entry linux";
  EXPECT_EQ(caps.family, TerminalFamily::Linux);
  EXPECT_EQ(caps.render.depth, ColourDepth::Eight);
  EXPECT_TRUE(has_key(caps, "\x1b[[A", PcKey::F1, MOD_NONE));
  // kf13 is the Linux console's Shift-F3, not xterm's Shift-F1: the entry's numbering is not
  // taken.
  for (const OwnedKeySequence& k : caps.keys) EXPECT_NE(k.bytes, "\x1b[25~");
  EXPECT_EQ(caps.render.cursor_block, "\x1b[?25h\x1b[?8c");  // cvvis: the block
  EXPECT_TRUE(caps.render.erase_in_colour);
}

// The entry has neither ech nor colours, and the caps must say so instead of assuming what newer
// terminals can do.
TEST_F(TermCapsEntry, Vt100HasNoEraseCharacters) {
  TerminalCaps caps = load("vt100");
  if (caps.keys.empty()) GTEST_SKIP() << "no terminfo entry vt100";
  EXPECT_FALSE(caps.render.erase_cells);
  EXPECT_EQ(caps.render.depth, ColourDepth::None);
}

TEST_F(TermCapsEntry, EagerWrapEntryInsertsCharacters) {
  TerminalCaps caps = load("ansi");
  if (caps.keys.empty()) GTEST_SKIP() << "no terminfo entry ansi";
  EXPECT_TRUE(caps.render.eager_wrap);
  // The entry's ich takes a count, so it is expanded with 1 at load time. The renderer needs the
  // string on a terminal that wraps at once: it is how the bottom right cell gets filled without a
  // scroll.
  EXPECT_EQ(caps.render.insert_char, "\x1b[1@");  // ich with one
}

TEST_F(TermCapsEntry, Vt100KeypadDigitsAreNoFunctionKeys) {
  TerminalCaps caps = load("vt100");
  if (caps.keys.empty()) GTEST_SKIP() << "no terminfo entry vt100";
  // The entry gives kf10 as keypad 8's string and kf8 as the keypad comma's.
  for (const OwnedKeySequence& k : caps.keys) {
    EXPECT_NE(k.bytes, "\x1bOx");
    EXPECT_NE(k.bytes, "\x1bOl");
  }
  EXPECT_TRUE(has_key(caps, "\x1bOP", PcKey::F1, MOD_NONE));
  // Follows the loaded list through to decoded keys: with no function key claiming these bytes,
  // ESC O x comes out as keypad 8 and ESC O l as keypad plus. The count is asserted first because
  // the two lines after it index the vector.
  KeyDecoder d(caps.family, false, caps.keys);
  std::vector<KeyEvent> keys = d.feed("\x1bOx\x1bOl", 0);
  ASSERT_EQ(keys.size(), 2u);
  EXPECT_EQ(keys[0].word, pc_key_word(PcKey::Kp8, MOD_NONE));
  EXPECT_EQ(keys[1].word, pc_key_word(PcKey::KpPlus, MOD_NONE));
}

// Cursor shapes: the entry's Ss first, DECSCUSR for the families known to take it, else only
// what the entry has (ansi has no cursor capabilities at all).
TEST_F(TermCapsEntry, CursorShapesWhereTheTerminalTakesThem) {
  struct ShapeCase {
    const char* term;
    const char* block;
    const char* underline;
    const char* restore;
  };
  // The last number before " q" is DECSCUSR's: 1 a blinking block, 3 a blinking underline, 0 the
  // terminal's default. For vt220 both shapes are the same bytes, the case in which the renderer
  // sends nothing when the shape changes.
  const ShapeCase cases[] = {
      {"rxvt-unicode-256color", "\x1b[?12l\x1b[?25h\x1b[1 q", "\x1b[?12l\x1b[?25h\x1b[3 q",
       "\x1b[?12l\x1b[?25h\x1b[0 q"},
      // The entries reset with a steady block (Se): the terminal's own default is given back.
      {"xterm", "\x1b[?12l\x1b[?25h\x1b[1 q", "\x1b[?12l\x1b[?25h\x1b[3 q",
       "\x1b[?12l\x1b[?25h\x1b[0 q"},
      {"tmux-256color", "\x1b[34h\x1b[?25h\x1b[1 q", "\x1b[34h\x1b[?25h\x1b[3 q",
       "\x1b[34h\x1b[?25h\x1b[0 q"},
      {"ansi", "", "", ""},
      {"vt220", "\x1b[?25h", "\x1b[?25h", "\x1b[?25h"},
      // GNU screen ignores DECSCUSR: it gets none.
      {"screen", "\x1b[34l", "\x1b[34h\x1b[?25h", "\x1b[34h\x1b[?25h"},
  };
  for (const ShapeCase& c : cases) {
    TerminalCaps caps = load(c.term);
    // Passes over one missing entry and goes on, where GTEST_SKIP would end the whole test. ansi
    // is compared even with an empty key list.
    if (caps.keys.empty() && std::string(c.term) != "ansi") continue;
    EXPECT_EQ(caps.render.cursor_block, c.block) << c.term;
    EXPECT_EQ(caps.render.cursor_underline, c.underline) << c.term;
    EXPECT_EQ(caps.cursor_restore, c.restore) << c.term;
  }
  // Only xterm's family is asked for the cursor style to give back, and asked to grow.
  EXPECT_TRUE(load("xterm-256color").asks_cursor_style);
  EXPECT_TRUE(load("xterm-256color").asks_resize);
  // Taking DECSCUSR is not enough to be asked for the style: tmux and rxvt get shapes in the table
  // above and are still not asked.
  for (const char* term : {"screen", "tmux-256color", "rxvt-unicode-256color", "vt220", "linux"}) {
    EXPECT_FALSE(load(term).asks_cursor_style) << term;
    EXPECT_FALSE(load(term).asks_resize) << term;
  }
}

// The attribute and colour strings each entry is sent: its own, the portable form only for a
// colour it cannot spell. No entry has a string that ends bold alone ("" here: bold ends with
// the reset); an rmul or rmso that is SGR 0 ends everything, so it ends nothing alone.
struct SgrCase {
  const char* term;
  // At most one variable for each row; its name and value are split at the first '='.
  const char* setting;  // NAME=value for the load, "" for none
  const char* reset;
  const char* end_underline;
  const char* end_reverse;
  const char* black;  // ANSI 0, 1, 9 (bright red) as foreground, 4 as background
  // The 256-colour rows use the nearest entry of the 6x6x6 cube, whose index is 16 + 36r + 6g + b.
  // Red 170,0,0 is 16 + 36*3 = 124, bright red 255,85,85 is 16 + 36*5 + 6 + 1 = 203, and blue
  // 0,0,170 is 16 + 3 = 19.
  const char* red;
  // With only eight colours this is the same string as red; the sixteen-colour row for
  // xterm-256color has 91 instead.
  const char* bright_red;
  const char* blue_background;
};

// clang-format off
const SgrCase SGR_CASES[] = {
    {"xterm", "", "\x1b(B\x1b[m", "\x1b[24m", "\x1b[27m", "\x1b[30m", "\x1b[31m", "\x1b[31m", "\x1b[44m"},
    // xterm itself under the plain entry: its 256 colours in the form the entry cannot spell.
    {"xterm", "XTERM_VERSION=XTerm(390)", "\x1b(B\x1b[m", "\x1b[24m", "\x1b[27m", "\x1b[38;5;16m", "\x1b[38;5;124m", "\x1b[38;5;203m", "\x1b[48;5;19m"},
    {"xterm-256color", "", "\x1b(B\x1b[m", "\x1b[24m", "\x1b[27m", "\x1b[38;5;16m", "\x1b[38;5;124m", "\x1b[38;5;203m", "\x1b[48;5;19m"},
    {"xterm-256color", "QUREL_PALETTE=terminal", "\x1b(B\x1b[m", "\x1b[24m", "\x1b[27m", "\x1b[30m", "\x1b[31m", "\x1b[91m", "\x1b[44m"},
    {"xterm-256color", "COLORTERM=truecolor", "\x1b(B\x1b[m", "\x1b[24m", "\x1b[27m", "\x1b[38;2;0;0;0m", "\x1b[38;2;170;0;0m", "\x1b[38;2;255;85;85m", "\x1b[48;2;0;0;170m"},
    // The direct-colour entry's values, ITU T.416's form; below 8 it means the palette.
    {"xterm-direct", "", "\x1b(B\x1b[m", "\x1b[24m", "\x1b[27m", "\x1b[30m", "\x1b[38:2::170:0:0m", "\x1b[38:2::255:85:85m", "\x1b[48:2::0:0:170m"},
    {"rxvt-unicode-256color", "QUREL_PALETTE=terminal", "\x1b[m\x1b(B", "\x1b[24m", "\x1b[27m", "\x1b[38;5;0m", "\x1b[38;5;1m", "\x1b[38;5;9m", "\x1b[48;5;4m"},
    {"tmux-256color", "", "\x1b[m\x0f", "\x1b[24m", "\x1b[27m", "\x1b[38;5;16m", "\x1b[38;5;124m", "\x1b[38;5;203m", "\x1b[48;5;19m"},
    {"linux", "", "\x1b[m\x0f", "\x1b[24m", "\x1b[27m", "\x1b[30m", "\x1b[31m", "\x1b[31m", "\x1b[44m"},
    // GNU screen's standout is italics: reverse video ends only with the reset.
    {"screen", "", "\x1b[m\x0f", "\x1b[24m", "", "\x1b[30m", "\x1b[31m", "\x1b[31m", "\x1b[44m"},
    {"vt220", "", "\x1b[m\x1b(B", "\x1b[24m", "\x1b[27m", "", "", "", ""},
    {"vt100", "", "\x1b[m\x0f", "", "", "", "", "", ""},
    {"xterm-mono", "", "\x1b[m", "", "", "", "", "", ""},
    {"ansi", "", "\x1b[0;10m", "", "", "\x1b[30m", "\x1b[31m", "\x1b[31m", "\x1b[44m"},
    {"no-such-terminal-qurel", "", "\x1b[0m", "", "", "\x1b[30m", "\x1b[31m", "\x1b[31m", "\x1b[44m"},
};
// clang-format on

TEST_F(TermCapsEntry, EachEntryIsSentItsOwnAttributeAndColourStrings) {
  // The variables that change which colour strings are chosen. The fixture does not keep them, so
  // their values are saved here, with nullopt for one that was unset.
  const char* const settings[] = {"XTERM_VERSION", "QUREL_PALETTE", "COLORTERM"};
  std::vector<std::pair<std::string, std::optional<std::string>>> saved;
  for (const char* name : settings) {
    const char* v = std::getenv(name);
    saved.emplace_back(name, v != nullptr ? std::optional<std::string>(v) : std::nullopt);
  }
  for (const SgrCase& c : SGR_CASES) {
    // Clears what the row before has set. A QUREL_PALETTE=terminal left over would win over
    // COLORTERM=truecolor in the next row and give the sixteen colours there.
    for (const char* name : settings) unsetenv(name);
    const std::string setting = c.setting;
    if (!setting.empty()) {
      setenv(setting.substr(0, setting.find('=')).c_str(),
             setting.substr(setting.find('=') + 1).c_str(), 1);
    }
    const TerminalCaps caps = load(c.term);
    const std::string label = std::string(c.term) + " " + setting;
    ASSERT_TRUE(caps.render.sgr.has_value()) << label;
    const SgrSequences& sgr = *caps.render.sgr;
    EXPECT_EQ(printable(sgr.reset), printable(c.reset)) << label;
    EXPECT_EQ(sgr.bold, "\x1b[1m") << label;
    EXPECT_EQ(sgr.underline, "\x1b[4m") << label;
    EXPECT_EQ(sgr.reverse, "\x1b[7m") << label;
    EXPECT_EQ(sgr.end_bold, "") << label;
    EXPECT_EQ(printable(sgr.end_underline), printable(c.end_underline)) << label;
    EXPECT_EQ(printable(sgr.end_reverse), printable(c.end_reverse)) << label;
    // fg and bg are indexed in ANSI order, where 1 is red and 4 is blue. A PC attribute has these
    // two the other way round: its 1 is blue.
    EXPECT_EQ(printable(sgr.fg[0]), printable(c.black)) << label;
    EXPECT_EQ(printable(sgr.fg[1]), printable(c.red)) << label;
    EXPECT_EQ(printable(sgr.fg[9]), printable(c.bright_red)) << label;
    EXPECT_EQ(printable(sgr.bg[4]), printable(c.blue_background)) << label;
  }
  for (const auto& [name, value] : saved) {
    if (value) {
      setenv(name.c_str(), value->c_str(), 1);
    } else {
      unsetenv(name.c_str());
    }
  }
}

// Private mode 1036 makes xterm send Alt as an ESC prefix. The on string saves the mode (s) before
// setting it (h); in the other order the user's own value would be lost. The off string restores
// the saved value (r), and the set string only sets, so sending it again does not overwrite what
// was saved. xterm-mono gets them too: colour plays no part.
TEST_F(TermCapsEntry, AltAsEscPrefixOnlyForXterm) {
  for (const char* term : {"xterm", "xterm-256color", "xterm-mono"}) {
    TerminalCaps caps = load(term);
    EXPECT_EQ(caps.alt_prefix_on, "\x1b[?1036s\x1b[?1036h") << term;
    EXPECT_EQ(caps.alt_prefix_set, "\x1b[?1036h") << term;
    EXPECT_EQ(caps.alt_prefix_off, "\x1b[?1036r") << term;
  }
  for (const char* term : {"screen", "tmux-256color", "linux", "rxvt-unicode-256color", "ansi"}) {
    TerminalCaps caps = load(term);
    EXPECT_TRUE(caps.alt_prefix_on.empty()) << term;
    EXPECT_TRUE(caps.alt_prefix_off.empty()) << term;
  }
}

// The steps build on each other: a variable stays set until it is changed or removed, so the order
// of the checks is part of what they test.
TEST_F(TermCapsEntry, PaletteByEntryAndSetting) {
  struct Env {
    const char* name;
    std::string saved;
    bool had;
  };
  Env env[] = {
      {"COLORTERM", "", false}, {"QUREL_PALETTE", "", false}, {"XTERM_VERSION", "", false}};
  for (Env& e : env) {
    const char* v = std::getenv(e.name);
    e.had = v != nullptr;
    if (v) e.saved = v;
  }
  unsetenv("COLORTERM");
  unsetenv("QUREL_PALETTE");
  unsetenv("XTERM_VERSION");
  EXPECT_EQ(load("xterm-256color").render.depth, ColourDepth::Indexed256);
  EXPECT_EQ(load("xterm").render.depth, ColourDepth::Eight);
  // xterm itself under its plain TERM: its own 256 colours.
  setenv("XTERM_VERSION", "XTerm(390)", 1);
  EXPECT_EQ(load("xterm").render.depth, ColourDepth::Indexed256);
  // XTERM_VERSION is still set for this check and the next: it raises plain xterm to 256 colours,
  // but gives xterm-mono no colour and leaves linux at eight.
  EXPECT_EQ(load("xterm-mono").render.depth, ColourDepth::None);
  EXPECT_EQ(load("linux").render.depth, ColourDepth::Eight);
  setenv("QUREL_PALETTE", "terminal", 1);
  // The user's palette setting wins over the 256 colours that XTERM_VERSION would bring.
  EXPECT_EQ(load("xterm").render.depth, ColourDepth::Sixteen);
  unsetenv("QUREL_PALETTE");
  unsetenv("XTERM_VERSION");
  setenv("COLORTERM", "truecolor", 1);
  EXPECT_EQ(load("xterm-256color").render.depth, ColourDepth::Direct);
  // COLORTERM adds no colour to an entry that has none.
  EXPECT_EQ(load("vt220").render.depth, ColourDepth::None);
  setenv("QUREL_PALETTE", "terminal", 1);
  // Both variables are set here, and QUREL_PALETTE wins over COLORTERM.
  EXPECT_EQ(load("xterm-256color").render.depth, ColourDepth::Sixteen);
  setenv("QUREL_PALETTE", "nice", 1);
  // A bad setting comes out of the load itself as an error and is not replaced by a default.
  EXPECT_THROW(load("xterm-256color"), plat::SetupError);
  for (const Env& e : env) {
    if (e.had) {
      setenv(e.name, e.saved.c_str(), 1);
    } else {
      unsetenv(e.name);
    }
  }
}

// Without cursor addressing the renderer cannot reach a cell, so a known entry that lacks it is
// refused, while an unknown name is taken as ANSI.
TEST_F(TermCapsEntry, TerminalWithoutCursorAddressing) {
  setenv("TERM", "dumb", 1);
  EXPECT_THROW(load_terminal_caps(2), plat::SetupError);
}

// The fallback has an empty move, which leaves the renderer to its built-in ANSI moves, and an
// empty key list, the sign by which the tests above detect a missing entry.
TEST_F(TermCapsEntry, UnknownTermIsTakenAsAnsi) {
  TerminalCaps caps = load("no-such-terminal-qurel");
  EXPECT_EQ(caps.render.depth, ColourDepth::Eight);
  EXPECT_FALSE(caps.render.move);
  EXPECT_TRUE(caps.keys.empty());
}

}  // namespace
}  // namespace plat::term
