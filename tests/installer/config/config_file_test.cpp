// QUREL.CFG as written: byte for byte against files written by hand, the normalised keys, the
// sections, values cut at their capacity, and a failed write that must leave the old file alone.

#include <algorithm>
#include <csignal>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "config_fixture.h"
#include "installer/config/config_values.h"
#include "installer/config/config_writer.h"
#include "installer/state/install_state.h"
#include "textwin/textwin.h"

namespace {

using K = ConfigKey;

// GOLDEN_DIR comes from the build as a macro. The files are read as raw bytes, so the CR LF
// endings count in every comparison with them.
std::string golden(const std::string& name) {
  return testing_files::file_text(std::filesystem::path(GOLDEN_DIR) / name);
}

// Adds nothing to ConfigRun, but gives these tests a suite name of their own, apart from the
// failure suites below.
class ConfigFile : public ConfigRun {};

// One fresh installation: the two settings it starts from and the file it must produce.
struct FreshCase {
  bool colour;
  const char* tnc_help_path;  // as the file installation stores it; empty when none
  const char* golden_file;
};

// The four cases share one fixture and SetUp has run only once, so each pass sets the state again
// itself. The order matters: the help path has to be in place before set_config_defaults, which
// keeps a path it finds there.
TEST_F(ConfigFile, FreshInstallationMatchesTheHandWrittenFiles) {
  const FreshCase cases[] = {
      {true, "C:\\QUREL\\TNC2.HLP", "fresh_colour_tnc.cfg"},
      {true, "", "fresh_colour_none.cfg"},
      {false, "C:\\QUREL\\TNC2.HLP", "fresh_mono_tnc.cfg"},
      {false, "", "fresh_mono_none.cfg"},
  };
  for (const FreshCase& c : cases) {
    SCOPED_TRACE(c.golden_file);
    reset_config_values();
    install_state.colour_display = c.colour ? 1 : 0;
    std::strcpy(install_state.tnc_help_path, c.tnc_help_path);
    set_config_defaults();
    ASSERT_EQ(write_config_file(), 0);
    const std::string expected = golden(c.golden_file);
    // Stops an empty golden file from agreeing with an equally empty output.
    ASSERT_FALSE(expected.empty());
    EXPECT_EQ(config_bytes(), expected);
    // QUREL.$$$ is the temporary name the new file is written under; it must be gone once the
    // write has succeeded.
    EXPECT_FALSE(std::filesystem::exists(out_ / "QUREL.$$$"));
    EXPECT_EQ(window_table[WIN_STATUS].shown, 0);
  }
}

TEST_F(ConfigFile, WritingPausesTwiceAndClosesTheStatusWindow) {
  set_config_defaults();
  // Drops what was logged so far, so that the list compared below holds the pauses of the write
  // alone.
  session_.clear_logs();
  ASSERT_EQ(write_config_file(), 0);
  // Two seconds for the announcement, one second once the file is in place.
  EXPECT_EQ(session_.pauses(), (std::vector<uint32_t>{2000, 1000}));
  EXPECT_EQ(window_table[WIN_STATUS].shown, 0);
}

// The key and install_state.tnc_help_path have to act as one value: a change made through either
// side is seen through the other.
TEST_F(ConfigFile, TncFileIsTheSharedHelpPath) {
  std::strcpy(install_state.tnc_help_path, "C:\\QUREL\\KAM.HLP");
  EXPECT_STREQ(config_value(K::TNCFILE), "C:\\QUREL\\KAM.HLP");
  set_config_defaults();  // a help file already installed is kept
  EXPECT_STREQ(config_value(K::TNCFILE), "C:\\QUREL\\KAM.HLP");
  set_config_value(K::TNCFILE, "D:\\X\\PK232.HLP");
  EXPECT_STREQ(install_state.tnc_help_path, "D:\\X\\PK232.HLP");
}

// The comparison is of the whole file, so old bytes left past the end of a shorter new text would
// make it fail.
TEST_F(ConfigFile, ReplacesAnExistingFileCompletely) {
  put_file("QUREL.CFG", std::string(20000, 'x'));
  set_config_defaults();
  ASSERT_EQ(write_config_file(), 0);
  EXPECT_EQ(config_bytes(), golden("fresh_colour_none.cfg"));
}

// DOS names ignore case, but the host may tell qurel.cfg from QUREL.CFG. Writing must find the old
// file under its own spelling and not put a second one beside it.
TEST_F(ConfigFile, AnOldFileNamedInLowerCaseIsReplacedNotDoubled) {
  put_file("qurel.cfg", "old\r\n");
  set_config_defaults();
  ASSERT_EQ(write_config_file(), 0);
  std::vector<std::string> names;
  for (const auto& entry : std::filesystem::directory_iterator(out_)) {
    names.push_back(entry.path().filename().string());
  }
  // directory_iterator gives no fixed order. After sorting, capitals come before small letters, so
  // QUREL.EXE is first.
  std::sort(names.begin(), names.end());
  // The user's file keeps its own host name, as any DOS file that is written over does.
  EXPECT_EQ(names, (std::vector<std::string>{"QUREL.EXE", "qurel.cfg"}));
  // Read by its lower-case name, since config_bytes() asks for QUREL.CFG, which a host that minds
  // case would not find.
  EXPECT_EQ(testing_files::file_text(out_ / "qurel.cfg"), golden("fresh_colour_none.cfg"));
}

// With the directory "\\" the path is "C:" + "\\" + "QUREL.DOC", that is C:\QUREL.DOC with a
// single backslash.
TEST_F(ConfigFile, OutputAtTheRootOfTheDrive) {
  std::strcpy(install_state.output_dir, "\\");
  ASSERT_TRUE(plat::dos::enter_host_directory(root_));
  std::filesystem::copy_file(out_ / "QUREL.EXE", root_ / "QUREL.EXE");
  set_config_defaults();
  ASSERT_EQ(write_config_file(), 0);
  const std::string bytes = testing_files::file_text(root_ / "QUREL.CFG");
  // The line ends on both sides pin the whole line, so a longer path or a key that merely ends in
  // MANUALFILE does not pass.
  EXPECT_NE(bytes.find("\r\nMANUALFILE=C:\\QUREL.DOC\r\n"), std::string::npos);
  EXPECT_FALSE(std::filesystem::exists(root_ / "QUREL.$$$"));
}

// A value as set by the program and the form it must take in the file.
struct NormalisedCase {
  K key;
  const char* stored;
  const char* written;
};

// HSHAKE becomes HW when the value starts with a capital H, and SW otherwise, the empty value
// included. DOUBLE becomes ON when it starts with Y or with ON, and OFF otherwise. Case counts:
// "hw" gives SW and "on" gives OFF, while "ONX" still gives ON and a lone "O" gives OFF.
TEST_F(ConfigFile, HandshakeAndDoubleAreWrittenNormalised) {
  const NormalisedCase cases[] = {
      {K::HSHAKE, "HW", "HW"},  {K::HSHAKE, "H", "HW"},   {K::HSHAKE, "HX", "HW"},
      {K::HSHAKE, "SW", "SW"},  {K::HSHAKE, "", "SW"},    {K::HSHAKE, "hw", "SW"},
      {K::HSHAKE, "XH", "SW"},  {K::DOUBLE, "Y", "ON"},   {K::DOUBLE, "YES", "ON"},
      {K::DOUBLE, "ON", "ON"},  {K::DOUBLE, "ONX", "ON"}, {K::DOUBLE, "OFF", "OFF"},
      {K::DOUBLE, "N", "OFF"},  {K::DOUBLE, "O", "OFF"},  {K::DOUBLE, "", "OFF"},
      {K::DOUBLE, "on", "OFF"},
  };
  for (const NormalisedCase& c : cases) {
    const ConfigKeyInfo& info = config_key_info(c.key);
    SCOPED_TRACE(std::string(info.name) + "=" + c.stored);
    set_config_defaults();
    set_config_value(c.key, c.stored);
    ASSERT_EQ(write_config_file(), 0);
    const auto lines = config_lines();
    // A key's enum value is also the index of its line in the file. The size is asserted first, so
    // that a short file fails here and is not read past its end.
    ASSERT_GT(lines.size(), static_cast<std::size_t>(c.key));
    EXPECT_EQ(lines[static_cast<int>(c.key)], std::string(info.name) + "=" + c.written);
    EXPECT_STREQ(config_value(c.key), c.stored);  // the stored value itself stays
  }
}

// Slots follow the order 1 to 9, 0, 11, 12: slot 2 is written as "3 three", slot 9 as "0 zero" and
// slot 10 as "11 eleven". Empty slots are left out, so the numbers in the file may have gaps.
TEST_F(ConfigFile, SectionsFollowTheKeysInTheirOwnOrder) {
  set_config_defaults();
  // Macros 12, 0 and 3 as a conversion might leave them; 11 is written after 0.
  std::strcpy(config_sections.macro_lines[11], "twelve");
  std::strcpy(config_sections.macro_lines[9], "zero");
  std::strcpy(config_sections.macro_lines[2], "three");
  std::strcpy(config_sections.macro_lines[10], "eleven");
  std::strcpy(config_sections.beginning_commands[0], "MYCALL N0CALL");
  std::strcpy(config_sections.beginning_commands[4], "   ");  // spaces only: not empty
  std::strcpy(config_sections.ending_commands[9], "BYE");
  std::strcpy(config_sections.alerts[1], "ALERT1");
  ASSERT_EQ(write_config_file(), 0);

  const auto lines = config_lines();
  // 72 key lines, 4 section headings, 4 macros, 2 beginning commands, 1 ending command and 1
  // alert: 84 lines.
  ASSERT_EQ(lines.size(), 72u + 4u + 4u + 2u + 1u + 1u);
  const std::vector<std::string> tail(lines.begin() + 72, lines.end());
  const std::vector<std::string> expected = {
      "*** Start of Keyboard Macros",
      "3 three",
      "0 zero",
      "11 eleven",
      "12 twelve",
      "*** Start of Beginning Auto Commands",
      "MYCALL N0CALL",
      "   ",
      "*** Start of Ending Auto Commands",
      "BYE",
      "*** Start of Alerts",
      "ALERT1",
  };
  EXPECT_EQ(tail, expected);
  const std::string bytes = config_bytes();
  // config_lines() gives the same list whether or not the last line is ended, so the closing CR LF
  // is checked on the raw bytes: six characters and two for the line end.
  EXPECT_EQ(bytes.substr(bytes.size() - 8), "ALERT1\r\n");
}

TEST_F(ConfigFile, LongValuesAreCutAtTheirCapacityWithoutTouchingNeighbours) {
  // MYCALL holds 10 characters, so the 16 letters A to P are cut after J; MSGLEVEL holds one.
  set_config_value(K::MYCALL, "ABCDEFGHIJKLMNOP");
  set_config_value(K::MSGLEVEL, "XYZ");
  EXPECT_STREQ(config_value(K::MYCALL), "ABCDEFGHIJ");
  EXPECT_STREQ(config_value(K::MYNAME), "");
  EXPECT_STREQ(config_value(K::MSGLEVEL), "X");
  // The value is already full, so appending adds nothing, not even a part of the text.
  append_config_value(K::MYCALL, ",MORE");
  EXPECT_STREQ(config_value(K::MYCALL), "ABCDEFGHIJ");

  // An output directory of 49 characters: the paths under it are cut at 49.
  const std::string dir = "\\" + std::string(47, 'D') + "\\";
  // One backslash, 47 letters and one backslash make 49 characters, and "C:" brings the path to
  // 51. Cut at 49 it is "C:\" and 46 letters, so the three values come out alike: the file names
  // no longer fit.
  std::strcpy(install_state.output_dir, dir.c_str());
  set_config_defaults();
  const std::string path = "C:" + dir;
  EXPECT_EQ(std::string(config_value(K::DEFAULTDIR)), path.substr(0, 49));
  EXPECT_EQ(std::string(config_value(K::MANUALFILE)), path.substr(0, 49));
  EXPECT_EQ(std::string(config_value(K::TNCFILE)), path.substr(0, 49));
  // A key next to cut values must still have its own default.
  EXPECT_STREQ(config_value(K::EDITOR), "EDIT.COM");
}

// The ends of the table and the step from 71 to 72 are pinned because positions carry meaning:
// keys 0 to 71 are the 72 lines that the sections test counts in the written file.
TEST_F(ConfigFile, KeyTableHoldsTheWholeVocabulary) {
  EXPECT_STREQ(CONFIG_KEYS[0], "VERS");
  EXPECT_STREQ(CONFIG_KEYS[71], "COLMAN");
  EXPECT_STREQ(CONFIG_KEYS[72], "ARROWS");
  EXPECT_STREQ(CONFIG_KEYS[103], "ADDLFTNC");
  // Compares each pair once. A name entered twice would make a key ambiguous to whoever looks it
  // up by name.
  for (int i = 0; i < CONFIG_KEY_COUNT; ++i) {
    for (int j = i + 1; j < CONFIG_KEY_COUNT; ++j) {
      EXPECT_STRNE(CONFIG_KEYS[i], CONFIG_KEYS[j]);
    }
  }
}

// The old file must survive every failure to write the new one.
class ConfigWriteFailure : public ConfigRun {
 protected:
  // Shares no full line with a fresh file, so a partly replaced file cannot pass for the old one.
  const std::string old_file = "VERS=Qurel 5 leftover\r\nMYCALL=OLD\r\n";
};

// A directory holding the temporary name makes the create fail before any byte is written.
TEST_F(ConfigWriteFailure, TemporaryNameTakenByADirectory) {
  put_file("QUREL.CFG", old_file);
  std::filesystem::create_directory(out_ / "QUREL.$$$");
  set_config_defaults();
  // No key is queued, so the pause after the error throws KeysExhausted, and its text carries the
  // screen to be checked. FAIL is reached only if the write returns without pausing.
  try {
    write_config_file();
    FAIL() << "expected the error pause";
  } catch (const plat::headless::KeysExhausted& pause) {
    EXPECT_NE(std::string(pause.what())
                  .find("I cannot create the new QUREL.CFG file on C:\\QUREL\\QUREL.CFG!"),
              std::string::npos)
        << pause.what();
  }
  EXPECT_EQ(config_bytes(), old_file);

  // With a key to answer the pause the same failure returns -1 to the caller instead.
  session_.type("x");
  EXPECT_EQ(write_config_file(), -1);
  EXPECT_EQ(config_bytes(), old_file);
}

// Run by its own test under a file size limit below the size of QUREL.CFG: the writes fail
// part of the way through the file.
class ConfigWriteHalfWay : public ConfigWriteFailure {};

// The variable only tells that the limit is in force; whoever starts the test has to set both.
// Unlike the directory case, the temporary file does get created here, so its removal is checked
// too.
TEST_F(ConfigWriteHalfWay, DiskFillsUpWhileWriting) {
  if (std::getenv("QUREL_TEST_FILE_LIMIT") == nullptr) GTEST_SKIP() << "needs the size limit";
  put_file("QUREL.CFG", old_file);
  set_config_defaults();
  session_.type("x");
  EXPECT_EQ(write_config_file(), -1);
  EXPECT_EQ(session_.keys_left(), 0u);  // the error was shown with its key pause
  EXPECT_EQ(config_bytes(), old_file);
  EXPECT_FALSE(std::filesystem::exists(out_ / "QUREL.$$$"));
}

// A termination request that comes while the new file is written ends the run with the old
// file as it was and no temporary file left.
TEST_F(ConfigWriteFailure, AnEndingRequestWhileWritingKeepsTheOldFile) {
  for (int sig : {SIGTERM, SIGHUP}) {
    put_file("QUREL.CFG", old_file);
    set_config_defaults();
    session_.end_at_check(1, sig);
    // run() gives the exit code, which for a signal is 128 plus its number: 143 for SIGTERM and
    // 129 for SIGHUP.
    EXPECT_EQ(session_.run([] { write_config_file(); }), 128 + sig);
    EXPECT_EQ(config_bytes(), old_file);
    EXPECT_FALSE(std::filesystem::exists(out_ / "QUREL.$$$"));
  }
}

// Esc differs from other keys at this pause: it ends the run with code 2, where "x" lets the write
// return -1.
TEST_F(ConfigWriteFailure, EscAtTheErrorPauseEndsWithCode2) {
  put_file("QUREL.CFG", old_file);
  std::filesystem::create_directory(out_ / "QUREL.$$$");
  set_config_defaults();
  session_.key(KEY_ESC);
  EXPECT_EQ(session_.run([] { write_config_file(); }), 2);
  EXPECT_EQ(config_bytes(), old_file);
}

class ProgramFileMissing : public ConfigRun {
 protected:
  void SetUp() override {
    // The base comes first: it creates the folder and puts in the QUREL.EXE that is then removed.
    ConfigRun::SetUp();
    std::filesystem::remove(out_ / "QUREL.EXE");
  }
};

// For these output kinds there is no diskette to ask for, so the run ends at once with code 4.
TEST_F(ProgramFileMissing, OffAWorkDisketteTheInstallationEndsWithCode4) {
  for (int16_t kind : {KIND_HARD, KIND_144}) {
    SCOPED_TRACE(kind);
    install_state.output_kind = kind;
    set_config_defaults();
    session_.clear_logs();
    EXPECT_EQ(session_.run([] { write_config_file(); }), 4);
    EXPECT_TRUE(screen_shows("I can't find the Qurel program (QUREL.EXE) on C:\\QUREL\\."));
    EXPECT_TRUE(screen_shows("Please try the Installation again"));
    // The two-second pause belongs to the announcement of the write; none logged means the program
    // file is looked for before that.
    EXPECT_EQ(std::count(session_.pauses().begin(), session_.pauses().end(), 2000u), 0);
    EXPECT_FALSE(std::filesystem::exists(out_ / "QUREL.CFG"));
    // Takes the status window down between the rounds, so that the second kind is not judged by
    // text left from the first.
    hide_window(WIN_STATUS);
  }
}

// KIND_720 and KIND_360 both lead to the prompt, and the test uses one for each half: first the
// text, then the keys.
TEST_F(ProgramFileMissing, OnAWorkDisketteTheUserIsAskedForIt) {
  install_state.output_kind = KIND_720;
  set_config_defaults();
  session_.clear_logs();
  try {
    write_config_file();
    FAIL() << "expected the diskette prompt";
  } catch (const plat::headless::KeysExhausted& prompt) {
    const std::string screen = prompt.what();
    EXPECT_NE(screen.find("Please place the first Work diskette in drive C:"), std::string::npos);
    EXPECT_NE(screen.find("(the diskette which now contains the Qurel program, QUREL.EXE)"),
              std::string::npos);
    EXPECT_NE(screen.find("Press any key when ready...(<Esc> to Quit)"), std::string::npos);
  }
  // The error sound, then two seconds before the key prompt.
  ASSERT_FALSE(session_.pauses().empty());
  EXPECT_EQ(session_.pauses().back(), 2000u);
  // Exactly one, so the announcement of the write, which pauses as long, has not been reached.
  EXPECT_EQ(std::count(session_.pauses().begin(), session_.pauses().end(), 2000u), 1);

  install_state.output_kind = KIND_360;
  session_.type("x");
  session_.key(KEY_ESC);  // the first key looks again, Esc gives up
  EXPECT_EQ(session_.run([] { write_config_file(); }), 7);
  // Both keys were used: had the first one ended the run, Esc would still be waiting.
  EXPECT_EQ(session_.keys_left(), 0u);
}

}  // namespace
