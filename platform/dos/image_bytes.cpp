// A volume's bytes: an owned buffer or a private mapping of an image file.
#include "platform/dos/image_bytes.h"

#include <sys/mman.h>
#include <unistd.h>

#include <utility>

namespace plat::dos::fat {

// owned_ is declared before base_ and size_, so it is already filled when they are taken from it.
ImageBytes::ImageBytes(std::vector<uint8_t> owned)
    : owned_(std::move(owned)), base_(owned_.data()), size_(owned_.size()) {}

ImageBytes ImageBytes::map(int fd, uint64_t offset, std::size_t count) {
  ImageBytes out;
  const long page_size = ::sysconf(_SC_PAGESIZE);
  const uint64_t page = page_size > 0 ? static_cast<uint64_t>(page_size) : 4096;
  // mmap wants a start on a page boundary: with 4096-byte pages, offset 32256 maps from 28672 and
  // base_ lies 3584 bytes in.
  const uint64_t start = offset - offset % page;
  const auto lead = static_cast<std::size_t>(offset - start);
  // Mapping zero bytes fails, and count + lead must not wrap round.
  if (count == 0 || count > SIZE_MAX - lead) return out;
  void* at = ::mmap(nullptr, count + lead, PROT_READ | PROT_WRITE, MAP_PRIVATE, fd,
                    static_cast<off_t>(start));
  if (at == MAP_FAILED) return out;
  out.mapping_ = at;
  // The length includes the lead, as munmap must cover the whole mapping.
  out.mapping_bytes_ = count + lead;
  out.base_ = static_cast<uint8_t*>(at) + lead;
  out.size_ = count;
  return out;
}

ImageBytes::~ImageBytes() {
  release();
}

// The members hold their defaults here, so release() finds nothing to unmap.
ImageBytes::ImageBytes(ImageBytes&& other) noexcept {
  *this = std::move(other);
}

ImageBytes& ImageBytes::operator=(ImageBytes&& other) noexcept {
  if (this == &other) return *this;
  release();
  // A vector's buffer stays where it is when the vector moves, so base_ stays valid.
  owned_ = std::move(other.owned_);
  // Clearing the source keeps its destructor from unmapping what now belongs here.
  mapping_ = std::exchange(other.mapping_, nullptr);
  mapping_bytes_ = std::exchange(other.mapping_bytes_, 0);
  base_ = std::exchange(other.base_, nullptr);
  size_ = std::exchange(other.size_, 0);
  return *this;
}

void ImageBytes::release() {
  if (mapping_) ::munmap(mapping_, mapping_bytes_);
  mapping_ = nullptr;
  mapping_bytes_ = 0;
  owned_.clear();
  base_ = nullptr;
  size_ = 0;
}

}  // namespace plat::dos::fat
