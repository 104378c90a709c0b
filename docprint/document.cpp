// Opening, reading and closing a document.
#include "docprint/document.h"

namespace veldro {
namespace {

// Large enough that a read costs little next to looking at its bytes, small enough to stay in
// the processor's cache: chunks of 128 KiB and more made both passes markedly slower.
constexpr std::size_t CHUNK_BYTES = 64 * 1024;

}  // namespace

bool Document::open(const std::string& dos_name) {
  close();
  file_ = plat::dos::open_file(dos_name, plat::dos::OpenMode::Read);
  if (!file_) return false;
  buffer_.resize(CHUNK_BYTES);
  return true;
}

void Document::close() {
  file_.reset();
  begin_ = end_ = 0;
}

std::span<const uint8_t> Document::unread() {
  if (begin_ == end_ && file_) {
    const long n = file_->read(buffer_.data(), buffer_.size());
    begin_ = 0;
    end_ = n > 0 ? static_cast<std::size_t>(n) : 0;
    if (n <= 0) file_.reset();
  }
  return std::span<const uint8_t>(buffer_).subspan(begin_, end_ - begin_);
}

}  // namespace veldro
