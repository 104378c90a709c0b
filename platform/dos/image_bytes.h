// The bytes of a FAT volume as the FAT layer works on them: a buffer of its own (a diskette
// image read whole, or bytes a test or fuzz target hands over), or a private mapping of part
// of an image file (a hard-disk image of many megabytes, of which an installation touches
// little). A change to a mapping stays in this process: the image file changes only through
// the volume's writer.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

namespace plat::dos::fat {

class ImageBytes {
 public:
  ImageBytes() = default;
  explicit ImageBytes(std::vector<uint8_t> owned);
  // count bytes of the file open on fd from offset, mapped privately; an empty holder
  // (size() 0) when they cannot be mapped.
  static ImageBytes map(int fd, uint64_t offset, std::size_t count);
  ~ImageBytes();
  ImageBytes(ImageBytes&& other) noexcept;
  ImageBytes& operator=(ImageBytes&& other) noexcept;
  ImageBytes(const ImageBytes&) = delete;
  ImageBytes& operator=(const ImageBytes&) = delete;

  uint8_t* data() { return base_; }
  const uint8_t* data() const { return base_; }
  std::size_t size() const { return size_; }
  uint8_t& operator[](std::size_t at) { return base_[at]; }
  const uint8_t& operator[](std::size_t at) const { return base_[at]; }

 private:
  void release();

  std::vector<uint8_t> owned_;
  void* mapping_ = nullptr;
  std::size_t mapping_bytes_ = 0;
  uint8_t* base_ = nullptr;
  std::size_t size_ = 0;
};

}  // namespace plat::dos::fat
