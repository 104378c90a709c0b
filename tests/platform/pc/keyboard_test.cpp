// The keyboard buffer: the standard and enhanced forms, checks that leave keys in the buffer,
// the console's key input, and the diskette-change key.
#include <gtest/gtest.h>
#include <unistd.h>

#include "platform/dos/dos_drives.h"
#include "platform/pc/console.h"
#include "platform/pc/face.h"
#include "platform/pc/keyboard.h"
#include "platform/settings/setup_error.h"
#include "testing/headless_face.h"

namespace {

using plat::headless::Session;

// Puts key words into the keyboard buffer and checks what the BIOS-style reads, the console reads
// and the line read make of them. A key word holds the scan code in its high byte and the
// character in its low byte, and a flag on the BIOS calls selects the enhanced or the standard
// form. Most tests feed keys through a session, while the last one removes the face so that input
// comes from standard input, which a helper replaces with a pipe.
struct FormCase {
  const char* name;
  uint16_t enhanced;
  uint16_t standard;
};

void PrintTo(const FormCase& c, std::ostream* os) {
  *os << c.name;
}

class StandardForm : public ::testing::TestWithParam<FormCase> {};

TEST_P(StandardForm, ReadsAsAStandardKeyboardReportsIt) {
  const FormCase& c = GetParam();
  Session s;
  s.key(c.enhanced);
  uint16_t seen = 0;
  // The check must already report the translated form and leave the key for the read after it. The
  // read empties the buffer, so the key is pushed again for the enhanced read, which returns it
  // unchanged.
  ASSERT_TRUE(plat::bios_key_check(false, seen));
  EXPECT_EQ(seen, c.standard);
  EXPECT_EQ(plat::bios_key_read(false), c.standard);
  s.key(c.enhanced);
  EXPECT_EQ(plat::bios_key_read(true), c.enhanced);
}

// A low byte of E0 marks a grey key and becomes 0, as in 48E0 to 4800. A high byte of E0 marks a
// keypad key and becomes the scan code of the main key: E00D to 1C0D, E02F to 352F. 00E0 has no
// scan code, so its E0 is a real character and must survive.
INSTANTIATE_TEST_SUITE_P(
    Cases, StandardForm,
    ::testing::Values(
        FormCase{"letter", 0x1E61, 0x1E61}, FormCase{"escape", 0x011B, 0x011B},
        FormCase{"grey_up", 0x48E0, 0x4800}, FormCase{"keypad_up", 0x4800, 0x4800},
        FormCase{"grey_delete", 0x53E0, 0x5300}, FormCase{"keypad_enter", 0xE00D, 0x1C0D},
        FormCase{"ctrl_keypad_enter", 0xE00A, 0x1C0A}, FormCase{"keypad_slash", 0xE02F, 0x352F},
        FormCase{"alpha_typed_on_the_keypad", 0x00E0, 0x00E0}, FormCase{"f10", 0x4400, 0x4400},
        FormCase{"ctrl_delete", 0x9300, 0x9300}, FormCase{"ctrl_grey_delete", 0x93E0, 0x9300}),
    [](const auto& case_info) { return std::string(case_info.param.name); });

TEST(Keyboard, CharactersAsTheKeysThatTypeThem) {
  struct Case {
    uint8_t ch;
    uint16_t word;
  };
  // Upper and lower case share a scan code, as 1E does for 'a' and 'A'. Characters without a key
  // of their own, such as E0 and C9, get scan code 0.
  const Case cases[] = {
      {'a', 0x1E61},  {'A', 0x1E41},  {'n', 0x316E},  {'Y', 0x1559},  {'1', 0x0231},
      {'!', 0x0221},  {'0', 0x0B30},  {' ', 0x3920},  {'\\', 0x2B5C}, {'"', 0x2822},
      {'~', 0x297E},  {'/', 0x352F},  {'\r', 0x1C0D}, {'\b', 0x0E08}, {'\t', 0x0F09},
      {0x1B, 0x011B}, {0x03, 0x2E03}, {0x1A, 0x2C1A}, {0xE0, 0x00E0}, {0xC9, 0x00C9},
      {0x00, 0x0300}, {0x1C, 0x2B1C}, {0x1D, 0x1B1D}, {0x1E, 0x071E}, {0x1F, 0x0C1F},
      {0x7F, 0x0E7F},
  };
  for (const Case& c : cases) EXPECT_EQ(key_word_for_char(c.ch), c.word) << int(c.ch);

  Session s;
  s.type("Yn\r");
  EXPECT_EQ(plat::bios_key_read(false), 0x1559);
  EXPECT_EQ(plat::bios_key_read(false), 0x316E);
  EXPECT_EQ(plat::bios_key_read(false), 0x1C0D);
}

TEST(Keyboard, StandardServicesPassOverEnhancedOnlyKeys) {
  Session s;
  plat::keyboard_push(0x8500);  // F11
  plat::keyboard_push(0x8DE0);  // Ctrl + grey Up
  plat::keyboard_push(0x1C0D);
  // One standard read drops the two enhanced-only keys ahead of Enter, which is why nothing is
  // pending afterwards.
  EXPECT_EQ(plat::bios_key_read(false), 0x1C0D);
  EXPECT_EQ(plat::keyboard_pending(), 0u);

  plat::keyboard_push(0x8600);  // F12
  uint16_t key = 0;
  EXPECT_TRUE(plat::bios_key_check(true, key));
  EXPECT_EQ(key, 0x8600);
  // The standard check reports no key although the enhanced check has just seen F12.
  EXPECT_FALSE(plat::bios_key_check(false, key));
}

TEST(Keyboard, ChecksLeaveTheKeyInTheBuffer) {
  Session s;
  s.keys({0x011B, 0x1C0D});
  uint16_t key = 0;
  EXPECT_TRUE(plat::bios_key_check(false, key));
  EXPECT_TRUE(plat::bios_key_check(false, key));
  EXPECT_EQ(key, 0x011B);
  EXPECT_EQ(plat::bios_key_read(false), 0x011B);
  EXPECT_EQ(plat::bios_key_read(false), 0x1C0D);
  EXPECT_FALSE(plat::bios_key_check(false, key));
}

TEST(Keyboard, ExtendedKeyReachesTheConsoleInTwoReads) {
  Session s;
  s.keys({0x3B00, 0x1E61});  // F1, then 'a'
  EXPECT_TRUE(plat::console_key_waiting());
  EXPECT_EQ(plat::console_read_key(), 0);
  // The scan code still owed after the 0 has to count as a waiting key, or a program that polls
  // before reading would miss the second half.
  EXPECT_TRUE(plat::console_key_waiting());
  EXPECT_EQ(plat::console_read_key(), 0x3B);
  EXPECT_EQ(plat::console_read_key(), 'a');
}

TEST(Keyboard, StdinReadTakesALineAndGivesItsFirstCharacter) {
  struct Case {
    const char* typed;
    int result;
    const char* echoed;
  };
  // Backspace edits the line before its first character is taken and does nothing on an empty
  // line. An empty line gives 13. Ctrl+C ends the read without Enter, giving 3. Escape drops what
  // was typed, so "ab", Escape, "q" gives 'q', while row 0 keeps "ab" and a backslash.
  const Case cases[] = {
      {"yes\r", 'y', "yes"}, {"\r", 13, ""},      {"ab\bc\r", 'a', "ac"},
      {"\b\bq\r", 'q', "q"}, {"x\x03", 3, "x^C"}, {"ab\x1bq\r", 'q', "ab\\"},
  };
  for (const Case& c : cases) {
    Session s;
    s.type(c.typed);
    EXPECT_EQ(plat::console_read_stdin_char(), c.result) << c.typed;
    std::string row = s.row_text(0);
    row.erase(row.find_last_not_of(' ') + 1);
    EXPECT_EQ(row, c.echoed) << c.typed;
    // The rest of the line is used up too, so later key reads do not see it.
    EXPECT_EQ(s.keys_left(), 0u);
  }
}

TEST(Keyboard, CtrlF4ChangesDiskettesAndIsNotQueued) {
  Session s;
  const auto first = s.folder("disk1");
  const auto second = s.folder("disk2");
  plat::dos::configure_drive('A', {{first, second}, plat::dos::DiskType::D360, {}});
  plat::keyboard_push(KEY_CTRL_F4);
  EXPECT_EQ(plat::keyboard_pending(), 0u);
  // The change takes effect on the push itself, with no read needed.
  EXPECT_EQ(plat::dos::drive_root(0), second);

  s.keys({KEY_CTRL_F4, 0x1C0D});
  EXPECT_EQ(plat::bios_key_read(false), 0x1C0D);
  // With two folders the second change wraps round to the first.
  EXPECT_EQ(plat::dos::drive_root(0), first);
}

}  // namespace

namespace {

// Standard input replaced by a pipe holding the given bytes, for the plain face.
class PipedStdin {
 public:
  // The bytes are written before anything reads them, so they must fit in the pipe's buffer or the
  // write would block. Closing the write end lets the reader meet end of input after the last byte
  // instead of waiting. The old descriptor is duplicated first so that it can be put back.
  explicit PipedStdin(const std::string& bytes) {
    int fds[2];
    EXPECT_EQ(pipe(fds), 0);
    EXPECT_EQ(write(fds[1], bytes.data(), bytes.size()), static_cast<ssize_t>(bytes.size()));
    close(fds[1]);
    saved_ = dup(STDIN_FILENO);
    dup2(fds[0], STDIN_FILENO);
    close(fds[0]);
  }
  // Puts the original standard input back for the tests that run later in the same process.
  ~PipedStdin() {
    dup2(saved_, STDIN_FILENO);
    close(saved_);
  }

 private:
  int saved_ = -1;
};

TEST(PlainFace, WaitingReadsStandardInputAndItsEndIsAnError) {
  Session s;
  // Has to follow the session's construction, so that no face is installed when the reads begin.
  plat::install_face(nullptr);
  PipedStdin in("yes\nq\x1b");
  EXPECT_EQ(plat::console_read_stdin_char(), 'y');
  EXPECT_EQ(plat::bios_key_read(false), 0x1071);  // 'q' as its key
  EXPECT_EQ(plat::bios_key_read(false), 0x011B);
  uint16_t key = 0;
  EXPECT_FALSE(plat::bios_key_check(false, key));  // a check never waits for input
  // At the end of input a check just reports no key, but a read has nothing left to wait for and
  // throws.
  EXPECT_THROW(plat::bios_key_read(false), plat::SetupError);
}

}  // namespace
