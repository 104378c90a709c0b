#include "vterm_emulator.h"

#include "platform/pc/cp437.h"

namespace qurel_test {
namespace {

// An ANSI colour 0-15 for what libvterm holds: a palette index (the kit's nearest entries
// past 15), a value (the adapter's), or -1 for the terminal's own; 1000 and up for a colour
// that is none of the kit's.
int kit_colour(const VTermColor& c, bool foreground) {
  // Tested first because a default colour also carries an ordinary colour value, which could
  // otherwise match an entry below.
  if (foreground ? VTERM_COLOR_IS_DEFAULT_FG(&c) : VTERM_COLOR_IS_DEFAULT_BG(&c)) return -1;
  if (VTERM_COLOR_IS_INDEXED(&c)) {
    int index = c.indexed.idx;
    if (index < 16) return index;
    for (int ansi = 0; ansi < 16; ++ansi) {
      if (plat::term::palette_index(ansi) == index) return ansi;
    }
    // Keeps the index readable in a failure: an unmatched 200 comes back as 1200.
    return 1000 + index;
  }
  plat::term::Rgb v{c.rgb.red, c.rgb.green, c.rgb.blue};
  for (int ansi = 0; ansi < 16; ++ansi) {
    if (plat::term::adapter_rgb(ansi) == v) return ansi;
  }
  return 2000;
}

}  // namespace

VtermEmulator::VtermEmulator(int rows, int cols, bool utf8)
    : rows_(rows), cols_(cols), vt_(vterm_new(rows, cols)) {
  vterm_set_utf8(vt_, utf8 ? 1 : 0);
  screen_ = vterm_obtain_screen(vt_);
  callbacks_.settermprop = on_settermprop;
  callbacks_.bell = on_bell;
  callbacks_.sb_pushline = on_pushline;
  // libvterm keeps both pointers, so the object must stay at the same address while vt_ lives.
  vterm_screen_set_callbacks(screen_, &callbacks_, this);
  // Comes after the callbacks are set, so the initial cursor properties reach them too.
  vterm_screen_reset(screen_, 1);
}

VtermEmulator::~VtermEmulator() {
  // Frees the screen and state along with the terminal.
  vterm_free(vt_);
}

// libvterm 0.1 reads ITU T.416's colour by value, "38:2::r:g:b" (an empty colour space before
// the values, as xterm-direct's entry writes it), as if the colour space were the red value:
// it is given the same colour without that field, "38:2:r:g:b", which it reads right. A
// control sequence not yet ended waits for the rest, so that a split one is mended too.
void VtermEmulator::feed(std::string_view bytes) {
  pending_.append(bytes);
  std::size_t keep = pending_.size();
  if (std::size_t esc = pending_.rfind('\x1b'); esc != std::string::npos) {
    std::size_t i = esc + 1;
    if (i < pending_.size() && pending_[i] == '[') {
      ++i;
      while (i < pending_.size() && (pending_[i] < 0x40 || pending_[i] > 0x7E)) ++i;
    }
    if (i >= pending_.size()) keep = esc;
  }
  std::string now = pending_.substr(0, keep);
  pending_.erase(0, keep);
  for (const char* form : {"38:2::", "48:2::"}) {
    for (std::size_t at = now.find(form); at != std::string::npos; at = now.find(form, at)) {
      now.erase(at + 5, 1);
    }
  }
  if (!now.empty()) vterm_input_write(vt_, now.data(), now.size());
}

std::string VtermEmulator::answers() {
  std::string out;
  char buf[256];
  for (std::size_t n; (n = vterm_output_read(vt_, buf, sizeof buf)) > 0;) out.append(buf, n);
  return out;
}

EmulatedCell VtermEmulator::cell(int row, int col) const {
  VTermScreenCell c{};
  vterm_screen_get_cell(screen_, VTermPos{row, col}, &c);
  EmulatedCell out;
  // An erased cell holds 0 and reads the same as a written space.
  out.ch = c.chars[0] == 0 ? U' ' : static_cast<char32_t>(c.chars[0]);
  out.style.fg = kit_colour(c.fg, true);
  out.style.bg = kit_colour(c.bg, false);
  out.style.bold = c.attrs.bold != 0;
  out.style.underline = c.attrs.underline != 0;
  out.style.reverse = c.attrs.reverse != 0;
  return out;
}

std::string VtermEmulator::row_text(int row) const {
  std::string out;
  for (int c = 0; c < cols_; ++c) plat::append_utf8(out, cell(row, c).ch);
  while (!out.empty() && out.back() == ' ') out.pop_back();
  return out;
}

std::string VtermEmulator::screen_text() const {
  std::string out;
  for (int r = 0; r < rows_; ++r) out += row_text(r) + "\n";
  return out;
}

int VtermEmulator::cursor_row() const {
  VTermPos pos{};
  vterm_state_get_cursorpos(vterm_obtain_state(vt_), &pos);
  return pos.row;
}

int VtermEmulator::cursor_col() const {
  VTermPos pos{};
  vterm_state_get_cursorpos(vterm_obtain_state(vt_), &pos);
  return pos.col;
}

int VtermEmulator::on_settermprop(VTermProp prop, VTermValue* value, void* user) {
  auto* self = static_cast<VtermEmulator*>(user);
  if (prop == VTERM_PROP_CURSORVISIBLE) self->cursor_visible_ = value->boolean != 0;
  if (prop == VTERM_PROP_CURSORSHAPE) self->cursor_shape_ = value->number;
  return 1;
}

int VtermEmulator::on_bell(void* user) {
  ++static_cast<VtermEmulator*>(user)->bells_;
  return 1;
}

int VtermEmulator::on_pushline(int, const VTermScreenCell*, void* user) {
  // Called for a line pushed off the top of the screen.
  ++static_cast<VtermEmulator*>(user)->scrolled_;
  return 1;
}

}  // namespace qurel_test
