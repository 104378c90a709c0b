// Bytes per update of a whole installation, INSTALL's renderer against ncurses. The installer
// runs headless through the sample kit (the answers of a first installation, no pauses) and
// every screen it shows at a pause or a key check is kept; both then draw the same states in
// turn for the same terminal (xterm-256color's terminfo entry, 80 x 25): the renderer as
// INSTALL sends them, an ncurses screen by writing every cell and calling refresh(). Byte
// counts do not vary between runs: each is given once.
//
//   terminal_ncurses_bench
#include <curses.h>
#include <sys/stat.h>

#include <clocale>
#include <cstdio>
#include <cstdlib>
#include <exception>
#include <filesystem>
#include <fstream>
#include <map>
#include <string>
#include <utility>
#include <vector>

#include "installer/sequence/main_sequence.h"
#include "installer/status/status_messages.h"
#include "platform/pc/clock.h"
#include "platform/pc/cp437.h"
#include "platform/pc/face.h"
#include "platform/pc/screen.h"
#include "platform/terminal/renderer.h"
#include "platform/terminal/term_caps.h"
#include "testing/headless_face.h"
#include "testing/temp_folder.h"
#include "tools/kitbuilder/sample_kit.h"

namespace fs = std::filesystem;

namespace {

using plat::term::CellStyle;
using plat::term::ColourDepth;

struct State {
  std::string cells;  // SCREEN_BYTES
  plat::term::Cursor cursor;
  bool mono = false;
  bool same_as(const State& o) const {
    return cells == o.cells && cursor.row == o.cursor.row && cursor.col == o.cursor.col &&
           cursor.shape == o.cursor.shape && mono == o.mono;
  }
};

// The headless face with every update the terminal face would make kept: at each refresh and
// each key check.
class RecordingFace final : public plat::Face {
 public:
  explicit RecordingFace(plat::Face& inner) : inner_(inner) {}
  void refresh() override {
    keep();
    inner_.refresh();
  }
  void poll_keys(bool wait) override {
    keep();
    inner_.poll_keys(wait);
  }
  void await_keys(uint32_t most_ms) override {
    keep();
    inner_.await_keys(most_ms);
  }
  void sleep_ms(uint32_t ms) override { inner_.sleep_ms(ms); }
  void check_ending() override { inner_.check_ending(); }
  uint64_t now_ms() override { return inner_.now_ms(); }
  void sound_pattern() override { inner_.sound_pattern(); }
  void sound(int hz) override { inner_.sound(hz); }
  plat::StartResult run_child(const fs::path& program, const std::vector<std::string>& args,
                              const fs::path& cwd) override {
    return inner_.run_child(program, args, cwd);
  }
  void restore() override {
    keep();
    inner_.restore();
  }
  const std::vector<State>& states() const { return states_; }

 private:
  // An update that changes nothing sends nothing with either: only changes are kept.
  void keep() {
    State s;
    s.cells.assign(reinterpret_cast<const char*>(plat::screen_cells()), plat::SCREEN_BYTES);
    s.cursor = {plat::cursor_row(), plat::cursor_col(), plat::cursor_shape()};
    s.mono = plat::video_mode() == plat::VIDEO_MODE_MONO;
    if (states_.empty() || !states_.back().same_as(s)) states_.push_back(s);
  }
  plat::Face& inner_;
  std::vector<State> states_;
};

constexpr uint16_t KEY_ENTER_WORD = 0x1C0D;
constexpr uint16_t KEY_X_WORD = 0x2D78;
constexpr uint16_t KEY_ESC_WORD = 0x011B;
constexpr uint16_t KEY_DOWN_WORD = 0x5000;

// A first installation of the sample kit, display setting display ('1' monochrome, '2' colour):
// both locations as offered, two steps down the TNC menu and back, the settings form as it is.
std::vector<State> record_run(const fs::path& kit, const fs::path& out, char display) {
  plat::headless::Session s;
  plat::set_pace_percent(0);
  s.drive('A', plat::dos::DiskType::Hard, {}, kit);
  s.drive('C', plat::dos::DiskType::Hard, {}, out);
  s.on_child("LIST.COM", plat::StartResult::Started);
  for (char c : {'n', display, '1'}) s.key_at_wait(static_cast<uint8_t>(c));
  s.key_at_wait(KEY_X_WORD);
  s.key_at_wait(KEY_ENTER_WORD);
  s.key_at_wait(KEY_ENTER_WORD);
  s.key_at_wait(KEY_DOWN_WORD);
  s.key_at_wait(KEY_DOWN_WORD);
  s.key_at_wait(KEY_ENTER_WORD);
  s.key_at_wait(KEY_ESC_WORD);
  s.key_at_wait(KEY_X_WORD);
  plat::Face& headless = plat::face();
  RecordingFace recording(headless);
  plat::install_face(&recording);
  try {
    s.run([] { run_installer({"A:\\INSTALL.EXE"}); });
  } catch (const plat::headless::KeysExhausted& e) {
    std::fprintf(stderr, "terminal_ncurses_bench: the script ran out of keys\n%s\n", e.what());
    std::exit(1);
  }
  plat::install_face(&headless);
  return recording.states();
}

uint64_t renderer_bytes(const std::vector<State>& states, const plat::term::RenderCaps& caps) {
  plat::term::Renderer r(caps);
  uint64_t bytes = 0;
  for (const State& s : states) {
    std::string out;
    r.update(reinterpret_cast<const uint8_t*>(s.cells.data()), s.mono, s.cursor, out);
    bytes += out.size();
  }
  return bytes;
}

// The colour pairs ncurses has been given, one for each foreground and background.
struct CursesPairs {
  std::map<std::pair<int, int>, short> pairs;

  short of(int fg, int bg) {
    auto key = std::make_pair(fg, bg);
    auto it = pairs.find(key);
    if (it != pairs.end()) return it->second;
    short n = static_cast<short>(pairs.size() + 1);
    init_pair(n, static_cast<short>(fg), static_cast<short>(bg));
    pairs.emplace(key, n);
    return n;
  }
};

// One state drawn with ncurses, not yet refreshed: each cell with the colour pair and
// attributes of its style (the colours by the same palette entries as the renderer's), the
// cursor placed and shaped.
void draw_with_ncurses(const State& s, ColourDepth depth, CursesPairs& pairs) {
  auto colour = [depth](int ansi) {
    return depth == ColourDepth::Indexed256 ? plat::term::palette_index(ansi) : ansi;
  };
  for (int r = 0; r < plat::SCREEN_ROWS; ++r) {
    for (int c = 0; c < plat::SCREEN_COLS; ++c) {
      int i = 2 * (r * plat::SCREEN_COLS + c);
      auto code = static_cast<uint8_t>(s.cells[static_cast<std::size_t>(i)]);
      auto attr = static_cast<uint8_t>(s.cells[static_cast<std::size_t>(i) + 1]);
      CellStyle st = plat::term::style_of(attr, s.mono, depth);
      attr_t a = A_NORMAL;
      short pair = 0;
      if (st.fg >= 0) pair = pairs.of(colour(st.fg), colour(st.bg));
      if (st.bold) a |= A_BOLD;
      if (st.underline) a |= A_UNDERLINE;
      if (st.reverse) a |= A_REVERSE;
      wchar_t wide[2] = {L' ', L'\0'};
      if (!st.invisible && code != 0) {
        wide[0] =
            static_cast<wchar_t>(code < 0x80 && code >= 0x20 ? code : plat::cp437_to_unicode(code));
      }
      cchar_t cell;
      setcchar(&cell, wide, a, pair, nullptr);
      mvadd_wch(r, c, &cell);
    }
  }
  if (s.cursor.shape == plat::CursorShape::Hidden) {
    curs_set(0);
  } else {
    curs_set(s.cursor.shape == plat::CursorShape::Block ? 2 : 1);
    move(s.cursor.row, s.cursor.col);
  }
}

// The same states through ncurses, each drawn and then refresh()ed. Only what refresh() writes
// is counted.
uint64_t ncurses_bytes(const std::vector<State>& states, ColourDepth depth) {
  std::FILE* out = std::tmpfile();
  std::FILE* in = std::fopen("/dev/null", "r");
  setenv("LINES", "25", 1);
  setenv("COLUMNS", "80", 1);
  SCREEN* screen = newterm("xterm-256color", out, in);
  set_term(screen);
  start_color();
  CursesPairs pairs;
  auto size = [out] {
    std::fflush(out);
    struct stat st {};
    fstat(fileno(out), &st);
    return static_cast<uint64_t>(st.st_size);
  };
  uint64_t bytes = 0;
  for (const State& s : states) {
    draw_with_ncurses(s, depth, pairs);
    uint64_t before = size();
    refresh();
    bytes += size() - before;
  }
  endwin();
  delscreen(screen);
  std::fclose(out);
  std::fclose(in);
  return bytes;
}

}  // namespace

int main() try {
  set_program_hooks(installer_hooks());
  std::setlocale(LC_ALL, "C.UTF-8");
  const plat::testing::TempFolder work_folder("qurel-ncurses-bench");
  const fs::path& root = work_folder.path();
  fs::create_directories(root / "work");
  std::ofstream(root / "work" / "list.com") << "viewer";
  kit::KitOptions options;
  options.out = root / "kit";
  options.single_folder = true;
  options.stored_only = true;
  options.list_com = root / "work" / "list.com";
  kit::build_sample_kit(options);

  setenv("TERM", "xterm-256color", 1);
  unsetenv("COLORTERM");

  struct Row {
    const char* name;
    char display;
    ColourDepth depth;
    const char* palette;  // QUREL_PALETTE: the entry's strings are read for it
  };
  const Row rows[] = {
      {"colour, the adapter's palette (256 colours)", '2', ColourDepth::Indexed256, "ibm"},
      {"colour, the terminal's palette (QUREL_PALETTE=terminal)", '2', ColourDepth::Sixteen,
       "terminal"},
      {"monochrome display setting", '1', ColourDepth::Indexed256, "ibm"},
  };
  std::printf("whole installation of the sample kit, TERM=xterm-256color, 80 x 25\n");
  std::printf("%-56s %7s %9s %9s %8s %8s %6s\n", "run", "updates", "INSTALL", "ncurses", "per upd.",
              "per upd.", "ratio");
  int n = 0;
  for (const Row& row : rows) {
    fs::path out = root / ("out" + std::to_string(n++));
    fs::create_directories(out);
    std::vector<State> states = record_run(options.out, out, row.display);
    setenv("QUREL_PALETTE", row.palette, 1);
    plat::term::RenderCaps render = plat::term::load_terminal_caps(1).render;
    render.utf8 = true;
    uint64_t ours = renderer_bytes(states, render);
    uint64_t theirs = ncurses_bytes(states, row.depth);
    double updates = static_cast<double>(states.size());
    std::printf("%-56s %7zu %9llu %9llu %8.0f %8.0f %6.3f\n", row.name, states.size(),
                static_cast<unsigned long long>(ours), static_cast<unsigned long long>(theirs),
                double(ours) / updates, double(theirs) / updates,
                theirs ? double(ours) / double(theirs) : 0.0);
  }
  return 0;
} catch (const std::exception& e) {
  std::fprintf(stderr, "terminal_ncurses_bench: %s\n", e.what());
  return 1;
}
