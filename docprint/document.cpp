// Opening, reading and closing a document.
#include "docprint/document.h"

#include <algorithm>

namespace veldro {

// Page-aligned: the system copies into a buffer that starts within a page markedly slower
// (several times, for reads of 128 KiB and more). Only as much of it is resident as reads have
// filled.
struct alignas(4096) Document::Chunk {
  uint8_t bytes[LARGE_READ_BYTES];
};

Document::Document() = default;
Document::~Document() = default;

bool Document::open(const std::string& dos_name) {
  close();
  file_ = plat::dos::open_file(dos_name, plat::dos::OpenMode::Read);
  if (!file_) return false;
  // Not cleared: a pass that reads small chunks never touches the rest.
  if (!chunk_) chunk_.reset(new Chunk);  // NOLINT(cppcoreguidelines-owning-memory)
  return true;
}

void Document::close() {
  file_.reset();
  begin_ = end_ = 0;
  chunk_offset_ = 0;
}

void Document::seek(uint64_t offset) {
  chunk_offset_ = offset;
  begin_ = end_ = 0;
}

std::span<const uint8_t> Document::unread(std::size_t read_bytes) {
  if (begin_ == end_ && file_) {
    chunk_offset_ += end_;
    const long n =
        file_->read_at(chunk_->bytes, std::min(read_bytes, sizeof chunk_->bytes), chunk_offset_);
    begin_ = 0;
    end_ = n > 0 ? static_cast<std::size_t>(n) : 0;
    if (n <= 0) file_.reset();
  }
  if (!chunk_) return {};
  return std::span<const uint8_t>(chunk_->bytes + begin_, end_ - begin_);
}

}  // namespace veldro
