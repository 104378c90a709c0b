// The cell memory as terminal output: each update sends only the cells that changed since the
// previous one, row by row between the first and last changed column, with the cheapest cursor
// moves and attribute changes, then places the cursor and sets its shape.
#pragma once

#include <array>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>

#include "platform/pc/cell_view.h"
#include "platform/pc/screen.h"
#include "platform/terminal/attribute_map.h"

namespace plat::term {

struct RenderCaps {
  bool utf8 = true;  // glyphs as UTF-8, else the nearest ASCII
  ColourDepth depth = ColourDepth::Sixteen;
  // Absolute cursor move to a 0-based row and column; empty: the ANSI form, which also allows
  // relative moves along a row.
  std::function<std::string(int row, int col)> move;
  std::string clear = "\x1b[H\x1b[2J";  // whole terminal, cursor home
  int terminal_cols = SCREEN_COLS;
  int terminal_rows = SCREEN_ROWS;
  // The terminal wraps as soon as its last column is written (automatic margins without the
  // delayed wrap): the cursor is then on the next row, and writing the bottom right cell
  // scrolls the terminal.
  bool eager_wrap = false;
  // Inserts one blank at the cursor, pushing the rest of the row right (terminfo's ich1): with
  // eager wrap the bottom right cell is drawn one column early and pushed into place. Empty:
  // that cell is left out.
  std::string insert_char;
  // The sequences of each attribute and colour, from the terminal's entry; without them the
  // portable forms for depth, bold, underline and reverse ending one at a time (SGR 22, 24, 27)
  // where ends_attributes_alone, else only with SGR 0 (a VT100, ANSI.SYS).
  std::optional<SgrSequences> sgr;
  bool ends_attributes_alone = true;
  // "ESC [ n X" erases n cells from the cursor on (ANSI erase characters).
  bool erase_cells = true;
  // Erasing fills with the current background colour (terminfo's bce); without it erased cells
  // take the terminal's plain style, so only blanks in that style are erased.
  bool erase_in_colour = false;
  // What sets each cursor shape from any other.
  std::string cursor_hidden = "\x1b[?25l";
  std::string cursor_block = "\x1b[?25h\x1b[1 q";
  std::string cursor_underline = "\x1b[?25h\x1b[3 q";
};

struct Cursor {
  int row = 0;
  int col = 0;
  CursorShape shape = CursorShape::Underline;
};

struct RenderStats {
  uint64_t updates = 0;
  uint64_t cells_changed = 0;
  uint64_t bytes = 0;
};

class Renderer {
 public:
  explicit Renderer(RenderCaps caps);

  // Appends to out what brings the terminal to cells (SCREEN_BYTES bytes) and cursor. mono: the
  // monochrome adapter's meanings of the attributes.
  void update(const uint8_t* cells, bool mono, const Cursor& cursor, std::string& out);
  // The terminal no longer shows what was sent: the next update clears it and sends every cell.
  void invalidate();
  // The terminal's cursor and attributes were changed behind the renderer's back (a child
  // program ran, or the terminal was handed back): the next update sets them again.
  void forget_terminal_state();

  // The terminal was resized (the caller invalidates when it needs a redraw).
  void set_terminal_size(int cols, int rows) {
    caps_.terminal_cols = cols;
    caps_.terminal_rows = rows;
  }

  const RenderStats& stats() const { return stats_; }
  const RenderCaps& caps() const { return caps_; }
  // What ends every attribute and colour, as the terminal's entry spells it.
  const std::string& style_reset() const { return sgr_.reset; }

 private:
  void move_to(int row, int col, std::string& out);
  std::string move_cost(int row, int col) const;
  void put_cell(int row, int col, uint8_t ch, uint8_t attr, std::string& out);
  const std::string& glyph(uint8_t ch, uint8_t attr) const;
  const CellStyle& style(uint8_t attr) const;
  const std::string& shape_sequence(CursorShape shape) const;
  void rebuild_tables(bool mono);
  bool is_blank(uint8_t ch, uint8_t attr) const;
  // Two cells the terminal shows alike.
  bool looks_same(uint8_t ch_a, uint8_t attr_a, uint8_t ch_b, uint8_t attr_b) const;
  // A blank in this style looks like an erased cell once the terminal's style is set to it.
  bool erasable(const CellStyle& s) const;
  void set_style(const CellStyle& s, std::string& out);
  CellStyle commonest_blank_style(ConstCellView cells) const;
  void clear_terminal(ConstCellView cells, std::string& out);
  // A cell of row the terminal does not show yet; one that shows alike is taken into shown.
  bool cell_changed(ConstCellView row, CellView shown, int c, bool full);
  int erase_run(ConstCellView row, int c) const;
  // Brings the cursor to row r, column c by a move or by rewriting the cells before it.
  void reach(int r, int c, ConstCellView row, std::string& out);
  // Writes cell c, without letting the bottom right cell scroll the terminal.
  void send_cell(int r, int c, ConstCellView row, std::string& out);
  void update_row(int r, ConstCellView row, CellView shown, bool full, std::string& out);
  void send_cursor(const Cursor& cursor, std::string& out);

  RenderCaps caps_;
  SgrSequences sgr_;
  std::array<uint8_t, SCREEN_BYTES> shown_{};
  bool valid_ = false;
  bool mono_ = false;
  bool tables_built_ = false;
  std::array<CellStyle, 256> styles_{};
  std::array<std::string, 256> glyphs_{};
  int at_row_ = -1;  // terminal cursor; -1: not known
  int at_col_ = -1;
  bool style_known_ = false;
  CellStyle current_style_;
  CellStyle cleared_;  // what the last clear left in every cell
  bool shape_known_ = false;
  CursorShape shape_ = CursorShape::Underline;
  RenderStats stats_;
};

}  // namespace plat::term
