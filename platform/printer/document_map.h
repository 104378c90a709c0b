// A document of the documentation printer, opened by its DOS name and read as a whole: its bytes
// mapped into memory, so that the counting pass and the printing pass cost no more than looking
// at them.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <span>
#include <string_view>
#include <vector>

namespace plat {

class MappedDocument {
 public:
  // nullptr when DOS could not open the file for reading.
  static std::unique_ptr<MappedDocument> open(std::string_view dos_name);
  ~MappedDocument();
  MappedDocument(const MappedDocument&) = delete;
  MappedDocument& operator=(const MappedDocument&) = delete;

  std::span<const uint8_t> bytes() const { return {data_, size_}; }

 private:
  MappedDocument() = default;

  const uint8_t* data_ = nullptr;
  std::size_t size_ = 0;
  bool mapped_ = false;
  std::vector<uint8_t> copy_;  // where the file cannot be mapped
};

}  // namespace plat
