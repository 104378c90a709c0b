// An independent terminal for the matrix test: libvterm, fed every byte a program wrote, with
// its screen read back as characters and the kit's cell styles, its cursor, its bells, how
// many lines it scrolled away and what it answers to the program's questions.
#pragma once

#include <vterm.h>

#include <string>
#include <string_view>

#include "platform/terminal/attribute_map.h"

namespace qurel_test {

struct EmulatedCell {
  char32_t ch = U' ';
  plat::term::CellStyle style;  // colours as ANSI 0-15, mapped back from palette or value
};

class VtermEmulator {
 public:
  VtermEmulator(int rows, int cols, bool utf8);
  ~VtermEmulator();
  VtermEmulator(const VtermEmulator&) = delete;
  VtermEmulator& operator=(const VtermEmulator&) = delete;

  void feed(std::string_view bytes);
  // What the terminal answered to what it was fed since the last call, for the program's
  // input: libvterm answers as xterm does the cursor style (DECRQSS) and the device
  // attributes, and refuses window operations.
  std::string answers();

  EmulatedCell cell(int row, int col) const;
  std::string row_text(int row) const;  // UTF-8, trailing blanks dropped
  std::string screen_text() const;      // every row, each ending with a line feed
  int cursor_row() const;
  int cursor_col() const;
  bool cursor_visible() const { return cursor_visible_; }
  int cursor_shape() const { return cursor_shape_; }  // VTERM_PROP_CURSORSHAPE_*
  int bells() const { return bells_; }
  int scrolled() const { return scrolled_; }

 private:
  static int on_settermprop(VTermProp prop, VTermValue* value, void* user);
  static int on_bell(void* user);
  static int on_pushline(int cols, const VTermScreenCell* cells, void* user);

  int rows_, cols_;
  VTerm* vt_;
  VTermScreen* screen_;
  VTermScreenCallbacks callbacks_{};
  bool cursor_visible_ = true;
  int cursor_shape_ = VTERM_PROP_CURSORSHAPE_BLOCK;
  int bells_ = 0;
  int scrolled_ = 0;
  std::string pending_;  // the start of a control sequence whose end has not come
};

}  // namespace qurel_test
