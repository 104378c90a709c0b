// The buffer of a printer port: the cheap ready test, and handing the buffer to the target.
#include <algorithm>
#include <chrono>
#include <cstring>
#include <thread>

#include "platform/printer/printer.h"

namespace plat {

namespace {

constexpr std::size_t FIRST_WINDOW = 4096;
constexpr auto REST = std::chrono::microseconds(100);

}  // namespace

PrinterPort::PrinterPort(std::size_t capacity)
    : buffer_(capacity), window_(std::min(capacity, FIRST_WINDOW)), limit_(window_) {}

void PrinterPort::print_run(const uint8_t* bytes, std::size_t count) {
  if (count > room()) count = room();
  std::memcpy(buffer_.data() + fill_, bytes, count);
  fill_ += count;
}

void PrinterPort::drop_delivered(std::size_t count) {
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
  const uint8_t status = deliver();
  after_delivery(status);
  return status;
}

void PrinterPort::rest() {
  std::this_thread::sleep_for(REST);
}

uint8_t PrinterPort::finish_status() {
  if (!buffer_.empty()) {
    while (fill_ > 0) {
      const uint8_t status = deliver();
      after_delivery(status);
      if (status != LPT_READY) return status;
    }
  }
  return end_job();
}

}  // namespace plat
