// INSTALL.EXE on a pseudo-terminal under many terminal types and both kinds of locale, every
// byte it writes replayed in libvterm, which answers its questions (cursor style, device
// attributes) as a local xterm does, at once. At each step of a scripted run the emulated screen
// (each character, its colours or monochrome meaning) and the cursor must be the program's own cell
// memory, which a run of the same installer with a screen dump records once per script; after
// the program ends, the last screen must still be whole and the terminal handed back.
#include <gtest/gtest.h>

#include <signal.h>

#include <array>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "matrix_kits.h"
#include "platform/pc/cp437.h"
#include "platform/pc/screen.h"
#include "platform/terminal/attribute_map.h"
#include "testing/escaped_bytes.h"
#include "testing/pty_program.h"
#include "vterm_emulator.h"

namespace qurel_test {
namespace {

namespace fs = std::filesystem;
using plat::SCREEN_COLS;
using plat::SCREEN_ROWS;
using plat::term::CellStyle;
using plat::term::ColourDepth;
using plat::testing::PtyProgram;

constexpr int STEP_TIMEOUT_MS = 120000;  // for something that must happen at all

// What the program's own screen was at one wait for a key (or when it ended).
struct Expected {
  int seq = 0;
  int row = 0, col = 0;
  plat::CursorShape shape = plat::CursorShape::Hidden;
  bool mono = false;
  bool final = false;
  std::string cells;  // SCREEN_BYTES

  uint8_t ch(int r, int c) const { return static_cast<uint8_t>(cells[2 * (r * SCREEN_COLS + c)]); }
  uint8_t attr(int r, int c) const {
    return static_cast<uint8_t>(cells[2 * (r * SCREEN_COLS + c) + 1]);
  }
  std::string text() const {
    std::string out;
    for (int r = 0; r < SCREEN_ROWS; ++r) {
      std::string line;
      for (int c = 0; c < SCREEN_COLS; ++c) line += static_cast<char>(ch(r, c));
      out += plat::cp437_to_utf8(line) + "\n";
    }
    return out;
  }
  // Nothing shows on the row: blanks on black.
  bool row_empty(int r) const {
    for (int c = 0; c < SCREEN_COLS; ++c) {
      if ((ch(r, c) != ' ' && ch(r, c) != 0) || (attr(r, c) & 0x70) != 0) return false;
    }
    return true;
  }
};

bool read_dump(const fs::path& path, Expected& out) {
  std::ifstream in(path, std::ios::binary);
  if (!in) return false;
  int shape = 0, mono = 0, final = 0;
  in >> out.seq >> out.row >> out.col >> shape >> mono >> final;
  in.get();
  out.shape = static_cast<plat::CursorShape>(shape);
  out.mono = mono != 0;
  out.final = final != 0;
  out.cells.assign(plat::SCREEN_BYTES, '\0');
  in.read(out.cells.data(), plat::SCREEN_BYTES);
  return in.gcount() == plat::SCREEN_BYTES;
}

// The seq of the last wait that has ended, 0 before the first.
int read_woke(const fs::path& dump) {
  std::ifstream in(dump.string() + ".woke");
  int seq = 0;
  in >> seq;
  return seq;
}

// One terminal of the matrix: what its terminfo entry lets the program do.
struct Terminal {
  const char* term;
  const char* locale;
  ColourDepth depth;
  bool shapes;      // takes DECSCUSR
  bool alt_prefix;  // xterm: Alt switched to an Esc prefix
  bool can_hide;    // has a cursor-hiding capability
  const char* extra_env = "";
};

void PrintTo(const Terminal& t, std::ostream* out) {
  *out << "TERM=" << t.term << " LC_ALL=" << t.locale << " " << t.extra_env;
}

std::string name_of(const Terminal& t) {
  std::string out = std::string(t.term) + "_" + t.locale + (*t.extra_env ? "_" : "") + t.extra_env;
  for (char& c : out) {
    if (!std::isalnum(static_cast<unsigned char>(c))) c = '_';
  }
  return out;
}

// A byte string typed at once, after a pause.
struct Chunk {
  std::string bytes;
  int pause_ms = 0;
};

struct Step {
  std::string shows;           // the program's screen has this text once the step is done
  std::vector<Chunk> typed;    // what the user types to get there (empty for the first screen)
  int signal = 0;              // or a signal sent instead
  bool rings = false;          // the step rings the bell
  bool changes_shown = false;  // the terminal shows something else than before the step
  // A menu's inside (top, left, bottom, right): its bar must look unlike its other items.
  std::array<int, 4> menu{-1, -1, -1, -1};
  // The step only changes the cursor's shape: a terminal with one visible shape gets nothing
  // for it (up to the end of the next step, should the program be slow to answer).
  bool shape_only = false;
};

struct Script {
  const char* name;
  bool documents = true;
  bool sample_kit = false;
  std::vector<std::string> env;
  std::vector<Step> steps;
  int exit_code = 0;
  int exit_signal = 0;
  bool file_missing = false;  // the sample kit without one of its plain files
};

const char* const ESC = "\x1b";
constexpr std::array<int, 4> TNC_MENU = {1, 3, 12, 78};

// Each item row's first character inside the menu: where two items differ in attribute on the
// program's screen, they must differ on the terminal too.
std::string bar_faults(const VtermEmulator& e, const Expected& x, const std::array<int, 4>& m) {
  struct Item {
    int row, col;
  };
  std::vector<Item> items;
  for (int r = m[0]; r <= m[2]; ++r) {
    for (int c = m[1]; c <= m[3]; ++c) {
      if (x.ch(r, c) != ' ' && x.ch(r, c) != 0) {
        items.push_back({r, c});
        break;
      }
    }
  }
  std::string out;
  for (std::size_t i = 0; i < items.size(); ++i) {
    for (std::size_t j = i + 1; j < items.size(); ++j) {
      const Item& a = items[i];
      const Item& b = items[j];
      if (x.attr(a.row, a.col) == x.attr(b.row, b.col)) continue;
      if (e.cell(a.row, a.col).style == e.cell(b.row, b.col).style) {
        out += "rows " + std::to_string(a.row) + " and " + std::to_string(b.row) + " look alike\n";
      }
    }
  }
  return out;
}

// The answers on the way into the program that the scripts share.
struct Opening {
  Step print_question, display_question, menu_colour, menu_mono, introduction, input_field;
};

Opening opening() {
  return {
      Step{"Would you like to print the INSTALL.DOC file? (Y/N)", {}},
      Step{"Which display setting do you prefer ? (1 or 2)?", {{"n"}}},
      Step{"1. Full Installation of the Qurel system", {{"2"}}},
      Step{"1. Full Installation of the Qurel system", {{"1"}}},
      Step{"Press any OTHER key to Continue with the installation", {{"1"}}},
      Step{"Where can I find the Input files? (Drive and directory)", {{"x"}}},
  };
}

// Keypad 8 in application mode is a key of the field, not F10 (which would accept it);
// Alt-D and Alt-A are refused with the tone; a cursor key split by a slow link within
// ESCDELAY is still the key; Esc alone leaves with code 1.
Script location_field_script(const Opening& o) {
  return {"LocationFieldAltKeysAndEscDelay",
          true,
          false,
          {"ESCDELAY=400"},
          {o.print_question,
           o.display_question,
           o.menu_colour,
           o.introduction,
           o.input_field,
           {"Where can I find the Input files?",
            {{"\x1b[2~"}},
            0,
            false,
            false,
            {-1, -1, -1, -1},
            true},
           {"Where can I find the Input files?", {{"\x1bOx"}}},
           {"Where can I find the Input files?",
            {{"\x1b"
              "d"},
             {"\x1b"
              "a",
              30}},
            0,
            true},
           {"Where can I find the Input files?", {{"\x1b", 0}, {"[D", 150}}, 0, false, true},
           {"", {{ESC}}}},
          1};
}

// The scripts that leave before anything is installed.
std::vector<Script> leaving_scripts(const Opening& o) {
  return {
      {"EscAtTheDisplayQuestion",
       true,
       false,
       {},
       {o.print_question, o.display_question, {"", {{ESC}}}},
       0},
      {"EscAtTheIntroductionMono",
       true,
       false,
       {},
       {o.print_question, o.display_question, o.menu_mono, o.introduction, {"", {{ESC}}}},
       7},
      location_field_script(o),
      // Ctrl-\ is the PC's Ctrl-Break: it ends the run at once, as an interrupt does.
      {"BreakAtTheMainMenu",
       true,
       false,
       {},
       {o.print_question, o.display_question, o.menu_colour, {"", {{"\x1c"}}}},
       -1,
       SIGINT},
      {"TerminatedAtTheMainMenu",
       true,
       false,
       {},
       {o.print_question, o.display_question, o.menu_colour, {"", {}, SIGTERM}},
       -1,
       SIGTERM},
      // The start-up failure is written from the top left and must stay there.
      {"NoDocuments", false, false, {}, {{"", {}}}, 255},
  };
}

// The scripts that install the kit.
std::vector<Script> installing_scripts(const Opening& o) {
  return {
      {"WholeInstallation",
       true,
       true,
       {},
       {o.print_question,
        o.display_question,
        o.menu_colour,
        o.introduction,
        o.input_field,
        {"Where shall I put the Output files? (Drive and directory)", {{"\r"}}},
        {"Choose the TNC Help File to be installed", {{"\r"}}},
        {"Choose the TNC Help File to be installed", {{"\x1b[B"}}, 0, false, true, TNC_MENU},
        {"Choose the TNC Help File to be installed", {{"\x1b[B"}}, 0, false, true, TNC_MENU},
        {"Choose the TNC Help File to be installed", {{"\x1b[A"}}, 0, false, true, TNC_MENU},
        {"Esc when all finished", {{"\r"}}},
        {"The individual MANnn.DOC files have been left on the disk", {{ESC}}},
        {"", {{"\r"}}}},
       0},
      // A file of the kit is missing: the closing messages say the installation may be
      // incomplete, and the prompt still comes below them.
      {"IncompleteInstallation",
       true,
       true,
       {},
       {o.print_question,
        o.display_question,
        o.menu_colour,
        o.introduction,
        o.input_field,
        {"Where shall I put the Output files? (Drive and directory)", {{"\r"}}},
        {"Choose the TNC Help File to be installed", {{"\r"}}},
        {"I can't find A:\\QUREL.ICO", {{"\r"}}},
        {"Esc when all finished", {{"\r"}}},
        {"The individual MANnn.DOC files have been left on the disk", {{ESC}}},
        {"", {{"\r"}}}},
       0,
       0,
       true},
  };
}

// The scripts, each from the start to one way out.
std::vector<Script> scripts() {
  const Opening o = opening();
  std::vector<Script> all = leaving_scripts(o);
  for (Script& s : installing_scripts(o)) all.push_back(std::move(s));
  return all;
}

// clang-format off
const Terminal TERMINALS[] = {
    {"xterm-256color", "C.UTF-8", ColourDepth::Indexed256, true, true, true},
    {"xterm-256color", "C", ColourDepth::Indexed256, true, true, true},
    {"xterm-256color", "C.UTF-8", ColourDepth::Direct, true, true, true, "COLORTERM=truecolor"},
    {"xterm-256color", "C.UTF-8", ColourDepth::Sixteen, true, true, true, "QUREL_PALETTE=terminal"},
    {"xterm-256color", "C.UTF-8", ColourDepth::Indexed256, true, true, true, "QUREL_VIDEO=mono"},
    {"xterm", "C.UTF-8", ColourDepth::Eight, true, true, true},
    {"xterm", "C", ColourDepth::Eight, true, true, true},
    {"xterm-mono", "C.UTF-8", ColourDepth::None, true, true, false},
    {"vt220", "C.UTF-8", ColourDepth::None, false, false, true},
    {"vt220", "C", ColourDepth::None, false, false, true},
    {"vt100", "C", ColourDepth::None, false, false, false},
    {"linux", "C.UTF-8", ColourDepth::Eight, false, false, true},
    {"linux", "C", ColourDepth::Eight, false, false, true},
    {"screen", "C.UTF-8", ColourDepth::Eight, false, false, true},
    {"screen", "C", ColourDepth::Eight, false, false, true},
    {"tmux-256color", "C.UTF-8", ColourDepth::Indexed256, true, false, true},
    {"rxvt-unicode-256color", "C.UTF-8", ColourDepth::Indexed256, true, false, true},
    {"rxvt-unicode-256color", "C", ColourDepth::Indexed256, true, false, true},
    {"rxvt-unicode-256color", "C.UTF-8", ColourDepth::Sixteen, true, false, true, "QUREL_PALETTE=terminal"},
    {"xterm-direct", "C.UTF-8", ColourDepth::Direct, true, true, true},
    {"ansi", "C.UTF-8", ColourDepth::Eight, false, false, false},
    {"ansi", "C", ColourDepth::Eight, false, false, false},
    {"qurel-unknown", "C.UTF-8", ColourDepth::Eight, false, false, true},
    {"xterm", "C.UTF-8", ColourDepth::Indexed256, true, true, true, "XTERM_VERSION=XTerm(390)"},
};

// What each entry holds, and so all the program may send of SGR: the parameters of the entry's
// own strings (sgr0, bold, smul, rmul, rev, rmso where standout is reverse, setaf and setab for
// the colour numbers it has), a form it must be sent in one of the scripts at least, and one it
// must never be. No entry ends
// bold alone, so none is sent SGR 22; the VT100's and ANSI.SYS's end nothing alone.
struct SgrRule {
  const char* term;
  const char* extra_env;
  const char* params;
  const char* sent;
  const char* never;
};
constexpr SgrRule ENTRY_SGR[] = {
    {"vt100", "", "0,1,4,5,7", "\x1b[m\x0f", ""},
    {"xterm-mono", "", "0,1,4,5,7", "", ""},
    {"ansi", "", "0,1,4,5,7,8,10,30-37,40-47", "\x1b[0;10", ""},
    {"qurel-unknown", "", "0,1,4,5,7,8,30-37,40-47", "", ""},
    {"vt220", "", "0,1,4,7,24,27", "\x1b[m\x1b(B", ""},
    {"linux", "", "0,1,4,7,24,27,30-37,40-47", "\x1b[m\x0f", ""},
    // GNU screen's standout is italics (3, 23): reverse video ends with the reset.
    {"screen", "", "0,1,4,7,24,30-37,40-47", "\x1b[m\x0f", ""},
    {"xterm", "", "0,1,4,7,24,27,30-37,40-47", "\x1b(B\x1b[m", ""},
    {"xterm-256color", "QUREL_VIDEO=mono", "0,1,4,7,24,27", "\x1b(B\x1b[m", ""},
    // rxvt-unicode's entry spells its 16 colours as palette entries, never aixterm's 90-97.
    {"rxvt-unicode-256color", "QUREL_PALETTE=terminal", "0,1,4,7,24,27,38,48", "38;5;15", ""},
    // xterm-direct's values in ITU T.416's form, never the semicolon form.
    {"xterm-direct", "", "0,1,4,7,24,27,30-37,38,40-47,48", "38:2::", "38;2;"},
};
// clang-format on

// The SGR parameters in the output that the rule's list lacks, as text (" 22  27 "); empty
// when every one is on the list. A colour's own numbers after 38 or 48 (5;n, 2;r;g;b, or the
// colon form's) are part of it.
std::string sgr_outside(std::string_view out, const char* params) {
  std::vector<std::pair<int, int>> allowed;
  std::istringstream list(params);
  for (std::string item; std::getline(list, item, ',');) {
    std::size_t dash = item.find('-');
    int low = std::stoi(item.substr(0, dash));
    allowed.emplace_back(low, dash == std::string::npos ? low : std::stoi(item.substr(dash + 1)));
  }
  auto known = [&](int n) {
    for (const auto& [low, high] : allowed) {
      if (n >= low && n <= high) return true;
    }
    return false;
  };
  std::string faults;
  for (std::size_t at = out.find("\x1b["); at != std::string_view::npos;
       at = out.find("\x1b[", at + 1)) {
    std::size_t end = at + 2;
    while (end < out.size() &&
           ((out[end] >= '0' && out[end] <= '9') || out[end] == ';' || out[end] == ':')) {
      ++end;
    }
    if (end >= out.size() || out[end] != 'm') continue;
    std::vector<std::string> fields;
    std::istringstream split(std::string(out.substr(at + 2, end - at - 2)));
    for (std::string field; std::getline(split, field, ';');) fields.push_back(field);
    for (std::size_t i = 0; i < fields.size(); ++i) {
      const std::string& field = fields[i];
      int n = field.empty() ? 0 : std::stoi(field);
      if ((n == 38 || n == 48) && field.find(':') == std::string::npos && i + 1 < fields.size()) {
        i += fields[i + 1] == "5" ? 2 : 4;
      }
      if (!known(n) && faults.find(" " + std::to_string(n) + " ") == std::string::npos) {
        faults += " " + std::to_string(n) + " ";
      }
    }
  }
  return faults;
}

// The terminals whose cursor is only shown or hidden, one shape for both of the PC's.
bool one_visible_shape(const Terminal& t) {
  for (const char* term : {"vt220", "qurel-unknown"}) {
    if (std::string_view(t.term) == term) return true;
  }
  return false;
}

// The last DECSCUSR sequence, "ESC [ n SP q", in the output; "" for none.
std::string_view last_cursor_shape(std::string_view out) {
  std::string_view last;
  for (std::size_t at = out.find("\x1b["); at != std::string_view::npos;
       at = out.find("\x1b[", at + 1)) {
    std::size_t i = at + 2;
    while (i < out.size() && out[i] >= '0' && out[i] <= '9') ++i;
    if (out.substr(i, 2) == " q") last = out.substr(at, i + 2 - at);
  }
  return last;
}

// The variables of one run: nothing of the test's own environment but the sanitizers'.
std::vector<std::string> run_env(const Script& s, const fs::path& kit, const fs::path& c_drive,
                                 const std::string& term, const std::string& locale,
                                 const std::string& extra) {
  std::vector<std::string> env = base_env(kit, c_drive, term, locale);
  for (const std::string& e : s.env) env.push_back(e);
  if (!extra.empty()) env.push_back(extra);
  return env;
}

void type_step(PtyProgram& p, const Step& step, std::string& output) {
  for (const Chunk& c : step.typed) {
    if (c.pause_ms > 0) output += p.read(c.pause_ms);
    p.type(c.bytes);
  }
  if (step.signal != 0) p.signal(step.signal);
}

// Waits for the program to end, every byte it writes meanwhile given to take (the terminal
// answers on, as the program may ask while it ends); false when it does not end.
bool wait_exit_answering(PtyProgram& p, const std::function<void(const std::string&)>& take) {
  const auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(STEP_TIMEOUT_MS);
  std::string more;
  while (!p.output_ended() && std::chrono::steady_clock::now() < until) {
    more.clear();
    if (p.read_some(more, 50)) take(more);
  }
  std::string rest;
  const bool ended = p.wait_exit(STEP_TIMEOUT_MS, rest);
  take(rest);
  return ended;
}

// The program's screens of a script, recorded once by the dumping build of the installer.
struct Recording {
  std::vector<Expected> steps;
  Expected last;
  bool complete = false;
  std::string failure;
};

// The step is done once a new wait for a key (after the one numbered seen) shows its text and
// the program stays in that wait: a wait that ends without the next key (one that found a key
// already typed, or gave up after a while) is only a moment on the way. read(ms) reads what the
// program writes within ms; false when no such wait came.
bool await_step(const std::function<void(int)>& read, const fs::path& dump,
                const std::string& shows, int seen, Expected& e) {
  auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(STEP_TIMEOUT_MS);
  while (std::chrono::steady_clock::now() < until) {
    read(20);
    Expected now;
    if (read_dump(dump, now) && now.seq > seen && !now.final &&
        now.text().find(shows) != std::string::npos) {
      read(100);
      Expected again;
      if (read_dump(dump, again) && again.seq == now.seq && read_woke(dump) < now.seq) {
        e = now;
        return true;
      }
    }
  }
  return false;
}

// screen_env: a setting that changes the program's own screen (the video mode), for both runs.
Recording record(const Script& s, const std::string& screen_env) {
  Recording rec;
  fs::path kit = Kits::get().kit(s.documents, s.sample_kit, s.file_missing);
  fs::path work = Kits::get().root() / temp_name();
  fs::create_directories(work / "c");
  fs::path dump = work / "screen";
  std::vector<std::string> env =
      run_env(s, kit, work / "c", "xterm-256color", "C.UTF-8", screen_env);
  env.push_back("QUREL_TEST_SCREEN=" + dump.string());
  PtyProgram p(kit / "INSTDUMP.EXE", kit, env, SCREEN_ROWS, SCREEN_COLS);
  std::string output;
  VtermEmulator terminal(SCREEN_ROWS, SCREEN_COLS, true);
  auto take = [&](const std::string& more) {
    terminal.feed(more);
    p.type(terminal.answers());
    output += more;
  };
  auto read = [&](int ms) { take(p.read(ms)); };
  int seen = 0;
  for (std::size_t i = 0; i < s.steps.size(); ++i) {
    const Step& step = s.steps[i];
    type_step(p, step, output);
    if (step.shows.empty()) break;  // the way out
    Expected e;
    if (!await_step(read, dump, step.shows, seen, e)) {
      VtermEmulator shown(SCREEN_ROWS, SCREEN_COLS, true);
      shown.feed(output);
      rec.failure = "the program never waited with \"" + step.shows + "\" on its screen\n" +
                    shown.screen_text();
      return rec;
    }
    seen = e.seq;
    rec.steps.push_back(e);
  }
  if (!wait_exit_answering(p, take)) {
    rec.failure = "the program did not end";
    return rec;
  }
  if (!read_dump(dump, rec.last) || !rec.last.final) {
    rec.failure = "no last screen";
    return rec;
  }
  rec.complete = true;
  std::error_code ec;
  fs::remove_all(work, ec);
  return rec;
}

const Recording& recording(const Script& s, const std::string& screen_env) {
  static std::map<std::string, Recording> done;
  const std::string key = std::string(s.name) + " " + screen_env;
  auto it = done.find(key);
  if (it == done.end()) it = done.emplace(key, record(s, screen_env)).first;
  return it->second;
}

// What the terminal should show for a cell: the renderer's glyph and style rules, from the
// outside.
EmulatedCell expected_cell(const Expected& x, int r, int c, const Terminal& t) {
  bool utf8 = std::string(t.locale).find("UTF-8") != std::string::npos;
  uint8_t code = x.ch(r, c);
  CellStyle want = plat::term::style_of(x.attr(r, c), x.mono, t.depth);
  EmulatedCell out;
  if (want.invisible) return out;  // a blank in the plain style
  if (code > 0x20 && code < 0x7F) {
    out.ch = code;
  } else if (code != 0 && code != 0x20) {
    if (utf8) {
      out.ch = plat::cp437_to_unicode(code);
    } else {
      char a = plat::cp437_to_ascii(code);
      out.ch = a > 0x20 && a < 0x7F ? static_cast<char32_t>(a) : U' ';
    }
  }
  // Eight colours: a bright foreground is its dark colour in bold.
  if (t.depth == ColourDepth::Eight && want.fg >= 8) {
    want.fg -= 8;
    want.bold = true;
  }
  out.style = want;
  return out;
}

bool same_look(const EmulatedCell& want, EmulatedCell shown) {
  if (want.ch != shown.ch) return false;
  CellStyle w = want.style;
  if (want.ch == U' ') {
    // A blank shows its background only (the foreground too when reversed).
    if (!w.reverse) w.fg = shown.style.fg = -1;
    w.bold = shown.style.bold = false;
  }
  return w == shown.style;
}

std::string describe(const EmulatedCell& c) {
  std::string out;
  plat::append_utf8(out, c.ch);
  return "'" + out + "' fg " + std::to_string(c.style.fg) + " bg " + std::to_string(c.style.bg) +
         (c.style.bold ? " bold" : "") + (c.style.underline ? " underline" : "") +
         (c.style.reverse ? " reverse" : "");
}

// The differences between the terminal and the program's screen (empty when there are none);
// erased_row: a row the terminal shows erased, blanks in its plain style.
std::string differences(const VtermEmulator& e, const Expected& x, const Terminal& t,
                        bool check_cursor, int erased_row = -1) {
  std::string out;
  int faults = 0;
  for (int r = 0; r < SCREEN_ROWS && faults < 4; ++r) {
    for (int c = 0; c < SCREEN_COLS && faults < 4; ++c) {
      EmulatedCell want = r == erased_row ? EmulatedCell{} : expected_cell(x, r, c, t);
      EmulatedCell shown = e.cell(r, c);
      if (!same_look(want, shown)) {
        out += "cell " + std::to_string(r) + "," + std::to_string(c) + " attr " +
               std::to_string(x.attr(r, c)) + ": wants " + describe(want) + ", shows " +
               describe(shown) + "\n";
        ++faults;
      }
    }
  }
  if (!check_cursor) return out;
  if (x.shape == plat::CursorShape::Hidden) {
    if (t.can_hide && e.cursor_visible()) out += "the cursor shows but should be hidden\n";
    return out;
  }
  if (!e.cursor_visible()) out += "the cursor is hidden\n";
  if (e.cursor_row() != x.row || e.cursor_col() != x.col) {
    out += "the cursor is at " + std::to_string(e.cursor_row()) + "," +
           std::to_string(e.cursor_col()) + ", not " + std::to_string(x.row) + "," +
           std::to_string(x.col) + "\n";
  }
  if (t.shapes) {
    int want = x.shape == plat::CursorShape::Block ? VTERM_PROP_CURSORSHAPE_BLOCK
                                                   : VTERM_PROP_CURSORSHAPE_UNDERLINE;
    if (e.cursor_shape() != want) out += "cursor shape " + std::to_string(e.cursor_shape()) + "\n";
  }
  return out;
}

std::string snapshot(const VtermEmulator& e) {
  std::string out = std::to_string(e.cursor_row()) + "," + std::to_string(e.cursor_col()) + ":";
  for (int r = 0; r < SCREEN_ROWS; ++r) {
    for (int c = 0; c < SCREEN_COLS; ++c) out += describe(e.cell(r, c));
  }
  return out;
}

class TerminalMatrix : public ::testing::TestWithParam<Terminal> {};

TEST_P(TerminalMatrix, EveryScriptShowsTheProgramsScreenAndEndsCleanly) {
  const Terminal& t = GetParam();
  bool utf8 = std::string(t.locale).find("UTF-8") != std::string::npos;
  std::string every_output;  // of all the scripts
  for (const Script& s : scripts()) {
    SCOPED_TRACE(s.name);
    if (s.sample_kit) {
      ASSERT_TRUE(fs::exists(Kits::get().kit(true, true) / "INSTALL.EXE"));
    }
    const std::string extra = t.extra_env;
    const Recording& rec = recording(s, extra.starts_with("QUREL_VIDEO") ? extra : "");
    ASSERT_TRUE(rec.complete) << rec.failure;

    fs::path kit = Kits::get().kit(s.documents, s.sample_kit, s.file_missing);
    fs::path work = Kits::get().root() / temp_name();
    fs::create_directories(work / "c");
    PtyProgram p(kit / "INSTALL.EXE", kit,
                 run_env(s, kit, work / "c", t.term, t.locale, t.extra_env), SCREEN_ROWS,
                 SCREEN_COLS);
    VtermEmulator e(SCREEN_ROWS, SCREEN_COLS, utf8);
    std::string output;
    auto take = [&](const std::string& bytes) {
      output += bytes;
      e.feed(bytes);
      p.type(e.answers());
    };
    std::string before = snapshot(e);
    std::size_t shape_step_at = std::string::npos;  // where the output of a shape-only step began
    for (std::size_t i = 0; i < s.steps.size(); ++i) {
      const Step& step = s.steps[i];
      const std::size_t step_at = output.size();
      int bells = e.bells();
      std::string typed_output;
      type_step(p, step, typed_output);
      take(typed_output);
      if (step.shows.empty()) break;
      const Expected& x = rec.steps[i];
      std::string diff;
      auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(STEP_TIMEOUT_MS);
      // Done once the terminal shows the screen and the program has gone quiet on it (it may
      // show the same screen a moment before it empties the keyboard and waits).
      do {
        std::string more = p.read(15);
        take(more);
        diff = differences(e, x, t, true);
        if (diff.empty() && !more.empty()) diff = "still drawing";
      } while (!diff.empty() && std::chrono::steady_clock::now() < until);
      ASSERT_EQ(diff, "") << "step " << i << " (" << step.shows << ")\n" << e.screen_text();
      if (step.menu[0] >= 0) {
        std::string faults = bar_faults(e, x, step.menu);
        EXPECT_EQ(faults, "") << "step " << i << "\n" << e.screen_text();
      }
      if (step.rings) {
        EXPECT_GT(e.bells(), bells) << "step " << i << " gave no tone";
      }
      if (shape_step_at != std::string::npos && one_visible_shape(t)) {
        EXPECT_EQ(output.find("\x1b[?25h", shape_step_at), std::string::npos)
            << "step " << i << ": the cursor shown again, though it shows";
      }
      shape_step_at = step.shape_only ? step_at : std::string::npos;
      std::string now = snapshot(e);
      if (step.changes_shown) {
        EXPECT_TRUE(now != before) << "step " << i << " shows nothing new";
      }
      before = now;
    }

    ASSERT_TRUE(wait_exit_answering(p, take)) << "still running\n" << e.screen_text();
    EXPECT_EQ(p.exit_code(), s.exit_code);
    EXPECT_EQ(p.exit_signal(), s.exit_signal);
    EXPECT_TRUE(p.line_mode_restored());

    // The last screen stays and the next line starts below everything on it (not above the
    // cursor's row, where the program left that empty for it); a screen that fills the bottom
    // row gives that row to the prompt, nothing scrolls away.
    const Expected& x = rec.last;
    int row = x.row_empty(x.row) ? x.row : x.row + 1;
    for (int r = SCREEN_ROWS - 1; r >= 0; --r) {
      if (!x.row_empty(r)) {
        row = std::max(row, r + 1);
        break;
      }
    }
    row = std::min(row, SCREEN_ROWS - 1);
    EXPECT_EQ(e.scrolled(), 0);
    EXPECT_EQ(differences(e, x, t, false, x.row_empty(row) ? -1 : row), "") << e.screen_text();
    EXPECT_EQ(e.cursor_row(), row)
        << printable(output.substr(output.size() - std::min<std::size_t>(output.size(), 120)));
    EXPECT_EQ(e.cursor_col(), 0);
    if (t.can_hide) {
      EXPECT_TRUE(e.cursor_visible());
    }

    // The Alt key's mode is switched only for xterm, and put back; cursor shapes only where
    // the terminal takes them.
    std::size_t on = output.rfind("\x1b[?1036h");
    std::size_t off = output.rfind("\x1b[?1036r");
    if (t.alt_prefix && s.documents) {
      ASSERT_NE(on, std::string::npos);
      EXPECT_NE(off, std::string::npos);
      EXPECT_GT(off, on);
    } else if (!t.alt_prefix) {
      EXPECT_EQ(output.find("1036"), std::string::npos);
    }
    if (!t.shapes) {
      EXPECT_EQ(last_cursor_shape(output), "");
    }
    // An xterm is asked for its cursor style and gets back the one it reported (libvterm's
    // blinking block), the answer taken out of its keys.
    if (std::string_view(t.term).starts_with("xterm")) {
      EXPECT_EQ(printable(last_cursor_shape(output)), "\\e[1 q");
    }
    for (const SgrRule& rule : ENTRY_SGR) {
      if (std::string_view(t.term) != rule.term || std::string_view(t.extra_env) != rule.extra_env)
        continue;
      EXPECT_EQ(sgr_outside(output, rule.params), "") << "SGR parameters the entry lacks";
      if (*rule.never != '\0') {
        EXPECT_EQ(output.find(rule.never), std::string::npos) << printable(rule.never) << " sent";
      }
    }
    every_output += output;
    std::error_code ec;
    fs::remove_all(work, ec);
  }
  for (const SgrRule& rule : ENTRY_SGR) {
    if (std::string_view(t.term) == rule.term && std::string_view(t.extra_env) == rule.extra_env &&
        *rule.sent != '\0') {
      EXPECT_NE(every_output.find(rule.sent), std::string::npos)
          << printable(rule.sent) << " never sent";
    }
  }
}

INSTANTIATE_TEST_SUITE_P(Terminals, TerminalMatrix, ::testing::ValuesIn(TERMINALS),
                         [](const auto& param_info) { return name_of(param_info.param); });

}  // namespace
}  // namespace qurel_test
