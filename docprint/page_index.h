// The pages that the counting pass found in a document: where each one ends and the last
// character on it that is not a line end. A document printed as it is into a target that
// copies files then goes from file to file page by page without being read a second time.
// Kept for documents of up to MAX_PAGES pages, so that memory stays flat; a longer document,
// or one that changed after it was counted, is read again while it prints.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <vector>

#include "platform/dos/dos_files.h"

namespace veldro {

inline constexpr int NO_CHARACTER = -1;  // no character seen yet

class PageIndex {
 public:
  static constexpr std::size_t MAX_PAGES = 65536;

  struct Page {
    uint64_t end;   // the place of its form feed, or the end of the document
    int last_char;  // NO_CHARACTER for a page of nothing but line ends
  };

  // A fresh index for the document being counted, as it is now.
  void start(std::optional<plat::dos::FileStamp> stamp);
  // A page has ended at `end`; past MAX_PAGES the index is given up.
  void add(uint64_t end, int last_char);
  // The count is over: the last page, ended by the end of the document.
  void finish(uint64_t size, int last_char);

  // Whether the index holds every page of `file` as it is now.
  bool describes(const plat::dos::File& file) const;
  // Page n, counted from 1, of the document described.
  Page page(int n) const;
  int pages() const { return static_cast<int>(pages_.size()); }

 private:
  // A page in eight bytes: its end above, its last character plus one in the low CHAR_BITS.
  static constexpr int CHAR_BITS = 9;
  std::optional<plat::dos::FileStamp> stamp_;
  std::vector<uint64_t> pages_;
  bool complete_ = false;
};

}  // namespace veldro
