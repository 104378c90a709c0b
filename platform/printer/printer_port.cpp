// The buffer of a printer port: the cheap ready test, and handing the buffer to the target.
#include <algorithm>
#include <chrono>
#include <cstring>
#include <thread>

#include "platform/printer/printer.h"

namespace plat {

namespace {

constexpr std::size_t FIRST_WINDOW = 4096;
constexpr std::size_t RANGE_LIMIT = 1024 * 1024;
constexpr auto REST = std::chrono::microseconds(100);

}  // namespace

PrinterPort::PrinterPort(std::size_t capacity)
    : buffer_(capacity), window_(std::min(capacity, FIRST_WINDOW)), limit_(window_) {}

void PrinterPort::print_run(const uint8_t* bytes, std::size_t count) {
  if (count > room()) count = room();
  if (count == 0) return;  // a port without a buffer has no place to copy to
  std::memcpy(buffer_.data() + fill_, bytes, count);
  fill_ += count;
}

std::size_t PrinterPort::print_through(const uint8_t* bytes, std::size_t count) {
  if (range_count_ > 0 && poll_target() != LPT_READY) return 0;
  // Fewer bytes than there is room for (a form feed, a margin, a converted page) wait in the
  // buffer with the ones that follow: a write of their own would cost more than the copy.
  if (fill_ > 0 || buffer_.empty() || limit_ == 0 || count < room()) {
    const std::size_t n = std::min(count, room());
    print_run(bytes, n);
    return n;
  }
  passing_ = bytes;
  passing_count_ = count;
  const uint8_t status = deliver();
  const std::size_t taken = count - passing_count_;
  passing_ = nullptr;
  passing_count_ = 0;
  after_delivery(status);
  if (taken > 0 || status != LPT_READY) return taken;
  const std::size_t n = std::min(count, room());
  print_run(bytes, n);
  return n;
}

std::size_t PrinterPort::print_through(const uint8_t* bytes, std::size_t count,
                                       const dos::File& file, uint64_t offset) {
  if (const auto taken = hold_range(file, offset, count)) return *taken;
  return print_through(bytes, count);
}

std::size_t PrinterPort::print_from_file(const dos::File& file, uint64_t offset,
                                         std::size_t count) {
  return hold_range(file, offset, count).value_or(0);
}

std::size_t PrinterPort::print_pieces(std::span<const BytePiece> pieces) {
  if (pieces.empty()) return 0;
  // What is held back goes first; while the target fails, every poll is the caller's.
  if ((range_count_ > 0 || fill_ > 0) && limit_ > 0 && poll_target() != LPT_READY) return 0;
  if (range_count_ == 0 && fill_ == 0 && !buffer_.empty() && limit_ > 0) {
    std::size_t taken = 0;
    if (const std::optional<uint8_t> status = deliver_pieces(pieces, taken)) {
      after_delivery(*status);
      if (taken > 0 || *status != LPT_READY) return taken;
    }
  }
  return print_through(pieces.front().data(), pieces.front().size());
}

std::optional<std::size_t> PrinterPort::hold_range(const dos::File& file, uint64_t offset,
                                                   std::size_t count) {
  if (fill_ > 0 || buffer_.empty() || limit_ == 0 || !copies_files()) return std::nullopt;
  const bool follows =
      range_count_ > 0 && range_file_ == &file && range_offset_ + range_count_ == offset;
  if (range_count_ > 0 && (!follows || range_count_ >= RANGE_LIMIT)) {
    if (deliver_range() != LPT_READY) return 0;
  }
  if (range_count_ == 0) {
    if (range_file_ != &file || !range_source_) {
      range_file_ = nullptr;
      range_source_ = file.duplicate();
      if (!range_source_) return std::nullopt;
      range_file_ = &file;
    }
    range_offset_ = offset;
  }
  const std::size_t taken = std::min(count, RANGE_LIMIT - range_count_);
  range_count_ += taken;
  return taken;
}

uint8_t PrinterPort::deliver_range() {
  while (range_count_ > 0) {
    if (fill_ == 0) {
      const std::size_t copied =
          copies_files() ? deliver_from_file(*range_source_, range_offset_, range_count_) : 0;
      if (copied > 0) {
        range_offset_ += copied;
        range_count_ -= std::min(copied, range_count_);
        continue;
      }
      // Not copied: the bytes are read back and go like any others.
      const long n = range_source_->read_at(buffer_.data(), std::min(range_count_, buffer_.size()),
                                            range_offset_);
      if (n <= 0) {
        range_count_ = 0;  // the file was cut short: its end is the end
        break;
      }
      fill_ = static_cast<std::size_t>(n);
      range_offset_ += fill_;
      range_count_ -= fill_;
    }
    const uint8_t status = deliver();
    after_delivery(status);
    if (status != LPT_READY) return status;
  }
  return LPT_READY;
}

void PrinterPort::deliver_held() {
  if (range_count_ > 0 && deliver_range() != LPT_READY) return;
  while (fill_ > 0 && deliver() == LPT_READY) {
  }
}

uint8_t PrinterPort::deliver_as_piece() {
  const BytePiece held(pending(), pending_count());
  std::size_t taken = 0;
  const uint8_t status = deliver_pieces(std::span(&held, 1), taken).value_or(LPT_FAILED);
  if (taken > 0) drop_delivered(taken);
  return status;
}

void PrinterPort::drop_delivered(std::size_t count) {
  if (passing_ != nullptr) {
    count = std::min(count, passing_count_);
    passing_ += count;
    passing_count_ -= count;
    return;
  }
  if (count >= fill_) {
    fill_ = 0;
    return;
  }
  std::memmove(buffer_.data(), buffer_.data() + count, fill_ - count);
  fill_ -= count;
}

void PrinterPort::after_delivery(uint8_t status) {
  if (status == LPT_READY) {
    if (fill_ == 0) window_ = std::min(window_ * 2, buffer_.size());
    // Bytes were taken, so there is room for at least one more.
    limit_ = std::max(window_, fill_ + 1);
  } else {
    // Asked on every poll until it takes bytes again, so that a failure shows at once and
    // not after another buffer's worth of bytes.
    window_ = std::min(buffer_.size(), FIRST_WINDOW);
    limit_ = 0;
  }
}

uint8_t PrinterPort::poll_target() {
  if (buffer_.empty()) return read_status_direct();
  if (range_count_ > 0) {
    const uint8_t held = deliver_range();
    if (held != LPT_READY || range_count_ > 0) return held == LPT_READY ? LPT_BUSY : held;
    if (fill_ < limit_) return LPT_READY;
  }
  const uint8_t status = deliver();
  after_delivery(status);
  return status;
}

void PrinterPort::rest() {
  std::this_thread::sleep_for(REST);
}

uint8_t PrinterPort::finish_status() {
  if (!buffer_.empty()) {
    while (range_count_ > 0) {
      const uint8_t status = deliver_range();
      if (status != LPT_READY) return status;
    }
    // The next document is another file, perhaps opened where this one was.
    range_file_ = nullptr;
    range_source_.reset();
    while (fill_ > 0) {
      const uint8_t status = deliver();
      after_delivery(status);
      if (status != LPT_READY) return status;
    }
  }
  return end_job();
}

}  // namespace plat
