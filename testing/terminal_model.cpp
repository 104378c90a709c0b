/*
 * Plays the bytes a program writes to a terminal onto a grid of cells, so that the resulting
 * screen can be examined. feed() splits the stream into characters, control characters and escape
 * sequences; characters go to put(), sequences to control(), which hands on cursor moves and
 * colours. They all share the cursor, the pen (the style the next character gets) and
 * wrap_pending_, so the result depends on the order of the bytes. A sequence the model does not
 * know is noted in unknown_.
 */
#include "testing/terminal_model.h"

#include <algorithm>
#include <cstdlib>

namespace plat::term::testing {

TerminalModel::TerminalModel(int cols, int rows, bool eager_wrap, bool bce)
    : cols_(cols),
      rows_(rows),
      eager_wrap_(eager_wrap),
      bce_(bce),
      cells_(static_cast<std::size_t>(cols * rows)) {}

// With bce_ a blank takes the pen's background colour, but none of its other attributes.
TerminalModel::Cell TerminalModel::erased() const {
  Cell c;
  if (bce_) c.style.bg = pen_.bg;
  return c;
}

void TerminalModel::line_feed() {
  if (row_ + 1 < rows_) {
    ++row_;
    return;
  }
  // Rows lie one after another in cells_, so dropping the first cols_ cells moves every row up by
  // one, and the resize adds a default row at the bottom. The cursor stays on the last row.
  cells_.erase(cells_.begin(), cells_.begin() + cols_);
  cells_.resize(static_cast<std::size_t>(cols_) * static_cast<std::size_t>(rows_));
  ++scrolled_;
}

void TerminalModel::put(char32_t c) {
  // Without eager_wrap_ a character in the last column leaves the cursor there, and the wrap waits
  // for the next one. On 80 columns the 80th character leaves col_ at 79; the 81st lands in column
  // 0 of the next row.
  if (wrap_pending_) {
    col_ = 0;
    line_feed();
    wrap_pending_ = false;
  }
  cells_[index(row_, col_)] = Cell{c, pen_};
  if (col_ + 1 < cols_) {
    ++col_;
  } else if (eager_wrap_) {
    col_ = 0;
    line_feed();
  } else {
    wrap_pending_ = true;
  }
}

namespace {

// Field index of a control sequence's parameters, or fallback where it is missing or empty.
int param_number(std::string_view params, int index, int fallback) {
  int i = 0;
  std::size_t start = 0;
  // p runs one past the end so that the last field, which no semicolon closes, is seen too. For
  // "5;12" and index 1, the field starts at 2 and ends at p = 4.
  for (std::size_t p = 0; p <= params.size(); ++p) {
    if (p == params.size() || params[p] == ';') {
      if (i == index) {
        std::string field(params.substr(start, p - start));
        return field.empty() ? fallback : std::atoi(field.c_str());
      }
      ++i;
      start = p + 1;
    }
  }
  return fallback;
}

}  // namespace

std::size_t TerminalModel::sgr_colour(const std::vector<int>& codes, std::size_t i) {
  // A colour from the 256-colour palette or by value: the adapter colour it stands for.
  const int code = codes[i];
  int& pen = code == 38 ? pen_.fg : pen_.bg;
  // -2 marks a colour that matches none of the 16. The caller has made sure that codes[i + 1]
  // exists; the result is how many further codes it must skip.
  pen = -2;
  std::size_t used = 0;
  if (codes[i + 1] == 5 && i + 2 < codes.size()) {
    for (int ansi = 0; ansi < 16; ++ansi) {
      if (palette_index(ansi) == codes[i + 2]) pen = ansi;
    }
    used = 2;
  } else if (codes[i + 1] == 2 && i + 4 < codes.size()) {
    Rgb v{static_cast<uint8_t>(codes[i + 2]), static_cast<uint8_t>(codes[i + 3]),
          static_cast<uint8_t>(codes[i + 4])};
    for (int ansi = 0; ansi < 16; ++ansi) {
      if (adapter_rgb(ansi) == v) pen = ansi;
    }
    used = 4;
  }
  if (pen == -2) unknown_.push_back("SGR colour " + std::to_string(code));
  return used;
}

void TerminalModel::sgr_code(int code) {
  if (code == 0) {
    pen_ = CellStyle{};
  } else if (code == 1 || code == 22) {
    pen_.bold = code == 1;
  } else if (code == 4 || code == 24) {
    pen_.underline = code == 4;
  } else if (code == 7 || code == 27) {
    pen_.reverse = code == 7;
  } else if (code == 39) {
    pen_.fg = -1;
  } else if (code == 49) {
    pen_.bg = -1;
  } else if (code >= 30 && code <= 37) {
    pen_.fg = code - 30;
  } else if (code >= 90 && code <= 97) {
    // The bright colours follow the first eight: 94 gives 12.
    pen_.fg = code - 90 + 8;
  } else if (code >= 40 && code <= 47) {
    pen_.bg = code - 40;
  } else if (code >= 100 && code <= 107) {
    pen_.bg = code - 100 + 8;
  } else {
    unknown_.push_back("SGR " + std::to_string(code));
  }
}

void TerminalModel::sgr(std::string_view params) {
  std::vector<int> codes;
  int value = 0;
  for (char c : params) {
    if (c == ';') {
      codes.push_back(value);
      value = 0;
    } else {
      value = value * 10 + (c - '0');
    }
  }
  // The last value has no semicolon after it. Empty params thus give a single 0, which resets the
  // pen.
  codes.push_back(value);
  for (std::size_t i = 0; i < codes.size(); ++i) {
    if ((codes[i] == 38 || codes[i] == 48) && i + 1 < codes.size()) {
      i += sgr_colour(codes, i);
    } else {
      sgr_code(codes[i]);
    }
  }
}

bool TerminalModel::move_cursor(std::string_view params, char final) {
  switch (final) {
    case 'H':
      // Positions count from 1 in the sequence and from 0 here; the clamp keeps the cursor inside
      // the grid.
      row_ = std::clamp(param_number(params, 0, 1) - 1, 0, rows_ - 1);
      col_ = std::clamp(param_number(params, 1, 1) - 1, 0, cols_ - 1);
      return true;
    case 'A':
      row_ = std::max(0, row_ - param_number(params, 0, 1));
      return true;
    case 'B':
      row_ = std::min(rows_ - 1, row_ + param_number(params, 0, 1));
      return true;
    case 'C':
      col_ = std::min(cols_ - 1, col_ + param_number(params, 0, 1));
      return true;
    case 'D':
      col_ = std::max(0, col_ - param_number(params, 0, 1));
      return true;
    default:
      return false;
  }
}

void TerminalModel::control(std::string_view params, char intermediate, char final) {
  auto number = [&](int index, int fallback) { return param_number(params, index, fallback); };
  if (intermediate == ' ' && final == 'q') {
    shape_ = number(0, 0);
    return;
  }
  if (!params.empty() && params[0] == '?') {
    if (params == "?25" && (final == 'h' || final == 'l')) {
      visible_ = final == 'h';
    } else {
      unknown_.push_back("private " + std::string(params) + final);
    }
    return;
  }
  // Cursor shape and visibility have returned above, so they leave a waiting wrap in place;
  // everything from here on cancels it.
  wrap_pending_ = false;
  if (move_cursor(params, final)) return;
  switch (final) {
    case 'J':
      if (number(0, 0) == 2) {
        for (Cell& c : cells_) c = erased();
      } else {
        unknown_.push_back("J " + std::string(params));
      }
      break;
    case 'm':
      sgr(params);
      break;
    case '@': {
      const int n = std::min(number(0, 1), cols_ - col_);
      // Copies from the right end so that no cell is overwritten before it has been moved. With 10
      // columns, col_ 3 and n 2, cell 9 takes 7, down to cell 5 taking 3; then 3 and 4 are
      // blanked.
      for (int k = cols_ - 1; k >= col_ + n; --k)
        cells_[index(row_, k)] = cells_[index(row_, k - n)];
      for (int k = 0; k < n; ++k) cells_[index(row_, col_ + k)] = erased();
      break;
    }
    case 'X':
      for (int k = 0; k < number(0, 1) && col_ + k < cols_; ++k) {
        cells_[index(row_, col_ + k)] = erased();
      }
      break;
    default:
      unknown_.push_back(std::string(params) + intermediate + final);
  }
}

void TerminalModel::feed(std::string_view bytes) {
  pending_.append(bytes);
  std::size_t i = 0;
  const std::string& s = pending_;
  while (i < s.size()) {
    unsigned char c = static_cast<unsigned char>(s[i]);
    if (c == 0x1b) {
      // Breaking without moving i keeps the unfinished sequence in pending_, to be parsed again
      // from its ESC when more bytes come.
      if (i + 1 >= s.size()) break;
      if (s[i + 1] != '[') {
        unknown_.push_back("ESC " + std::string(1, s[i + 1]));
        i += 2;
        continue;
      }
      std::size_t j = i + 2;
      while (j < s.size() && ((s[j] >= '0' && s[j] <= '9') || s[j] == ';' || s[j] == '?')) ++j;
      char intermediate = 0;
      if (j < s.size() && s[j] == ' ') intermediate = s[j++];
      if (j >= s.size()) break;
      control(std::string_view(s).substr(i + 2, j - i - 2 - (intermediate ? 1 : 0)), intermediate,
              s[j]);
      i = j + 1;
    } else if (c == '\r') {
      col_ = 0;
      wrap_pending_ = false;
      ++i;
    } else if (c == '\n') {
      line_feed();
      wrap_pending_ = false;
      ++i;
    } else if (c == '\a') {
      ++i;
    } else if (c < 0x20) {
      unknown_.push_back("control " + std::to_string(c));
      ++i;
    } else if (c < 0x80) {
      put(c);
      ++i;
    } else {
      int length = c >= 0xF0 ? 4 : c >= 0xE0 ? 3 : 2;
      if (i + length > s.size()) break;
      char32_t ch = c & (length == 2 ? 0x1F : length == 3 ? 0x0F : 0x07);
      // The lead byte gives the top bits and each later byte six more: E2 94 80 goes 2, 0x94,
      // 0x2500.
      for (int k = 1; k < length; ++k) ch = ch << 6 | (s[i + k] & 0x3F);
      put(ch);
      i += length;
    }
  }
  // Only what was handled is dropped; s refers to pending_, so this has to wait until the loop is
  // done.
  pending_.erase(0, i);
}

}  // namespace plat::term::testing
