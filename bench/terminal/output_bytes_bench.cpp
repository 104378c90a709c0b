// What the renderer sends for the installer's kind of screen work: windows shown and hidden
// (frames, shadows, save and restore of what lies under them), status lines written, and a walk
// through a menu's selection bar. Reports the bytes sent, the cells changed, bytes per changed
// cell, and what redrawing the whole screen at each update would have cost instead. "cells" are
// the cells the renderer had to send: the first screen counts those that differ from a cleared
// terminal, later updates those that changed in a way that shows.
#include <array>
#include <cstdint>
#include <cstdio>
#include <iterator>
#include <string>
#include <vector>

#include "platform/terminal/renderer.h"

#ifdef QUREL_GOOGLE_BENCHMARK
#include <benchmark/benchmark.h>
#endif

namespace {

using plat::CursorShape;
using plat::SCREEN_BYTES;
using plat::SCREEN_COLS;
using plat::term::ColourDepth;
using plat::term::Cursor;
using plat::term::RenderCaps;
using plat::term::Renderer;

struct Totals {
  uint64_t updates = 0;
  uint64_t bytes = 0;
  uint64_t cells = 0;
  uint64_t full_redraw_bytes = 0;  // the same updates, each a whole screen
};

class Screen {
 public:
  Screen(ColourDepth depth, bool mono, bool bce)
      : mono_(mono), renderer_(caps(depth, bce)), redraw_caps_(caps(depth, bce)) {
    fill(0, 0, 24, 79, ' ', 0x07);
  }

  void put(int row, int col, uint8_t ch, uint8_t attr) {
    cells_[2 * (row * SCREEN_COLS + col)] = ch;
    cells_[2 * (row * SCREEN_COLS + col) + 1] = attr;
  }
  void set_attr(int row, int col, uint8_t attr) {
    cells_[2 * (row * SCREEN_COLS + col) + 1] = attr;
  }
  void text(int row, int col, const std::string& s, uint8_t attr) {
    for (char c : s) put(row, col++, static_cast<uint8_t>(c), attr);
  }
  void fill(int top, int left, int bottom, int right, uint8_t ch, uint8_t attr) {
    for (int r = top; r <= bottom; ++r) {
      for (int c = left; c <= right; ++c) put(r, c, ch, attr);
    }
  }

  // A framed window with an optional shadow; what it covers is kept for hide().
  void show(int top, int left, int bottom, int right, uint8_t text_attr, uint8_t frame_attr,
            bool shadow) {
    saved_.push_back(cells_);
    fill(top + 1, left + 1, bottom - 1, right - 1, ' ', text_attr);
    for (int c = left + 1; c < right; ++c) {
      put(top, c, 0xC4, frame_attr);
      put(bottom, c, 0xC4, frame_attr);
    }
    for (int r = top + 1; r < bottom; ++r) {
      put(r, left, 0xB3, frame_attr);
      put(r, right, 0xB3, frame_attr);
    }
    put(top, left, 0xDA, frame_attr);
    put(top, right, 0xBF, frame_attr);
    put(bottom, left, 0xC0, frame_attr);
    put(bottom, right, 0xD9, frame_attr);
    if (shadow) {
      for (int r = top + 1; r <= bottom; ++r) {
        set_attr(r, left - 2, 0x08);
        set_attr(r, left - 1, 0x08);
      }
      for (int c = left - 2; c <= right - 2; ++c) set_attr(bottom + 1, c, 0x08);
    }
  }
  void hide() {
    cells_ = saved_.back();
    saved_.pop_back();
  }

  // One wait for a key or a pause: the terminal is brought up to date.
  void update(Totals& t, Cursor cursor = {0, 0, CursorShape::Hidden}) {
    std::string out;
    uint64_t cells_before = renderer_.stats().cells_changed;
    renderer_.update(cells_.data(), mono_, cursor, out);
    t.bytes += out.size();
    t.cells += renderer_.stats().cells_changed - cells_before;
    ++t.updates;
    Renderer fresh(redraw_caps_);
    std::string all;
    fresh.update(cells_.data(), mono_, cursor, all);
    t.full_redraw_bytes += all.size();
  }

 private:
  static RenderCaps caps(ColourDepth depth, bool bce) {
    RenderCaps c;
    c.depth = depth;
    c.erase_in_colour = bce;
    return c;
  }
  std::array<uint8_t, SCREEN_BYTES> cells_{};
  bool mono_;
  Renderer renderer_;
  RenderCaps redraw_caps_;
  std::vector<std::array<uint8_t, SCREEN_BYTES>> saved_;
};

// The window attributes of the installer's colour and monochrome display settings.
struct Palette {
  uint8_t intro_text, intro_frame, menu_text, menu_frame, menu_bar, status_text, status_frame,
      progress, list_text, list_bar, field;
};
constexpr Palette COLOUR = {0x70, 0x1F, 0x2F, 0x20, 0x1F, 0x2F, 0x2E, 0x1F, 0x5F, 0x7F, 0x4F};
constexpr Palette MONO = {0x0F, 0x0F, 0x0F, 0x0F, 0x70, 0x0F, 0x0F, 0x0F, 0x0F, 0x70, 0x07};

// The installer's road through its windows.
void window_script(Screen& s, const Palette& p, Totals& t) {
  s.update(t);                                               // the first screen
  s.show(0, 3, 24, 79, p.intro_text, p.intro_frame, false);  // introduction
  for (int r = 2; r < 20; r += 2)
    s.text(r, 6, "Qurel is installed in a few steps: read the text.", p.intro_text);
  s.update(t);
  s.hide();
  s.update(t);
  s.show(16, 12, 19, 68, p.menu_text, p.menu_frame, true);  // main menu
  s.text(17, 14, "Install Qurel", p.menu_bar);
  s.text(18, 14, "Leave", p.menu_text);
  s.update(t);
  s.show(19, 0, 23, 79, p.status_text, p.status_frame, false);  // status
  s.text(20, 2, "Checking the output location ...", p.status_text);
  s.update(t, {20, 35, CursorShape::Underline});
  s.hide();
  s.update(t);
  s.hide();
  s.update(t);
  s.show(0, 2, 3, 78, p.progress, p.progress, false);  // progress lines
  for (int i = 0; i < 12; ++i) {
    s.fill(1, 3, 2, 77, ' ', p.progress);
    s.text(
        1, 4,
        "Installing file " + std::to_string(i + 1) + " of 12: QUREL" + std::to_string(i) + ".EXE",
        p.progress);
    s.update(t);
  }
  s.hide();
  s.update(t);
}

// A menu of ten items walked down and back up (the window's own drawing not counted): the bar
// moves by repainting two rows' attributes.
void menu_walk(Screen& s, const Palette& p, Totals& t) {
  Totals shown;
  s.show(0, 2, 13, 79, p.list_text, p.list_text, true);
  for (int i = 0; i < 10; ++i)
    s.text(2 + i, 4, "TNC help file number " + std::to_string(i), p.list_text);
  for (int c = 3; c < 79; ++c) s.set_attr(2, c, p.list_bar);
  s.update(shown);
  auto bar = [&s](int item, uint8_t attr) {
    for (int c = 3; c < 79; ++c) s.set_attr(2 + item, c, attr);
  };
  int at = 0;
  for (int step = 0; step < 18; ++step) {
    int next = step < 9 ? at + 1 : at - 1;
    bar(at, p.list_text);
    bar(next, p.list_bar);
    at = next;
    s.update(t);
  }
}

// A location typed into the line editor's field, one character per key, the cursor after it.
void typing(Screen& s, const Palette& p, Totals& t) {
  Totals shown;
  s.show(19, 0, 23, 79, p.status_text, p.status_frame, false);
  s.text(20, 2, "Where is Qurel to be installed?", p.status_text);
  s.fill(21, 2, 21, 50, ' ', p.field);
  s.update(shown, {21, 2, CursorShape::Underline});
  const std::string typed = "C:\\QUREL\\";
  for (std::size_t i = 0; i < typed.size(); ++i) {
    s.put(21, 2 + static_cast<int>(i), static_cast<uint8_t>(typed[i]), p.field);
    s.update(t, {21, 3 + static_cast<int>(i), CursorShape::Underline});
  }
}

// bce: the terminal erases in the background colour (xterm, the Linux console), so runs of
// coloured blanks are erased; without it (tmux) only plain blanks are.
struct Setting {
  const char* name;
  ColourDepth depth;
  bool mono;
  bool bce;
};

constexpr Setting SETTINGS[] = {
    {"colour16", ColourDepth::Sixteen, false, false},
    {"colour16-bce", ColourDepth::Sixteen, false, true},
    {"colour8-bce", ColourDepth::Eight, false, true},
    {"mono", ColourDepth::Sixteen, true, false},
    {"colour256-bce", ColourDepth::Indexed256, false, true},  // the adapter's own palette
};

Totals run_windows(const Setting& st) {
  Screen s(st.depth, st.mono, st.bce);
  Totals t;
  window_script(s, st.mono ? MONO : COLOUR, t);
  return t;
}

// A script that starts from the program's first screen, already on the terminal.
Totals run_after_first_screen(const Setting& st, void (*script)(Screen&, const Palette&, Totals&)) {
  Screen s(st.depth, st.mono, st.bce);
  Totals first;
  s.update(first);
  Totals t;
  script(s, st.mono ? MONO : COLOUR, t);
  return t;
}

Totals run_menu(const Setting& st) {
  return run_after_first_screen(st, menu_walk);
}

Totals run_typing(const Setting& st) {
  return run_after_first_screen(st, typing);
}

void print(const char* what, const Setting& st, const Totals& t) {
  std::printf(
      "%-8s %-13s updates %3llu  cells %6llu  bytes %7llu  bytes/cell %5.2f  "
      "full redraws %8llu bytes (%.1fx)\n",
      what, st.name, static_cast<unsigned long long>(t.updates),
      static_cast<unsigned long long>(t.cells), static_cast<unsigned long long>(t.bytes),
      t.cells ? double(t.bytes) / double(t.cells) : 0.0,
      static_cast<unsigned long long>(t.full_redraw_bytes),
      t.bytes ? double(t.full_redraw_bytes) / double(t.bytes) : 0.0);
}

#ifdef QUREL_GOOGLE_BENCHMARK
void set_counters(benchmark::State& state, const Totals& t) {
  state.counters["bytes"] = double(t.bytes);
  state.counters["cells"] = double(t.cells);
  state.counters["bytes_per_cell"] = t.cells ? double(t.bytes) / double(t.cells) : 0.0;
  state.counters["full_redraw_bytes"] = double(t.full_redraw_bytes);
}

// Runs one scripted sequence for the terminal setting of the benchmark's argument and reports
// what it sent.
void measure(benchmark::State& state, Totals (*run)(const Setting&)) {
  const Setting& st = SETTINGS[state.range(0)];
  Totals t;
  for (auto _ : state) benchmark::DoNotOptimize(t = run(st));
  set_counters(state, t);
  state.SetLabel(st.name);
}

void BM_WindowShowsAndHides(benchmark::State& state) {
  measure(state, run_windows);
}
BENCHMARK(BM_WindowShowsAndHides)->DenseRange(0, std::size(SETTINGS) - 1);

void BM_MenuWalk(benchmark::State& state) {
  measure(state, run_menu);
}
BENCHMARK(BM_MenuWalk)->DenseRange(0, std::size(SETTINGS) - 1);

void BM_Typing(benchmark::State& state) {
  measure(state, run_typing);
}
BENCHMARK(BM_Typing)->DenseRange(0, std::size(SETTINGS) - 1);

// The time of one update, at every key check: nothing changed, or one cell.
void BM_UpdateTime(benchmark::State& state) {
  std::array<uint8_t, SCREEN_BYTES> cells{};
  for (int i = 0; i < plat::SCREEN_CELLS; ++i) {
    cells[2 * i] = ' ';
    cells[2 * i + 1] = 0x1F;
  }
  Renderer r(RenderCaps{});
  std::string out;
  r.update(cells.data(), false, {}, out);
  const bool change = state.range(0) != 0;
  uint8_t ch = 'a';
  for (auto _ : state) {
    out.clear();
    if (change) cells[2 * 1000] = ch = ch == 'a' ? 'b' : 'a';
    r.update(cells.data(), false, {}, out);
    benchmark::DoNotOptimize(out.data());
  }
  state.SetLabel(change ? "one cell" : "unchanged");
}
BENCHMARK(BM_UpdateTime)->Arg(0)->Arg(1);
#endif

}  // namespace

int main(int argc, char** argv) {
  for (const Setting& st : SETTINGS) print("windows", st, run_windows(st));
  for (const Setting& st : SETTINGS) print("menu", st, run_menu(st));
  for (const Setting& st : SETTINGS) print("typing", st, run_typing(st));
#ifdef QUREL_GOOGLE_BENCHMARK
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
#else
  (void)argc;
  (void)argv;
#endif
  return 0;
}
