// Converting a release-5 QUREL.CFG into the configuration values, and recognising a release-6
// file, which is then kept as it is.
//
// The old file is read as its own release read it: DOS text (CR LF line ends, Ctrl-Z ends the
// text), at most 79 characters a read, so that a longer line comes in several pieces.

#include "installer/config/config_convert.h"

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <optional>
#include <string>

#include "installer/state/install_state.h"
#include "installer/state/results.h"
#include "installer/state/upper_case.h"
#include "installer/status/message_fit.h"
#include "installer/status/status_messages.h"
#include "platform/dos/dos_files.h"

namespace {

using K = ConfigKey;

constexpr int LINE_ROOM = 80;  // a read of at most 79 characters and its terminator

// The old file as a stream of DOS text characters.
class OldFileReader {
 public:
  explicit OldFileReader(plat::dos::File file) : file_(std::move(file)) {}

  // One read of up to 79 characters, ending after a line feed. false when nothing was left;
  // buffer then keeps what it held.
  bool read_line(char* buffer) {
    hit_end_ = false;
    int n = 0;
    while (n < LINE_ROOM - 1) {
      const int c = next_char();
      if (c < 0) {
        hit_end_ = true;
        break;
      }
      buffer[n++] = static_cast<char>(c);
      if (c == '\n') break;
    }
    if (n == 0) return false;
    buffer[n] = '\0';
    return true;
  }

  // The last read ran into the end of the file (its line has no line end).
  bool hit_end() const { return hit_end_; }
  // A read of the file failed (not its end).
  bool read_error() const { return read_error_; }

 private:
  int next_char() {
    if (ended_) return -1;
    int c = next_byte();
    if (c == 0x1A) c = -1;  // Ctrl-Z: the end of a DOS text
    if (c == '\r' && peek_byte() == '\n') c = next_byte();
    if (c < 0) ended_ = true;
    return c;
  }

  int next_byte() {
    const int c = peek_byte();
    if (c >= 0) ++pos_;
    return c;
  }

  int peek_byte() {
    if (pos_ == size_) {
      if (failed_) return -1;
      const long got = file_.read(buffer_, sizeof buffer_);
      if (got <= 0) {
        failed_ = true;
        read_error_ = got < 0;
        return -1;
      }
      size_ = static_cast<std::size_t>(got);
      pos_ = 0;
    }
    return static_cast<unsigned char>(buffer_[pos_]);
  }

  plat::dos::File file_;
  char buffer_[512];
  std::size_t size_ = 0;
  std::size_t pos_ = 0;
  bool failed_ = false;
  bool ended_ = false;
  bool hit_end_ = false;
  bool read_error_ = false;
};

// One conversion: the old file, the line buffer that its values pass through, and the lists
// that an appended value no longer fitted into whole. Those take no further values: a number
// cut short, or a value standing in another window's place, would be a wrong setting.
struct Conversion {
  OldFileReader& file;
  char line[LINE_ROOM] = {};
  bool list_full[CONFIG_WRITTEN_KEYS] = {};
};

// A QUREL.CFG that is there but cannot be read holds the user's settings all the same: it is
// kept, and neither the form nor the writer runs, as when a new file cannot be made.
int keep_unreadable(const std::string& path) {
  compose_message(path, "I cannot read the old QUREL.CFG file on %s: it is left as it is",
                  path.c_str());
  show_error_and_wait(message_text);
  install_state.keep_existing_config = 1;
  return CONVERT_KEPT;
}

// Appends "," and the value to a list when both fit its key whole.
void append_list_item(Conversion& c, ConfigKey key, const char* value) {
  bool& full = c.list_full[static_cast<int>(key)];
  const std::size_t used = std::strlen(config_value(key));
  const auto capacity = static_cast<std::size_t>(config_key_info(key).capacity);
  if (full || used + 1 + std::strlen(value) > capacity) {
    full = true;
    return;
  }
  append_config_value(key, ",");
  append_config_value(key, value);
}

// A section's lines, until the next "***" line or the end of the file. A last line without a
// line end is not used.
bool next_section_line(Conversion& c, char* line) {
  return c.file.read_line(line) && !c.file.hit_end();
}

bool starts_section(const char* line) {
  return std::strncmp(line, "***", 3) == 0;
}

void remove_last_char(char* line) {
  const std::size_t n = std::strlen(line);
  if (n > 0) line[n - 1] = '\0';
}

void without_line_end(char* line) {
  line[std::strcspn(line, "\r\n")] = '\0';
}

// The macro number as the string-to-integer conversion reads it, overflow giving a number out
// of range.
long macro_number(const char* line) {
  errno = 0;
  const long n = std::strtol(line, nullptr, 10);
  return errno == ERANGE ? -1 : n;
}

void store_macro(const char* line) {
  const long number = macro_number(line);
  if (number < 0 || number > 9) {
    char shown[LINE_ROOM];
    std::snprintf(shown, sizeof shown, "%s", line);
    without_line_end(shown);
    const std::string text = std::string("Invalid keyboard macro ") + shown;
    std::snprintf(message_text, sizeof message_text, "%s", text.c_str());
    show_error_and_wait(message_text);
    return;
  }
  const char* text = line[0] == '\0' ? line : line + 1;
  while (*text == ' ') ++text;
  char* slot = config_sections.macro_lines[number == 0 ? 9 : number - 1];
  const std::size_t n = std::strcspn(text, "\r\n");
  std::snprintf(slot, SECTION_LINE_ROOM, "%.*s", static_cast<int>(n), text);
}

// Reads one list section into lines; false when reading ends here (the end of the file, or a
// line too many where that stops the conversion).
enum class TooMany { Skip, Stop };
bool read_list_section(Conversion& c, char (*lines)[SECTION_LINE_ROOM], const char* too_many,
                       TooMany rule) {
  char line[LINE_ROOM];
  int count = 0;
  while (next_section_line(c, line)) {
    if (starts_section(line)) return true;
    if (count < SECTION_LINES) {
      remove_last_char(line);
      std::snprintf(lines[count], SECTION_LINE_ROOM, "%s", line);
      ++count;
      continue;
    }
    show_error_and_wait(too_many);
    if (rule == TooMany::Stop) return false;
  }
  return false;
}

// Next line into the line buffer, cut at its first space or line feed.
void read_old_line(Conversion& c) {
  // At the end of the file the buffer keeps what it held, which may be the whole version line
  // read for the recognition: it is cut like every value, so that no value carries a space.
  c.file.read_line(c.line);
  c.line[std::strcspn(c.line, " \n")] = '\0';
}

// The next value, in upper case, into a key (a window-1 FBBUF of "0" becomes "2").
void read_old_value(Conversion& c, ConfigKey destination) {
  read_old_line(c);
  upper_case_in_place(c.line);
  // Only the first window's FBBUF is read here; an FBBUF of 0 there becomes 2.
  if (destination == K::FBBUF && std::strcmp(c.line, "0") == 0) std::strcpy(c.line, "2");
  set_config_value(destination, c.line);
}

// The next value, in upper case, appended to a key after a comma; a value that does not fit the
// key whole is left out, and every later one of that list too.
void append_old_value(Conversion& c, ConfigKey destination) {
  read_old_line(c);
  char value[LINE_ROOM];
  std::snprintf(value, sizeof value, "%s", c.line);
  upper_case_in_place(value);
  append_list_item(c, destination, value);
}

// The keyboard macros, beginning and ending auto commands and alerts at the end of the file.
void read_old_sections(Conversion& c) {
  clear_config_sections();

  char line[LINE_ROOM];
  bool more = false;
  while (next_section_line(c, line)) {
    if (starts_section(line)) {
      more = true;
      break;
    }
    store_macro(line);
  }
  if (!more) return;

  if (!read_list_section(c, config_sections.beginning_commands,
                         "Too many beginning commands in the old QUREL.CFG file.", TooMany::Skip)) {
    return;
  }
  if (!read_list_section(c, config_sections.ending_commands,
                         "Too many ending commands in the old QUREL.CFG file.", TooMany::Stop)) {
    return;
  }
  read_list_section(c, config_sections.alerts, "Too many alerts in the old QUREL.CFG file.",
                    TooMany::Stop);
}

constexpr K LINES_2_TO_24[] = {
    K::MYCALL,     K::MYNAME, K::MSGLEVEL, K::TEXTDDIR,   K::TEXTUDIR, K::BINDDIR,
    K::BINUDIR,    K::LOGDIR, K::PMSDIR,   K::MANUALFILE, K::TNCFILE,  K::EDITOR,
    K::SCRIPTFILE, K::BUDDYS, K::TYPECMD,  K::PORT,       K::BAUD,     K::PARITY,
    K::AWLEN,      K::STOPS,  K::HSHAKE,   K::DCDCON,     K::RESTART,
};

constexpr K LINES_26_TO_44[] = {
    K::DOUBLE,   K::MAXWINDOWS, K::STTYPE,  K::PP,         K::NDW,     K::BDW,       K::NPACL,
    K::BPACL,    K::ADDCTRLZ,   K::CGASNOW, K::BLANKDELAY, K::AUTOLOG, K::BREAKCODE, K::REMOTE,
    K::AUTOMENU, K::TRIGGER,    K::REMUP,   K::REMDOWN,    K::ALARMS,
};

// One group of lines per window, windows 1 to 10.
constexpr K PER_WINDOW_KEYS[] = {
    K::STREAMID, K::INBUF,   K::FBBUF, K::STATUS, K::TA,    K::TALINES, K::SINGLE,
    K::WW,       K::WWSTART, K::WWEND, K::BELLS,  K::PHONE, K::PROCESS,
};

constexpr K COLOUR_KEYS[] = {K::COLSTATUS,  K::COLCOMMS, K::COLMSG, K::COLBIN, K::COLHELP,
                             K::COLTNCHELP, K::COLTA,    K::COLCFG, K::COLDIR, K::COLMAN};
constexpr int COLOURS_PER_KEY = 6;
constexpr int WINDOWS = 10;

void convert_release_5(Conversion& c) {
  show_message(0, "", DELAY_KEEP, MSG_DISPLAY);
  show_message(1, "Converting Qurel 5 configuration file...", 3000, MSG_DISPLAY);

  for (K key : LINES_2_TO_24) read_old_value(c, key);

  read_old_value(c, K::STREAMSW);
  char switch_value[CONFIG_VALUE_ROOM];
  std::snprintf(switch_value, sizeof switch_value, "%s", config_value(K::STREAMSW));
  for (int window = 2; window <= WINDOWS; ++window) append_list_item(c, K::STREAMSW, switch_value);

  for (K key : LINES_26_TO_44) read_old_value(c, key);

  for (K key : PER_WINDOW_KEYS) read_old_value(c, key);
  for (int window = 2; window <= WINDOWS; ++window) {
    for (K key : PER_WINDOW_KEYS) append_old_value(c, key);
  }

  for (K key : COLOUR_KEYS) {
    read_old_value(c, key);
    for (int i = 1; i < COLOURS_PER_KEY; ++i) append_old_value(c, key);
  }

  read_old_sections(c);
}

}  // namespace

int convert_old_config() {
  const std::string path = output_path() + "QUREL.CFG";
  std::optional<plat::dos::File> file = plat::dos::open_file(path);
  if (!file) return plat::dos::path_exists(path) ? keep_unreadable(path) : CONVERT_NOTHING;

  OldFileReader reader(std::move(*file));
  Conversion c{reader};
  reader.read_line(c.line);
  if (reader.read_error()) return keep_unreadable(path);
  remove_last_char(c.line);

  int result = CONVERT_NOTHING;
  if (std::strncmp(c.line, "Qurel 5", 7) == 0) {
    convert_release_5(c);
    result = CONVERT_DONE;
  } else if (std::strstr(c.line, "Qurel 6") != nullptr) {
    show_message(0, "A Qurel 6 configuration file already exists...", DELAY_KEEP, MSG_DISPLAY);
    show_message(1, "I will use that one.", DELAY_KEEP, MSG_DISPLAY);
    show_message(2, "(If any changes are required, use Qurel's online Configuration.)", 5000,
                 MSG_DISPLAY);
    install_state.keep_existing_config = 1;
    result = CONVERT_KEPT;
  }
  return result;
}
