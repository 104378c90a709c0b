// A small terminal for the tests: it obeys the output the renderer sends (cursor moves,
// clearing, graphic renditions, UTF-8 text, cursor visibility and shape) and keeps the cells it
// would show, so a test can compare them with the cell memory.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "platform/terminal/attribute_map.h"

namespace plat::term::testing {

class TerminalModel {
 public:
  // eager_wrap: the cursor goes to the next row as soon as the last column is written.
  // bce: erased cells take the current background colour, else the plain style.
  TerminalModel(int cols, int rows, bool eager_wrap = false, bool bce = false);

  void feed(std::string_view bytes);

  char32_t ch(int row, int col) const { return cells_[index(row, col)].ch; }
  const CellStyle& style(int row, int col) const { return cells_[index(row, col)].style; }
  int cursor_row() const { return row_; }
  int cursor_col() const { return col_; }
  bool cursor_visible() const { return visible_; }
  int cursor_style() const { return shape_; }  // the last DECSCUSR parameter
  int scrolled() const { return scrolled_; }
  // Sequences the model does not know (a renderer fault, or a model to extend).
  const std::vector<std::string>& unknown() const { return unknown_; }

 private:
  struct Cell {
    char32_t ch = U' ';
    CellStyle style;
  };
  int index(int row, int col) const { return row * cols_ + col; }
  void put(char32_t c);
  Cell erased() const;
  void control(std::string_view params, char intermediate, char final);
  void line_feed();
  void sgr(std::string_view params);
  // The extended colour at codes[i] (38 or 48); returns how many codes after it it used.
  std::size_t sgr_colour(const std::vector<int>& codes, std::size_t i);
  void sgr_code(int code);
  // The cursor movements (CUP, CUU, CUD, CUF, CUB); false for any other final byte.
  bool move_cursor(std::string_view params, char final);

  int cols_, rows_;
  bool eager_wrap_;
  bool bce_;
  std::vector<Cell> cells_;
  int row_ = 0, col_ = 0;
  bool wrap_pending_ = false;
  bool visible_ = true;
  int shape_ = 0;
  int scrolled_ = 0;
  CellStyle pen_;
  std::vector<std::string> unknown_;
  std::string pending_;  // an unfinished sequence or character between feeds
};

}  // namespace plat::term::testing
