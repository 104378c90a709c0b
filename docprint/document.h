// A document being counted or printed: its raw bytes (no translation of line ends), found by its
// DOS name from the current directory, read from the front.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <span>
#include <string>

#include "platform/printer/document_map.h"

namespace veldro {

inline constexpr uint8_t FORM_FEED = 12;
inline constexpr uint8_t CARRIAGE_RETURN = 13;
inline constexpr uint8_t LINE_FEED = 10;

class Document {
 public:
  bool open(const std::string& dos_name);
  void close();

  // The bytes not yet read; empty at the end of the document.
  std::span<const uint8_t> unread() const { return rest_; }
  void consume(std::size_t count) { rest_ = rest_.subspan(count); }

 private:
  std::unique_ptr<plat::MappedDocument> file_;
  std::span<const uint8_t> rest_;
};

}  // namespace veldro
