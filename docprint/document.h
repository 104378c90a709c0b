// A document being counted or printed: its raw bytes (no translation of line ends), found by its
// DOS name from the current directory, read in large chunks from the front or from a place
// that the pages' index gives.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <string>

#include "docprint/page_index.h"
#include "platform/dos/dos_files.h"

namespace veldro {

inline constexpr uint8_t FORM_FEED = 12;
inline constexpr uint8_t CARRIAGE_RETURN = 13;
inline constexpr uint8_t LINE_FEED = 10;

// A read of the document: large enough that it costs little next to looking at its bytes, small
// enough to stay in the processor's cache.
inline constexpr std::size_t READ_BYTES = 256 * 1024;
// A read of bytes that only pass through to the printer: the fewer writes they then take, the
// less each byte costs the system (a stretch of pages with their margins, written in one
// gathered write, costs a tenth more than a plain copy at 1 MiB and a quarter more at 256 KiB).
inline constexpr std::size_t LARGE_READ_BYTES = 1024 * 1024;

class Document {
 public:
  Document();
  ~Document();
  Document(const Document&) = delete;
  Document& operator=(const Document&) = delete;

  bool open(const std::string& dos_name);
  bool is_open() const { return file_.has_value(); }
  void close();

  // The bytes read and not yet taken, reading the next chunk (of up to read_bytes) once they are
  // all taken; empty at the end of the document. A read error ends the document there, as does
  // a file that shrinks while it is read.
  std::span<const uint8_t> unread(std::size_t read_bytes = READ_BYTES);
  void consume(std::size_t count) { begin_ += count; }
  // The unread bytes begin at `offset` in the file from now on.
  void seek(uint64_t offset);
  // Where in the file the unread bytes begin, and the file itself (open while bytes are
  // unread).
  uint64_t unread_offset() const { return chunk_offset_ + begin_; }
  const plat::dos::File& file() const { return *file_; }

  // The pages of the document as the counting pass found them.
  PageIndex index;
  // The index, when it holds the pages of the open file as it is now.
  const PageIndex* current_index() const {
    return file_ && index.describes(*file_) ? &index : nullptr;
  }

 private:
  struct Chunk;
  std::optional<plat::dos::File> file_;
  std::unique_ptr<Chunk> chunk_;
  std::size_t begin_ = 0;
  std::size_t end_ = 0;
  uint64_t chunk_offset_ = 0;  // of the chunk's first byte
};

}  // namespace veldro
