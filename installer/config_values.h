// The configuration values of QUREL.CFG with their compiled-in defaults, the values that
// follow from the installation's answers, and the writer of the file.
#pragma once

// The 72 keys that QUREL.CFG carries, in the order of their lines in the file.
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

// A value's text; cut at the key's capacity when set.
const char* config_value(ConfigKey key);
void set_config_value(ConfigKey key, const char* text);
// Every value back to its compiled-in default (a fresh run), for tests.
void reset_config_values();

void set_config_defaults();
int write_config_file();
