// The configuration values and their defaults, and the defaults that follow from the
// installation's answers.

#include "installer/config/config_values.h"

#include <cstring>
#include <string>

#include "installer/state/install_state.h"

namespace {

using K = ConfigKey;

// Holds the text of each configuration value and rewrites it as the installation goes on. A
// constant table gives each written key its name, default and capacity, and compile-time checks
// tie its order to the enum, so a key works directly as an index. Reads and writes after start-up
// find their storage through one helper, which sends TNCFILE to the shared installation state, and
// writes are cut at the key's capacity. set_config_defaults needs the output path and display
// setting to be known, and must run before the line sections are filled, since it empties them.
constexpr const char OUTPUT_PATH[] = "";  // filled in by set_config_defaults

}  // namespace

// clang-format off
constexpr char CONFIG_KEYS[CONFIG_KEY_COUNT][11] = {
    "VERS",       "MYCALL",     "MYNAME",     "MSGLEVEL",   "DEFAULTDIR", "TEXTDDIR",
    "TEXTUDIR",   "BINDDIR",    "BINUDIR",    "LOGDIR",     "PMSDIR",     "SCRIPTDIR",
    "MANUALFILE", "TNCFILE",    "EDITOR",     "SCRIPTFILE", "BUDDYS",     "TYPECMD",
    "PORT",       "BAUD",       "PARITY",     "AWLEN",      "STOPS",      "HSHAKE",
    "DCDCON",     "RESTART",    "DOUBLE",     "MAXWINDOWS", "STTYPE",     "PP",
    "NDW",        "BDW",        "NPACL",      "BPACL",      "ADDCTRLZ",   "CGASNOW",
    "BLANKDELAY", "AUTOLOG",    "BREAKCODE",  "REMOTE",     "AUTOMENU",   "TRIGGER",
    "REMUP",      "REMDOWN",    "ALARMS",     "KISSOFF",    "ENHKB",      "STREAMID",
    "STREAMSW",   "INBUF",      "FBBUF",      "STATUS",     "TA",         "TALINES",
    "SINGLE",     "JUSTIFY",    "WW",         "WWSTART",    "WWEND",      "BELLS",
    "PHONE",      "PROCESS",    "COLSTATUS",  "COLCOMMS",   "COLMSG",     "COLBIN",
    "COLHELP",    "COLTNCHELP", "COLTA",      "COLCFG",     "COLDIR",     "COLMAN",
    // Known to the terminal program, never written by INSTALL.
    "ARROWS",     "THIRDPARTY", "QUIET",      "MSGDELAY",   "DAYTIME",    "DELFWD",
    "BBSCALL",    "DIRPATH",    "EDITFILE",   "LOGHDRS",    "DISPMEM",    "F5DEFAULT",
    "F7DEFAULT",  "CALLBBS",    "CALLDAILY",  "CALLTIME",   "PASSCODES",  "CFGHELP",
    "DUMPFILE",   "DCDDELAY",   "PMSSUFFIX",  "PMSMSG",     "BBSSCRIPT",  "BBSPATH",
    "CALLHOURLY", "CALLMINS",   "NEWMODE",    "WPM",        "CWALARMS",   "YAPPWAIT",
    "ADDLFPRT",   "ADDLFTNC",
};
// clang-format on

// The directories and files under the output path have no compiled-in text: set_config_defaults
// gives them theirs.
constexpr ConfigKeyInfo CONFIG_TABLE[CONFIG_WRITTEN_KEYS] = {
    {K::VERS, "VERS", "Qurel 6.1", 24},
    {K::MYCALL, "MYCALL", "", 10},
    {K::MYNAME, "MYNAME", "", 19},
    {K::MSGLEVEL, "MSGLEVEL", "A", 1},
    {K::DEFAULTDIR, "DEFAULTDIR", OUTPUT_PATH, 49},
    {K::TEXTDDIR, "TEXTDDIR", OUTPUT_PATH, 49},
    {K::TEXTUDIR, "TEXTUDIR", OUTPUT_PATH, 49},
    {K::BINDDIR, "BINDDIR", OUTPUT_PATH, 49},
    {K::BINUDIR, "BINUDIR", OUTPUT_PATH, 49},
    {K::LOGDIR, "LOGDIR", OUTPUT_PATH, 49},
    {K::PMSDIR, "PMSDIR", OUTPUT_PATH, 49},
    {K::SCRIPTDIR, "SCRIPTDIR", OUTPUT_PATH, 49},
    {K::MANUALFILE, "MANUALFILE", OUTPUT_PATH, 49},
    {K::TNCFILE, "TNCFILE", OUTPUT_PATH, 49},
    {K::EDITOR, "EDITOR", "EDIT.COM", 49},
    {K::SCRIPTFILE, "SCRIPTFILE", OUTPUT_PATH, 49},
    {K::BUDDYS, "BUDDYS", OUTPUT_PATH, 49},
    {K::TYPECMD, "TYPECMD", "TYPE", 49},
    {K::PORT, "PORT", "1", 1},
    {K::BAUD, "BAUD", "2400", 5},
    {K::PARITY, "PARITY", "N", 1},
    {K::AWLEN, "AWLEN", "8", 1},
    {K::STOPS, "STOPS", "1", 1},
    {K::HSHAKE, "HSHAKE", "HW", 2},
    {K::DCDCON, "DCDCON", "N", 1},
    {K::RESTART, "RESTART", "RESTART", 7},
    {K::DOUBLE, "DOUBLE", "OFF", 3},
    {K::MAXWINDOWS, "MAXWINDOWS", "3", 2},
    {K::STTYPE, "STTYPE", "A", 1},
    {K::PP, "PP", "Y", 1},
    {K::NDW, "NDW", "16", 3},
    {K::BDW, "BDW", "48", 3},
    {K::NPACL, "NPACL", "240", 3},
    {K::BPACL, "BPACL", "252", 3},
    {K::ADDCTRLZ, "ADDCTRLZ", "N", 1},
    {K::CGASNOW, "CGASNOW", "0", 1},
    {K::BLANKDELAY, "BLANKDELAY", "60", 7},
    {K::AUTOLOG, "AUTOLOG", "Y", 1},
    {K::BREAKCODE, "BREAKCODE", "B", 1},
    {K::REMOTE, "REMOTE", "Y", 1},
    {K::AUTOMENU, "AUTOMENU", "Y", 1},
    {K::TRIGGER, "TRIGGER", "29", 3},
    {K::REMUP, "REMUP", "Y", 1},
    {K::REMDOWN, "REMDOWN", "Y", 1},
    {K::ALARMS, "ALARMS", "N", 1},
    {K::KISSOFF, "KISSOFF", "192 255 192", 49},
    {K::ENHKB, "ENHKB", "N", 1},
    {K::STREAMID, "STREAMID", "A,B,C,D,E,F,G,H,I,J", 24},
    {K::STREAMSW, "STREAMSW", "|,|,|,|,|,|,|,|,|,|", 24},
    {K::INBUF, "INBUF", "1,1,1,1,1,1,1,1,1,1", 34},
    {K::FBBUF, "FBBUF", "64,16,16,16,16,16,16,16,16,16", 34},
    {K::STATUS, "STATUS", "Y,Y,Y,Y,Y,Y,Y,Y,Y,Y", 24},
    {K::TA, "TA", "Y,Y,Y,Y,Y,Y,Y,Y,Y,Y", 24},
    {K::TALINES, "TALINES", "2,2,2,2,2,2,2,2,2,2", 24},
    {K::SINGLE, "SINGLE", "Y,Y,Y,Y,Y,Y,Y,Y,Y,Y", 24},
    {K::JUSTIFY, "JUSTIFY", "N,N,N,N,N,N,N,N,N,N", 24},
    {K::WW, "WW", "Y,Y,Y,Y,Y,Y,Y,Y,Y,Y", 24},
    {K::WWSTART, "WWSTART", "48,48,48,48,48,48,48,48,48,48", 34},
    {K::WWEND, "WWEND", "79,79,79,79,80,80,80,80,80,80", 34},
    {K::BELLS, "BELLS", "1,1,1,1,1,1,1,1,1,1", 44},
    {K::PHONE, "PHONE", "Y,Y,Y,Y,Y,Y,Y,Y,Y,Y", 24},
    {K::PROCESS, "PROCESS", "Y,Y,Y,Y,Y,Y,Y,Y,Y,Y", 24},
    {K::COLSTATUS, "COLSTATUS", "WHITE,BLACK,YELLOW,BLACK,LIGHTGREEN,BLACK", 79},
    {K::COLCOMMS, "COLCOMMS", "BLACK,CYAN,WHITE,CYAN,WHITE,BLUE", 79},
    {K::COLMSG, "COLMSG", "WHITE,GREEN,LIGHTGREEN,BLACK,WHITE,GREEN", 79},
    {K::COLBIN, "COLBIN", "BLACK,BROWN,WHITE,BROWN,WHITE,BROWN", 79},
    {K::COLHELP, "COLHELP", "WHITE,BROWN,WHITE,BLACK,WHITE,BROWN", 79},
    {K::COLTNCHELP, "COLTNCHELP", "BLACK,LIGHTGRAY,YELLOW,BLACK,LIGHTCYAN,BLUE", 79},
    {K::COLTA, "COLTA", "LIGHTGRAY,BLACK,WHITE,BLACK,WHITE,BLUE", 79},
    {K::COLCFG, "COLCFG", "BLACK,LIGHTGRAY,WHITE,LIGHTGRAY,WHITE,RED", 79},
    {K::COLDIR, "COLDIR", "BLACK,LIGHTGRAY,WHITE,GREEN,WHITE,BROWN", 79},
    {K::COLMAN, "COLMAN", "BLACK,LIGHTGRAY,LIGHTCYAN,BLACK,LIGHTCYAN,BLUE", 79},
};

namespace {

// Runs only at compile time, through the static_assert below. It compares each table row with its
// enum position and with the same row of CONFIG_KEYS, so a key inserted in one list but not in the
// others stops the build. The keys after the written ones are not compared.
constexpr bool table_in_key_order() {
  for (int i = 0; i < CONFIG_WRITTEN_KEYS; ++i) {
    if (static_cast<int>(CONFIG_TABLE[i].key) != i) return false;
    // The capacity leaves out the terminator: 79 fits the 80-byte room, 80 would not.
    if (CONFIG_TABLE[i].capacity >= static_cast<int>(CONFIG_VALUE_ROOM)) return false;
    for (int c = 0; c < 11; ++c) {
      if (CONFIG_KEYS[i][c] != CONFIG_TABLE[i].name[c]) return false;
      // Stopping at the shared terminator keeps the loop inside a short name's literal; after "PP"
      // it ends at c = 2. A name that ends earlier than its counterpart has already failed the
      // comparison above.
      if (CONFIG_KEYS[i][c] == '\0') break;
    }
  }
  return true;
}
static_assert(table_in_key_order(),
              "the key table must follow ConfigKey and CONFIG_KEYS and fit the value room");
// TNCFILE's capacity is 49, so its text and terminator fill exactly these 50 bytes. A change to
// either size has to be matched in the other.
static_assert(sizeof(InstallState::tnc_help_path) == 50, "TNCFILE lives in tnc_help_path");

// The keys that set_config_defaults overwrites with MONO_COLOUR_SET when the display setting is 0.
constexpr K COLOUR_KEYS[] = {K::COLSTATUS,  K::COLCOMMS, K::COLMSG, K::COLBIN, K::COLHELP,
                             K::COLTNCHELP, K::COLTA,    K::COLCFG, K::COLDIR, K::COLMAN};

// Keys that take the bare output path. MANUALFILE gets its file name appended afterwards, while
// SCRIPTFILE and BUDDYS are set separately with theirs. TNCFILE is left out because a path already
// stored there must survive.
constexpr K OUTPUT_PATH_KEYS[] = {K::DEFAULTDIR, K::TEXTDDIR,  K::TEXTUDIR,
                                  K::BINDDIR,    K::BINUDIR,   K::LOGDIR,
                                  K::PMSDIR,     K::SCRIPTDIR, K::MANUALFILE};

// Copies at most capacity characters of text into a value's storage.
void store_cut(char* slot, const char* text, int capacity) {
  std::size_t n = std::strlen(text);
  if (n > static_cast<std::size_t>(capacity)) n = static_cast<std::size_t>(capacity);
  // memmove allows text to overlap the slot, as when a value is set from its own config_value
  // pointer. The length is measured before anything moves.
  std::memmove(slot, text, n);
  // The slot must have capacity + 1 bytes, since a text cut at full length puts its terminator at
  // slot[capacity].
  slot[n] = '\0';
}

// The one place that knows where a value lives; code that indexes config_values directly would
// miss the live TNCFILE text. The key must be a real one, as COUNT would index past the array.
char* value_slot(K key) {
  if (key == K::TNCFILE) return install_state.tnc_help_path;
  return config_values.text[static_cast<int>(key)];
}

}  // namespace

namespace {

// The compiled-in defaults, built when the program is compiled. TNCFILE's default (empty) is
// the shared installation state's own starting value.
constexpr ConfigValues compiled_defaults() {
  // Zeroing the whole object gives every byte a value, which a constant initialiser needs.
  ConfigValues v{};
  for (const ConfigKeyInfo& info : CONFIG_TABLE) {
    char* slot = v.text[static_cast<int>(info.key)];
    int n = 0;
    // Copied by hand because std::strlen and std::memmove cannot run in a constant expression. The
    // capacity limit is the same as in store_cut.
    while (n < info.capacity && info.default_value[n] != '\0') {
      slot[n] = info.default_value[n];
      ++n;
    }
    slot[n] = '\0';
  }
  return v;
}

}  // namespace

// constinit makes the compiler refuse any run-time initialisation, so the defaults are in place
// before other static objects are constructed.
constinit ConfigValues config_values = compiled_defaults();
constinit ConfigSections config_sections{};

const ConfigKeyInfo& config_key_info(ConfigKey key) {
  return CONFIG_TABLE[static_cast<int>(key)];
}

// Returns a pointer into the live storage, not a copy, so a later change to the same key shows
// through it.
const char* config_value(ConfigKey key) {
  return value_slot(key);
}

void set_config_value(ConfigKey key, const char* text) {
  store_cut(value_slot(key), text, config_key_info(key).capacity);
}

void append_config_value(ConfigKey key, const char* text) {
  char* slot = value_slot(key);
  const std::size_t used = std::strlen(slot);
  const auto capacity = static_cast<std::size_t>(config_key_info(key).capacity);
  // A full value stays unchanged. Otherwise only the remaining room is used: a 9-character path in
  // a 49-character value leaves 40 for the appended text.
  if (used >= capacity) return;
  store_cut(slot + used, text, static_cast<int>(capacity - used));
}

void clear_config_sections() {
  config_sections = ConfigSections{};
}

void reset_config_values() {
  config_values = compiled_defaults();
  // Assigning config_values does not reach TNCFILE, whose text lives in install_state, so it is
  // emptied separately.
  install_state.tnc_help_path[0] = '\0';
  clear_config_sections();
}

// Overwrites only the values that depend on the output path or display, plus EDITOR; others, such
// as PORT and BAUD, keep what they hold.
void set_config_defaults() {
  const std::string path = output_path();
  for (K key : OUTPUT_PATH_KEYS) set_config_value(key, path.c_str());
  // Must follow the loop, which has just put the path there: "C:\QUREL\" becomes
  // "C:\QUREL\QUREL.DOC".
  append_config_value(K::MANUALFILE, "QUREL.DOC");
  set_config_value(K::EDITOR, "EDIT.COM");
  // The joined string is a temporary that lasts until the end of the statement, which is enough
  // because set_config_value copies the text.
  set_config_value(K::SCRIPTFILE, (path + "AUTOEXEC.BAT").c_str());
  set_config_value(K::BUDDYS, (path + "QUREL.DIR").c_str());
  // A help path already stored is kept, because the file installation shares this text.
  if (config_value(K::TNCFILE)[0] == '\0') set_config_value(K::TNCFILE, path.c_str());
  // With any other display setting the colour keys keep their present values.
  if (install_state.colour_display == 0) {
    for (K key : COLOUR_KEYS) set_config_value(key, MONO_COLOUR_SET);
  }
  clear_config_sections();
}
