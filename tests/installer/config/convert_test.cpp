// Converting a release-5 QUREL.CFG: the positional lines, the cut at the first space, upper
// case, the FBBUF rule, a short file, the sections with their messages; and the files that are
// not converted.

#include <cctype>
#include <string>
#include <vector>

#include "config_fixture.h"
#include "installer/config/config_convert.h"
#include "installer/config/config_values.h"
#include "installer/config/config_writer.h"
#include "installer/state/install_state.h"

namespace {

using K = ConfigKey;

// Holds 35 characters, the modulus in window_value. There is no 0 among them, because a 0 for
// FBBUF in window 1 is converted to 2 and would not match per_window.
constexpr char VALUE_CHARS[] = "abcdefghijklmnopqrstuvwxyz123456789";

// One character for each per-window value, so that ten of them fit every key: a value read
// from a neighbouring line always differs. Written in lower case.
char window_value(int key, int window) {
  // Steps by 1 per key and 3 per window: key 2 in window 1 gives index 5, an f, between an e and a
  // g on the lines around it. Values do repeat farther off: key 3 in window 1 and key 0 in window
  // 2 are both g.
  return VALUE_CHARS[(key + 3 * window) % 35];
}

// The expected list of the per-window key, in upper case; window replaced_window's value can
// be given instead.
std::string per_window(int key, int replaced_window = 0, const std::string& replacement = "") {
  // Windows count from 1, so the default replaced_window of 0 matches none and the replacement
  // goes unused. The plain list is 19 characters long, ten values and nine commas.
  std::string list;
  for (int window = 1; window <= 10; ++window) {
    if (window > 1) list += ",";
    if (window == replaced_window) {
      list += replacement;
    } else {
      list += static_cast<char>(std::toupper(window_value(key, window)));
    }
  }
  return list;
}

// A complete release-5 file of 234 lines: every value tells where it came from.
std::vector<std::string> release5_lines() {
  std::vector<std::string> lines = {
      "Qurel 5.2",
      "n0call",            // MYCALL
      "joe",               // MYNAME
      "b",                 // MSGLEVEL
      "c:\\q5\\textd\\",   // TEXTDDIR
      "c:\\q5\\textu\\",   // TEXTUDIR
      "c:\\q5\\bind\\",    // BINDDIR
      "c:\\q5\\binu\\",    // BINUDIR
      "c:\\q5\\log\\",     // LOGDIR
      "c:\\q5\\pms\\",     // PMSDIR
      "c:\\q5\\q5.doc",    // MANUALFILE
      "c:\\q5\\tnc2.hlp",  // TNCFILE
      "q.com",             // EDITOR
      "c:\\q5\\auto.bat",  // SCRIPTFILE
      "c:\\q5\\q5.dir",    // BUDDYS
      "list",              // TYPECMD
      "2",                 // PORT
      "9600",              // BAUD
      "e",                 // PARITY
      "7",                 // AWLEN
      "2",                 // STOPS
      "sw",                // HSHAKE
      "y",                 // DCDCON
      "reboot",            // RESTART
      "~",                 // STREAMSW (line 25)
      "yes",
      "4",
      "b",
      "n",
      "8",
      "32",
      "128",
      "200",
      "y",
      "1",
      "300",
      "n",
      "c",
      "n",
      "n",
      "13",
      "n",
      "n",
      "y",  // lines 26 to 44
  };
  for (int window = 1; window <= 10; ++window) {
    for (int key = 0; key < 13; ++key) lines.push_back(std::string(1, window_value(key, window)));
  }
  for (int c = 0; c < 10; ++c) {
    for (int i = 0; i < 6; ++i) lines.push_back("c" + std::to_string(c) + "x" + std::to_string(i));
  }
  EXPECT_EQ(lines.size(), 234u);
  return lines;
}

std::string dos_text(const std::vector<std::string>& lines) {
  std::string bytes;
  for (const std::string& line : lines) bytes += line + "\r\n";
  return bytes;
}

class Convert : public ConfigRun {
 protected:
  // Writes the old file, runs the defaults and the conversion; keys answers the pauses.
  int convert(const std::string& bytes, std::initializer_list<uint16_t> keys = {}) {
    put_file("QUREL.CFG", bytes);
    set_config_defaults();
    session_.keys(keys);
    // 0 means converted, 1 that there was no release-5 file to convert, -1 that a release-6 file
    // is kept.
    return convert_old_config();
  }
  int convert(const std::vector<std::string>& lines, std::initializer_list<uint16_t> keys = {}) {
    return convert(dos_text(lines), keys);
  }
};

TEST_F(Convert, EveryLineGoesToItsKey) {
  ASSERT_EQ(convert(release5_lines()), 0);
  const std::pair<K, const char*> expected[] = {
      {K::VERS, "Qurel 6.1"},
      {K::MYCALL, "N0CALL"},
      {K::MYNAME, "JOE"},
      {K::MSGLEVEL, "B"},
      {K::DEFAULTDIR, "C:\\QUREL\\"},
      {K::TEXTDDIR, "C:\\Q5\\TEXTD\\"},
      {K::PMSDIR, "C:\\Q5\\PMS\\"},
      {K::SCRIPTDIR, "C:\\QUREL\\"},
      {K::MANUALFILE, "C:\\Q5\\Q5.DOC"},
      {K::TNCFILE, "C:\\Q5\\TNC2.HLP"},
      {K::EDITOR, "Q.COM"},
      {K::TYPECMD, "LIST"},
      {K::PORT, "2"},
      {K::BAUD, "9600"},
      {K::PARITY, "E"},
      {K::AWLEN, "7"},
      {K::STOPS, "2"},
      {K::HSHAKE, "SW"},
      {K::RESTART, "REBOOT"},
      {K::STREAMSW, "~,~,~,~,~,~,~,~,~,~"},
      {K::DOUBLE, "YES"},
      {K::MAXWINDOWS, "4"},
      {K::BLANKDELAY, "300"},
      {K::TRIGGER, "13"},
      {K::ALARMS, "Y"},
      {K::KISSOFF, "192 255 192"},
      {K::ENHKB, "N"},
      {K::JUSTIFY, "N,N,N,N,N,N,N,N,N,N"},
      {K::COLSTATUS, "C0X0,C0X1,C0X2,C0X3,C0X4,C0X5"},
      {K::COLMAN, "C9X0,C9X1,C9X2,C9X3,C9X4,C9X5"},
  };
  for (const auto& [key, value] : expected) {
    EXPECT_STREQ(config_value(key), value) << config_key_info(key).name;
  }
  const K windows[] = {K::STREAMID, K::INBUF,  K::FBBUF,  K::STATUS,  K::TA,
                       K::TALINES,  K::SINGLE, K::WW,     K::WWSTART, K::WWEND,
                       K::BELLS,    K::PHONE,  K::PROCESS};
  for (int key = 0; key < 13; ++key) {
    EXPECT_EQ(config_value(windows[key]), per_window(key)) << config_key_info(windows[key]).name;
  }
  EXPECT_EQ(install_state.keep_existing_config, 0);
  // The announcement stays for three seconds; nothing else waits.
  EXPECT_EQ(session_.pauses(), std::vector<uint32_t>{3000});
  EXPECT_EQ(window_table[WIN_STATUS].shown, 0);
}

struct LineCase {
  const char* name;
  int line;  // 1-based line of the release-5 file
  const char* text;
  K key;
  std::string expected;
};

TEST_F(Convert, ValuesAreCutAtTheFirstSpaceAndUpperCased) {
  // FBBUF is the third line of a window's block: 45 + 2 = 47 in window 1 and 60 in window 2.
  // Exactly 0 in window 1 becomes 2, while 00 there and 0 in windows 2 and 10 stay. The long
  // stream list of 34 characters is cut at 24, which falls after a whole value:
  // VERYLONGSTREAMID,G,J,M,P.
  const LineCase cases[] = {
      {"first and last name", 3, "Joe Bloggs", K::MYNAME, "JOE"},
      {"lower-case directory", 5, "d:\\radio\\in\\", K::TEXTDDIR, "D:\\RADIO\\IN\\"},
      {"name longer than its room", 3, "Maximiliananderlongname", K::MYNAME, "MAXIMILIANANDERLONG"},
      {"empty line", 2, "", K::MYCALL, ""},
      {"FBBUF 0 in window 1", 47, "0", K::FBBUF, per_window(2, 1, "2")},
      {"FBBUF 0 in window 2", 60, "0", K::FBBUF, per_window(2, 2, "0")},
      {"FBBUF 0 in window 10", 45 + 13 * 9 + 2, "0", K::FBBUF, per_window(2, 10, "0")},
      {"FBBUF 00 in window 1", 47, "00", K::FBBUF, per_window(2, 1, "00")},
      {"stream switch", 25, "| rest", K::STREAMSW, "|,|,|,|,|,|,|,|,|,|"},
      {"a list longer than its room", 45, "verylongstreamid", K::STREAMID,
       per_window(0, 1, "VERYLONGSTREAMID").substr(0, 24)},
  };
  for (const LineCase& c : cases) {
    SCOPED_TRACE(c.name);
    reset_config_values();
    auto lines = release5_lines();
    lines[c.line - 1] = c.text;
    ASSERT_EQ(convert(lines), 0);
    EXPECT_EQ(config_value(c.key), c.expected);
  }
}

// A list fills up with whole values only: the value that no longer fits, and every later one,
// is left out rather than cut or moved into another window's place.
TEST_F(Convert, AFullListTakesOnlyWholeValues) {
  struct ListCase {
    const char* name;
    int key;       // index of the per-window key (0 STREAMID, 1 INBUF)
    int from, to;  // the windows whose value is replaced
    std::string value;
    K config_key;
    std::string expected;
  };
  // Eight values of 100 with their commas take 31 characters, and a ninth would need 35. In the
  // second case D, a comma and 23 more make 25, one above the 24 of STREAMID. The single character
  // of window 3 would still fit but stays out too, or it would stand in window 2's place.
  const ListCase cases[] = {
      {"three-digit values in every window", 1, 1, 10, "100", K::INBUF,
       "100,100,100,100,100,100,100,100"},
      {"a long value in window 2", 0, 2, 2, std::string(23, 'x'), K::STREAMID, "D"},
  };
  for (const ListCase& c : cases) {
    SCOPED_TRACE(c.name);
    reset_config_values();
    auto lines = release5_lines();
    for (int window = c.from; window <= c.to; ++window) {
      lines[45 + 13 * (window - 1) + c.key - 1] = c.value;
    }
    ASSERT_EQ(convert(lines), 0);
    EXPECT_EQ(config_value(c.config_key), c.expected);
  }
}

TEST_F(Convert, ALineOfMoreThan79CharactersIsReadInPieces) {
  auto lines = release5_lines();
  lines[4] = std::string(79, 'a') + "bc";  // TEXTDDIR: 79 characters, then "bc" for TEXTUDIR
  // The 81-character line is read as two, so TEXTUDIR's own line is taken out to keep the count;
  // BINDDIR below shows that later lines still meet their keys.
  lines.erase(lines.begin() + 5);
  ASSERT_EQ(convert(lines), 0);
  EXPECT_STREQ(config_value(K::TEXTDDIR), std::string(49, 'A').c_str());
  EXPECT_STREQ(config_value(K::TEXTUDIR), "BC");
  EXPECT_STREQ(config_value(K::BINDDIR), "C:\\Q5\\BIND\\");
}

TEST_F(Convert, AShortFileRepeatsItsLastValue) {
  auto lines = release5_lines();
  lines.resize(18);  // ends with the baud rate
  ASSERT_EQ(convert(lines), 0);
  EXPECT_STREQ(config_value(K::BAUD), "9600");
  // The repeated 9600 is held to the room of its key: one character for PARITY, and whole values
  // in the lists, five in 24 characters for STREAMSW and seven in 34 for WWSTART.
  EXPECT_STREQ(config_value(K::PARITY), "9");
  EXPECT_STREQ(config_value(K::STREAMSW), "9600,9600,9600,9600,9600");  // cut at 24
  EXPECT_STREQ(config_value(K::WWSTART), "9600,9600,9600,9600,9600,9600,9600");
  EXPECT_STREQ(config_value(K::COLDIR), "9600,9600,9600,9600,9600,9600");
  // The repeating ends with the positional keys; the sections stay empty.
  EXPECT_STREQ(config_sections.macro_lines[9], "");
  EXPECT_STREQ(config_sections.beginning_commands[0], "");
}

// A file of its version line alone: every value repeats that line, and is cut at its first
// space like any value read from a release-5 file. The last line may lack its line end.
TEST_F(Convert, AVersionLineAloneGivesValuesWithoutSpaces) {
  for (const char* bytes : {"Qurel 5.1 only\r\n", "Qurel 5.1 only"}) {
    SCOPED_TRACE(bytes);
    reset_config_values();
    ASSERT_EQ(convert(std::string(bytes)), 0);
    // VERS and KISSOFF are not in this list, as their values Qurel 6.1 and 192 255 192 rightly
    // contain spaces.
    for (ConfigKey key :
         {K::MYCALL, K::MYNAME, K::MSGLEVEL, K::BAUD, K::TYPECMD, K::RESTART, K::COLMAN}) {
      EXPECT_EQ(std::strchr(config_value(key), ' '), nullptr) << config_value(key);
    }
    EXPECT_STREQ(config_value(K::MYCALL), "QUREL");
    EXPECT_STREQ(config_value(K::MYNAME), "QUREL");
  }
}

TEST_F(Convert, CtrlZEndsTheOldText) {
  auto lines = release5_lines();
  lines.resize(4);
  ASSERT_EQ(convert(dos_text(lines) + "\x1A" + "junk\r\n"), 0);
  EXPECT_STREQ(config_value(K::MSGLEVEL), "B");
  EXPECT_STREQ(config_value(K::TEXTDDIR), "B");
}

// The sections after line 234.
struct SectionCase {
  // Macro slots that a case does not list must be empty, and the three command lists are compared
  // without the empty slots at their end.
  const char* name;
  std::vector<std::string> lines;
  int pauses;                                       // error messages, each waiting for a key
  std::vector<std::pair<int, std::string>> macros;  // macro_lines index and text
  std::vector<std::string> beginning, ending, alerts;
};

std::vector<std::string> numbered(const std::string& prefix, int n) {
  std::vector<std::string> out;
  for (int i = 1; i <= n; ++i) out.push_back(prefix + std::to_string(i));
  return out;
}

std::vector<std::string> join(std::initializer_list<std::vector<std::string>> parts) {
  std::vector<std::string> out;
  for (const auto& p : parts) out.insert(out.end(), p.begin(), p.end());
  return out;
}

TEST_F(Convert, SectionsAndTheirMessages) {
  // A macro's number picks its slot: 5 goes to index 4 and 0 to index 9. Spaces after the number
  // are dropped, later ones kept; 12 and -1 each cost a message and reading goes on. An empty line
  // counts as number 0 without text. A section holds ten lines: two surplus beginning commands
  // give two messages and the next sections are still read, but twelve ending commands give one
  // message and A1 is not taken.
  const SectionCase cases[] = {
      {"macro lines",
       {"5 text", "0text", "1   spaced  out ", "9", "12 too high", "-1 negative", "3 third",
        "*** b", "CONNECT", "*** e", "BYE", "*** a", "RING"},
       2,
       {{4, "text"}, {9, "text"}, {0, "spaced  out "}, {8, ""}, {2, "third"}},
       {"CONNECT"},
       {"BYE"},
       {"RING"}},
      {"an empty macro line empties macro 0", {"0text", "", "*** b"}, 0, {{9, ""}}, {}, {}, {}},
      {"twelve beginning commands",
       join({{"*** b"}, numbered("B", 12), {"*** e", "E1", "*** a", "A1"}}),
       2,
       {},
       numbered("B", 10),
       {"E1"},
       {"A1"}},
      {"twelve ending commands",
       join({{"*** b", "B1", "*** e"}, numbered("E", 12), {"*** a", "A1"}}),
       1,
       {},
       {"B1"},
       numbered("E", 10),
       {}},
      {"eleven alerts",
       join({{"*** b", "*** e", "*** a"}, numbered("A", 11)}),
       1,
       {},
       {},
       {},
       numbered("A", 10)},
      {"an empty line takes a command's place",
       {"*** b", "B1", "", "B3", "   ", "*** e", "*** a"},
       0,
       {},
       {"B1", "", "B3", "   "},
       {},
       {}},
  };
  for (const SectionCase& c : cases) {
    SCOPED_TRACE(c.name);
    reset_config_values();
    const std::size_t pending = session_.keys_left();
    // One key for each expected message: with too few the conversion throws KeysExhausted, with
    // too many keys_left differs from pending.
    for (int i = 0; i < c.pauses; ++i) session_.type("x");
    ASSERT_EQ(convert(join({release5_lines(), c.lines})), 0);
    EXPECT_EQ(session_.keys_left(), pending);  // every pause answered, no more pauses
    std::string macros[MACRO_LINES];
    for (const auto& [index, text] : c.macros) macros[index] = text;
    for (int i = 0; i < MACRO_LINES; ++i) {
      EXPECT_EQ(config_sections.macro_lines[i], macros[i]) << "macro line " << i;
    }
    auto list = [](const char(*lines)[SECTION_LINE_ROOM]) {
      std::vector<std::string> out;
      // Finds the final slot with text, so empty slots behind it are dropped but gaps are kept:
      // B1, empty, B3, spaces gives last = 3 and four entries. With no text at all it stays -1 and
      // the result is empty.
      int last = -1;
      for (int i = 0; i < SECTION_LINES; ++i) {
        if (lines[i][0] != '\0') last = i;
      }
      for (int i = 0; i <= last; ++i) out.emplace_back(lines[i]);
      return out;
    };
    EXPECT_EQ(list(config_sections.beginning_commands), c.beginning);
    EXPECT_EQ(list(config_sections.ending_commands), c.ending);
    EXPECT_EQ(list(config_sections.alerts), c.alerts);
  }
}

TEST_F(Convert, InvalidMacroMessageNamesTheLine) {
  put_file("QUREL.CFG", dos_text(join({release5_lines(), {"12 ..."}, {"*** b"}})));
  set_config_defaults();
  try {
    convert_old_config();
    FAIL() << "expected the error pause";
  } catch (const plat::headless::KeysExhausted& pause) {
    EXPECT_NE(std::string(pause.what()).find("Invalid keyboard macro 12 ..."), std::string::npos)
        << pause.what();
  }
}

TEST_F(Convert, ALastLineWithoutLineEndIsNotUsed) {
  // B2 has no CR LF and is dropped. The positional part differs: there a version line without its
  // line end still gives values.
  ASSERT_EQ(convert(dos_text(join({release5_lines(), {"*** b", "B1"}})) + "B2"), 0);
  EXPECT_STREQ(config_sections.beginning_commands[0], "B1");
  EXPECT_STREQ(config_sections.beginning_commands[1], "");
}

TEST_F(Convert, ConvertedValuesAreWrittenAsARelease6File) {
  auto lines = release5_lines();
  // Entered as 0 then 7 but written as 7 then 0, because their slots, 9 and 6, decide the order.
  lines.insert(lines.end(), {"0 zero", "7 seven", "*** b", "CONNECT", "*** e", "*** a"});
  ASSERT_EQ(convert(lines), 0);
  ASSERT_EQ(write_config_file(), 0);
  const auto written = config_lines();
  ASSERT_EQ(written.size(), 72u + 4u + 3u);
  EXPECT_EQ(written[0], "VERS=Qurel 6.1");
  EXPECT_EQ(written[2], "MYNAME=JOE");
  EXPECT_EQ(written[23], "HSHAKE=SW");
  EXPECT_EQ(written[26], "DOUBLE=ON");
  EXPECT_EQ(written[47], "STREAMID=" + per_window(0));
  const std::vector<std::string> tail(written.begin() + 72, written.end());
  const std::vector<std::string> expected = {"*** Start of Keyboard Macros",
                                             "7 seven",
                                             "0 zero",
                                             "*** Start of Beginning Auto Commands",
                                             "CONNECT",
                                             "*** Start of Ending Auto Commands",
                                             "*** Start of Alerts"};
  EXPECT_EQ(tail, expected);
  // The new file is then itself recognised as one to keep.
  reset_config_values();
  EXPECT_EQ(convert_old_config(), -1);
}

struct NotConvertedCase {
  const char* name;
  std::string bytes;
  int result;
};

TEST_F(Convert, FilesThatAreNotConverted) {
  // The release-5 text must match in its exact case, so QUREL 5.2 counts as an unknown file, while
  // Qurel 6 is found even in the middle of the line.
  const NotConvertedCase cases[] = {
      {"release-5 text in another case", dos_text({"QUREL 5.2", "N0CALL"}), 1},
      {"release-5 text in lower case", dos_text({"qurel 5.2", "N0CALL"}), 1},
      {"an empty file", "", 1},
      {"another file", dos_text({"[settings]", "call=N0CALL"}), 1},
      {"release 6", dos_text({"VERS=Qurel 6.0", "MYCALL=N0CALL"}), -1},
      {"release 6 anywhere in the line", "My Qurel 6 setup\r\n", -1},
  };
  for (const NotConvertedCase& c : cases) {
    SCOPED_TRACE(c.name);
    reset_config_values();
    // Cleared for each case, or the 1 set by the first release-6 case would still be there for the
    // next.
    install_state.keep_existing_config = 0;
    EXPECT_EQ(convert(c.bytes), c.result);
    EXPECT_EQ(install_state.keep_existing_config, c.result == -1 ? 1 : 0);
    // Several of these files have N0CALL in their second line, so an empty MYCALL, like the
    // default TEXTDDIR below, shows that no line was taken over.
    EXPECT_STREQ(config_value(K::MYCALL), "");
    EXPECT_STREQ(config_value(K::TEXTDDIR), "C:\\QUREL\\");
    EXPECT_EQ(config_bytes(), c.bytes);
  }
}

TEST_F(Convert, NoOldFile) {
  set_config_defaults();
  // A missing file gives the same 1 as an unknown one: either way nothing is converted and the
  // keep flag stays 0.
  EXPECT_EQ(convert_old_config(), 1);
  EXPECT_EQ(install_state.keep_existing_config, 0);
}

TEST_F(Convert, Release6FileIsAnnouncedAndKept) {
  const std::string bytes = dos_text({"VERS=Qurel 6.1", "MYCALL=N0CALL"});
  put_file("QUREL.CFG", bytes);
  set_config_defaults();
  session_.clear_logs();
  EXPECT_EQ(convert_old_config(), -1);
  EXPECT_EQ(session_.pauses(), std::vector<uint32_t>{5000});
  EXPECT_EQ(config_bytes(), bytes);
}

}  // namespace
