// The configuration values of QUREL.CFG with their compiled-in defaults and the values that
// follow from the installation's answers.
#pragma once

#include <cstddef>
#include <string>

// The 72 keys that QUREL.CFG carries, in the order of their lines in the file.
// clang-format off
enum class ConfigKey : int {
  VERS, MYCALL, MYNAME, MSGLEVEL, DEFAULTDIR, TEXTDDIR, TEXTUDIR, BINDDIR, BINUDIR, LOGDIR,
  PMSDIR, SCRIPTDIR, MANUALFILE, TNCFILE, EDITOR, SCRIPTFILE, BUDDYS, TYPECMD, PORT, BAUD,
  PARITY, AWLEN, STOPS, HSHAKE, DCDCON, RESTART, DOUBLE, MAXWINDOWS, STTYPE, PP, NDW, BDW,
  NPACL, BPACL, ADDCTRLZ, CGASNOW, BLANKDELAY, AUTOLOG, BREAKCODE, REMOTE, AUTOMENU, TRIGGER,
  REMUP, REMDOWN, ALARMS, KISSOFF, ENHKB, STREAMID, STREAMSW, INBUF, FBBUF, STATUS, TA,
  TALINES, SINGLE, JUSTIFY, WW, WWSTART, WWEND, BELLS, PHONE, PROCESS, COLSTATUS, COLCOMMS,
  COLMSG, COLBIN, COLHELP, COLTNCHELP, COLTA, COLCFG, COLDIR, COLMAN,
  COUNT
};
// clang-format on

inline constexpr int CONFIG_WRITTEN_KEYS = static_cast<int>(ConfigKey::COUNT);

// The whole vocabulary of the file: the 72 written keys in file order, then the 32 keys that
// the terminal program knows but INSTALL never writes. 11-byte slots, upper case.
inline constexpr int CONFIG_KEY_COUNT = 104;
extern const char CONFIG_KEYS[CONFIG_KEY_COUNT][11];

// One written key: its name, its compiled-in default and the capacity of its value.
struct ConfigKeyInfo {
  ConfigKey key;
  const char* name;
  const char* default_value;
  int capacity;
};
// The written keys in file order (entry i is ConfigKey i).
extern const ConfigKeyInfo CONFIG_TABLE[CONFIG_WRITTEN_KEYS];
const ConfigKeyInfo& config_key_info(ConfigKey key);

// The colour set written for every colour key with the monochrome display setting.
inline constexpr const char MONO_COLOUR_SET[] = "LIGHTGRAY,BLACK,BLACK,LIGHTGRAY,LIGHTGRAY,BLACK";

// Room for the longest value (capacity 79) and its terminator.
inline constexpr std::size_t CONFIG_VALUE_ROOM = 80;

// One text per written key. TNCFILE has no slot here: its value is install_state's
// tnc_help_path, so the file installation and the configuration share one text.
struct ConfigValues {
  char text[CONFIG_WRITTEN_KEYS][CONFIG_VALUE_ROOM];
};

// The four line sections that follow the keys; an empty line is an absent entry.
inline constexpr int MACRO_LINES = 12;  // macros 1-9 on lines 0-8, 0 on 9, 11 on 10, 12 on 11
inline constexpr int SECTION_LINES = 10;
inline constexpr std::size_t SECTION_LINE_ROOM = 80;  // 79 characters and the terminator

struct ConfigSections {
  char macro_lines[MACRO_LINES][SECTION_LINE_ROOM];
  char beginning_commands[SECTION_LINES][SECTION_LINE_ROOM];
  char ending_commands[SECTION_LINES][SECTION_LINE_ROOM];
  char alerts[SECTION_LINES][SECTION_LINE_ROOM];
};

extern ConfigValues config_values;
extern ConfigSections config_sections;

// A value's text; cut at the key's capacity when set.
const char* config_value(ConfigKey key);
void set_config_value(ConfigKey key, const char* text);
// Appends text to a value, cut at the key's capacity.
void append_config_value(ConfigKey key, const char* text);
// Every value back to its compiled-in default and the sections empty (a fresh run), for tests;
// TNCFILE's default empties install_state's tnc_help_path.
void reset_config_values();
// Makes all four sections empty.
void clear_config_sections();

void set_config_defaults();
