// Reading a document block by block.
#include "docprint/document.h"

namespace veldro {
namespace {

constexpr std::size_t BLOCK_BYTES = 256 * 1024;

}  // namespace

bool Document::open(const std::string& dos_name) {
  close();
  file_ = plat::dos::open_file(dos_name, plat::dos::OpenMode::Read);
  if (file_ && !file_->is_open()) file_.reset();
  if (!file_) return false;
  if (block_.empty()) block_.resize(BLOCK_BYTES);
  return true;
}

void Document::close() {
  if (file_) file_->close();
  file_.reset();
  pos_ = 0;
  len_ = 0;
}

std::span<const uint8_t> Document::unread() {
  if (pos_ == len_ && file_) {
    pos_ = 0;
    len_ = 0;
    const long n = file_->read(block_.data(), block_.size());
    if (n > 0) {
      len_ = static_cast<std::size_t>(n);
    } else {
      file_->close();
      file_.reset();
    }
  }
  return {block_.data() + pos_, len_ - pos_};
}

}  // namespace veldro
