// The index of a counted document's pages.
#include "docprint/page_index.h"

namespace veldro {

void PageIndex::start(std::optional<plat::dos::FileStamp> stamp) {
  stamp_ = stamp;
  pages_.clear();
  complete_ = false;
  // Reserved, not touched: only the pages a document has take memory.
  if (stamp_) pages_.reserve(MAX_PAGES);
}

void PageIndex::add(uint64_t end, int last_char) {
  if (!stamp_) return;
  if (pages_.size() == MAX_PAGES || end >> (64 - CHAR_BITS) != 0) {
    stamp_.reset();
    pages_.clear();
    pages_.shrink_to_fit();
    return;
  }
  pages_.push_back(end << CHAR_BITS | static_cast<uint64_t>(last_char + 1));
}

void PageIndex::finish(uint64_t size, int last_char) {
  add(size, last_char);
  complete_ = stamp_.has_value();
}

bool PageIndex::describes(const plat::dos::File& file) const {
  return complete_ && file.stamp() == stamp_;
}

PageIndex::Page PageIndex::page(int n) const {
  const uint64_t packed = pages_[static_cast<std::size_t>(n) - 1];
  return {packed >> CHAR_BITS, static_cast<int>(packed & ((1u << CHAR_BITS) - 1)) - 1};
}

}  // namespace veldro
