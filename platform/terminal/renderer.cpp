#include "platform/terminal/renderer.h"

#include <cstring>
#include <utility>

#include "platform/pc/cp437.h"

namespace plat::term {
namespace {

// Beyond this many unchanged cells a cursor move is always the cheaper way past them.
constexpr int MAX_REWRITE_GAP = 8;
// A run of blanks at least this long is erased rather than written: the erase and the move past
// it cost about as much as this many blanks.
constexpr int MIN_ERASE_RUN = 10;

void append_number(std::string& out, int n) {
  out += std::to_string(n);
}

}  // namespace

Renderer::Renderer(RenderCaps caps)
    : caps_(std::move(caps)),
      sgr_(caps_.sgr.value_or(portable_sgr(caps_.depth, caps_.ends_attributes_alone))) {}

void Renderer::invalidate() {
  valid_ = false;
  forget_terminal_state();
}

void Renderer::forget_terminal_state() {
  at_row_ = at_col_ = -1;
  style_known_ = false;
  shape_known_ = false;
}

void Renderer::rebuild_tables(bool mono) {
  for (std::size_t a = 0; a < 256; ++a)
    styles_[a] = style_of(static_cast<uint8_t>(a), mono, caps_.depth);
  for (std::size_t c = 0; c < 256; ++c) {
    std::string& g = glyphs_[c];
    g.clear();
    if (c == 0 || c == 0x20) {
      g.push_back(' ');
    } else if (c > 0x20 && c < 0x7F) {
      g.push_back(static_cast<char>(c));
    } else if (caps_.utf8) {
      append_utf8(g, cp437_to_unicode(static_cast<uint8_t>(c)));
    } else {
      char a = cp437_to_ascii(static_cast<uint8_t>(c));
      g.push_back((a > 0x20 && a < 0x7F) ? a : ' ');
    }
  }
  mono_ = mono;
  tables_built_ = true;
}

const std::string& Renderer::shape_sequence(CursorShape shape) const {
  switch (shape) {
    case CursorShape::Hidden:
      return caps_.cursor_hidden;
    case CursorShape::Block:
      return caps_.cursor_block;
    case CursorShape::Underline:
      break;
  }
  return caps_.cursor_underline;
}

const CellStyle& Renderer::style(uint8_t attr) const {
  return styles_[attr];
}

const std::string& Renderer::glyph(uint8_t ch, uint8_t attr) const {
  return style(attr).invisible ? glyphs_[0x20] : glyphs_[ch];
}

std::string Renderer::move_cost(int row, int col) const {
  if (at_row_ == row && at_col_ == col) return {};
  if (caps_.move) return caps_.move(row, col);
  std::string m;
  if (at_row_ == row && at_col_ >= 0) {
    if (col == 0) return "\r";
    int n = col - at_col_;
    m = "\x1b[";
    if (n != 1 && n != -1) append_number(m, n > 0 ? n : -n);
    m += n > 0 ? 'C' : 'D';
    return m;
  }
  if (at_row_ >= 0 && row == at_row_ + 1 && col == 0) return "\r\n";
  if (at_row_ >= 0 && row == at_row_ + 1 && col == at_col_) return "\x1b[B";
  m = "\x1b[";
  if (row > 0 || col > 0) append_number(m, row + 1);
  if (col > 0) {
    m += ';';
    append_number(m, col + 1);
  }
  m += 'H';
  return m;
}

void Renderer::move_to(int row, int col, std::string& out) {
  out += move_cost(row, col);
  at_row_ = row;
  at_col_ = col;
}

bool Renderer::is_blank(uint8_t ch, uint8_t attr) const {
  return glyph(ch, attr) == " ";
}

bool Renderer::looks_same(uint8_t ch_a, uint8_t attr_a, uint8_t ch_b, uint8_t attr_b) const {
  if (glyph(ch_a, attr_a) != glyph(ch_b, attr_b)) return false;
  const CellStyle& a = style(attr_a);
  const CellStyle& b = style(attr_b);
  if (!is_blank(ch_a, attr_a)) return a == b;
  return a.bg == b.bg && a.reverse == b.reverse && a.underline == b.underline &&
         (!a.reverse || a.fg == b.fg);
}

bool Renderer::erasable(const CellStyle& s) const {
  if (s.reverse || s.underline) return false;
  return s.bg < 0 || caps_.erase_in_colour;
}

void Renderer::set_style(const CellStyle& s, std::string& out) {
  out += style_known_ ? sgr_change(current_style_, s, sgr_) : sgr_of(s, sgr_);
  current_style_ = s;
  style_known_ = true;
}

void Renderer::put_cell(int row, int col, uint8_t ch, uint8_t attr, std::string& out) {
  set_style(style(attr), out);
  out += glyph(ch, attr);
  at_col_ = col + 1;
  // At the terminal's last column the cursor waits to wrap: where it stands then differs
  // between terminals.
  at_row_ = row;
  if (at_col_ >= caps_.terminal_cols) {
    at_col_ = -1;
    if (caps_.eager_wrap) at_row_ = -1;
  }
}

// The style most erasable blanks have, which a clear can leave in every cell.
CellStyle Renderer::commonest_blank_style(ConstCellView cells) const {
  std::array<int, 256> blanks{};
  for (int i = 0; i < cells.size(); ++i) {
    uint8_t attr = cells.attr(i);
    if (is_blank(cells.ch(i), attr) && erasable(style(attr))) ++blanks[attr];
  }
  std::size_t most = 0;
  for (std::size_t a = 1; a < 256; ++a) {
    if (blanks[a] > blanks[most]) most = a;
  }
  return blanks[most] > 0 ? style(static_cast<uint8_t>(most)) : CellStyle{};
}

void Renderer::clear_terminal(ConstCellView cells, std::string& out) {
  // The clear fills the terminal with the style most blanks have, where it can.
  cleared_ = caps_.erase_in_colour ? commonest_blank_style(cells) : CellStyle{};
  out += sgr_of(cleared_, sgr_);
  out += caps_.clear;
  style_known_ = true;
  current_style_ = cleared_;
  at_row_ = at_col_ = 0;
}

bool Renderer::cell_changed(ConstCellView row, CellView shown, int c, bool full) {
  if (full) {
    // The cleared terminal already shows blanks in its cleared style.
    const CellStyle& s = style(row.attr(c));
    return !(is_blank(row.ch(c), row.attr(c)) && erasable(s) && s.bg == cleared_.bg);
  }
  if (row.same_cell(c, shown)) return false;
  if (looks_same(row.ch(c), row.attr(c), shown.ch(c), shown.attr(c))) {
    // A new attribute that shows no different (a blank's foreground, a monochrome attribute of
    // the same meaning) needs nothing sent.
    shown.copy_cell(c, row);
    return false;
  }
  return true;
}

// The blanks from c on that one erase can show: erasable, of one background.
int Renderer::erase_run(ConstCellView row, int c) const {
  if (!caps_.erase_cells || !is_blank(row.ch(c), row.attr(c))) return 0;
  const CellStyle& s = style(row.attr(c));
  if (!erasable(s)) return 0;
  int n = 0;
  while (c + n < SCREEN_COLS && is_blank(row.ch(c + n), row.attr(c + n)) &&
         erasable(style(row.attr(c + n))) && style(row.attr(c + n)).bg == s.bg) {
    ++n;
  }
  return n;
}

void Renderer::reach(int r, int c, ConstCellView row, std::string& out) {
  if (at_row_ == r && at_col_ == c) return;
  std::string move = move_cost(r, c);
  // Rewriting a few unchanged cells of the same row is often shorter than moving past.
  if (at_row_ == r && at_col_ >= 0 && at_col_ < c && c - at_col_ <= MAX_REWRITE_GAP) {
    std::string rewrite;
    CellStyle s = current_style_;
    for (int k = at_col_; k < c; ++k) {
      const CellStyle& ks = style(row.attr(k));
      rewrite += style_known_ ? sgr_change(s, ks, sgr_) : sgr_of(ks, sgr_);
      rewrite += glyph(row.ch(k), row.attr(k));
      s = ks;
    }
    if (rewrite.size() <= move.size()) {
      for (int k = at_col_; k < c; ++k) put_cell(r, k, row.ch(k), row.attr(k), out);
      move.clear();
    }
  }
  if (!move.empty()) move_to(r, c, out);
}

void Renderer::send_cell(int r, int c, ConstCellView row, std::string& out) {
  bool scrolls = caps_.eager_wrap && r == caps_.terminal_rows - 1 && c == caps_.terminal_cols - 1;
  if (!scrolls) {
    put_cell(r, c, row.ch(c), row.attr(c), out);
  } else if (!caps_.insert_char.empty() && c > 0) {
    // Written one column early, then pushed into place by its left neighbour: the cursor never
    // reaches the last column, so nothing scrolls.
    move_to(r, c - 1, out);
    put_cell(r, c - 1, row.ch(c), row.attr(c), out);
    move_to(r, c - 1, out);
    out += caps_.insert_char;
    put_cell(r, c - 1, row.ch(c - 1), row.attr(c - 1), out);
  }
}

void Renderer::update_row(int r, ConstCellView row, CellView shown, bool full, std::string& out) {
  for (int c = 0; c < SCREEN_COLS; ++c) {
    if (!cell_changed(row, shown, c, full)) continue;
    reach(r, c, row, out);
    if (int n = erase_run(row, c); n >= MIN_ERASE_RUN) {
      set_style(style(row.attr(c)), out);
      out += "\x1b[";
      append_number(out, n);
      out += 'X';
      for (int k = c; k < c + n; ++k) {
        if (cell_changed(row, shown, k, full)) ++stats_.cells_changed;
        shown.copy_cell(k, row);
      }
      c += n - 1;
      continue;
    }
    send_cell(r, c, row, out);
    shown.copy_cell(c, row);
    ++stats_.cells_changed;
  }
  if (full) {
    for (int c = 0; c < SCREEN_COLS; ++c) shown.copy_cell(c, row);
  }
}

void Renderer::send_cursor(const Cursor& cursor, std::string& out) {
  if (cursor.shape != CursorShape::Hidden) move_to(cursor.row, cursor.col, out);
  // A terminal with one visible shape gets nothing when the program changes between the two.
  if (!shape_known_ || shape_sequence(shape_) != shape_sequence(cursor.shape)) {
    out += shape_sequence(cursor.shape);
  }
  shape_ = cursor.shape;
  shape_known_ = true;
}

void Renderer::update(const uint8_t* cells, bool mono, const Cursor& cursor, std::string& out) {
  std::size_t start = out.size();
  if (!tables_built_ || mono != mono_) {
    if (tables_built_) invalidate();
    rebuild_tables(mono);
  }
  const bool full = !valid_;
  const ConstCellView screen = screen_view(cells);
  const CellView shown = screen_view(shown_.data());
  if (full) clear_terminal(screen, out);
  for (int r = 0; r < SCREEN_ROWS; ++r) {
    if (!full && std::memcmp(screen.row(r).bytes(), shown.row(r).bytes(), SCREEN_COLS * 2) == 0)
      continue;
    update_row(r, screen.row(r), shown.row(r), full, out);
  }
  valid_ = true;
  send_cursor(cursor, out);
  stats_.bytes += out.size() - start;
  ++stats_.updates;
}

}  // namespace plat::term
