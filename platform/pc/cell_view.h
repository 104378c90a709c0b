// A run of screen cells in the PC's two-byte layout (character, then attribute), read and
// written by cell number so that the pair arithmetic is written here once. It does not own the
// bytes; a view over the whole screen hands out its rows.
#pragma once

#include <cstdint>

#include "platform/pc/screen.h"

namespace plat {

template <typename Byte>
class BasicCellView {
 public:
  constexpr BasicCellView(Byte* bytes, int cells) : bytes_(bytes), cells_(cells) {}

  constexpr int size() const { return cells_; }
  constexpr Byte* bytes() const { return bytes_; }
  constexpr uint8_t ch(int c) const { return bytes_[2 * c]; }
  constexpr uint8_t attr(int c) const { return bytes_[2 * c + 1]; }

  constexpr void put(int c, uint8_t ch, uint8_t attr) const {
    bytes_[2 * c] = ch;
    bytes_[2 * c + 1] = attr;
  }
  // Copies cell c of from into cell c of this view.
  template <typename From>
  constexpr void copy_cell(int c, BasicCellView<From> from) const {
    put(c, from.ch(c), from.attr(c));
  }
  template <typename Other>
  constexpr bool same_cell(int c, BasicCellView<Other> other) const {
    return ch(c) == other.ch(c) && attr(c) == other.attr(c);
  }

  // Row r of a view over the whole screen.
  constexpr BasicCellView row(int r) const { return {bytes_ + r * SCREEN_COLS * 2, SCREEN_COLS}; }

 private:
  Byte* bytes_;
  int cells_;
};

using CellView = BasicCellView<uint8_t>;
using ConstCellView = BasicCellView<const uint8_t>;

// The whole screen's cell memory (SCREEN_BYTES bytes) as a view.
constexpr CellView screen_view(uint8_t* bytes) {
  return {bytes, SCREEN_CELLS};
}
constexpr ConstCellView screen_view(const uint8_t* bytes) {
  return {bytes, SCREEN_CELLS};
}

}  // namespace plat
