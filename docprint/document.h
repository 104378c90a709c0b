// A document being counted or printed: read as raw bytes, a block at a time, through the DOS
// files of the current directory.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "platform/dos_files.h"

namespace veldro {

inline constexpr uint8_t FORM_FEED = 12;
inline constexpr uint8_t CARRIAGE_RETURN = 13;
inline constexpr uint8_t LINE_FEED = 10;

class Document {
 public:
  bool open(const std::string& dos_name);
  void close();

  // The bytes not yet read of the current block, the next block once it is used up; empty at
  // the end of the document. A read error ends the document there.
  std::span<const uint8_t> unread();
  void consume(std::size_t count) { pos_ += count; }

 private:
  std::optional<plat::dos::File> file_;
  std::vector<uint8_t> block_;
  std::size_t pos_ = 0;
  std::size_t len_ = 0;
};

}  // namespace veldro
