// The buffer of a printer port: the cheap ready test, and handing the buffer to the target.
#include <cstring>

#include "platform/printer/printer.h"

namespace plat {

PrinterPort::PrinterPort(std::size_t capacity) : buffer_(capacity), limit_(capacity) {}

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

uint8_t PrinterPort::poll_target() {
  if (buffer_.empty()) return read_status_direct();
  const uint8_t status = deliver();
  // After a failure the target is asked on every poll until it takes bytes again, so that the
  // failure shows at once instead of after another buffer's worth of bytes.
  set_failed(status != LPT_READY);
  return status;
}

uint8_t PrinterPort::finish_status() {
  if (!buffer_.empty()) {
    while (fill_ > 0) {
      const uint8_t status = deliver();
      if (status != LPT_READY) {
        set_failed(true);
        return status;
      }
    }
    set_failed(false);
  }
  return end_job();
}

}  // namespace plat
