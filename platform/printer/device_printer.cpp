// device:PATH: a printer device (/dev/usb/lp0, /dev/lp0). Where the device answers the
// parallel-port status request, its status register becomes the PC status byte the way the
// BIOS reads it: acknowledge and error are inverted on the port. A write that the device does
// not take at once is a time-out. Pieces of bytes go in one gathered write.
#include <fcntl.h>
#include <linux/lp.h>
#include <sys/ioctl.h>
#include <unistd.h>

#include <cerrno>
#include <optional>

#include "platform/printer/gathered_write.h"
#include "platform/printer/printer_targets.h"
#include "platform/unique_fd.h"

namespace plat {
namespace {

class DevicePrinter final : public PrinterPort {
 public:
  explicit DevicePrinter(std::string path)
      : PrinterPort(PRINTER_BUFFER_BYTES), path_(std::move(path)) {}
  ~DevicePrinter() override { deliver_held(); }

 protected:
  uint8_t deliver() override { return deliver_as_piece(); }

  std::optional<uint8_t> deliver_pieces(std::span<const BytePiece> pieces,
                                        std::size_t& taken) override {
    return write_out(pieces, taken);
  }

 private:
  // One write of the pieces, in order, after the port's status is read.
  uint8_t write_out(std::span<const BytePiece> pieces, std::size_t& taken) {
    taken = 0;
    if (!fd_) {
      fd_.reset(::open(path_.c_str(), O_WRONLY | O_NONBLOCK | O_CLOEXEC));
      if (!fd_) return LPT_FAILED;
    }
    const std::optional<uint8_t> port = port_status();
    if (pieces.empty() || pieces.front().empty()) return port.value_or(LPT_READY);
    const ssize_t n = write_pieces(fd_.get(), pieces);
    if (n > 0) {
      taken = static_cast<std::size_t>(n);
      return LPT_READY;
    }
    if (n == 0 || errno == EAGAIN || errno == EINTR) {
      return static_cast<uint8_t>(port.value_or(LPT_BUSY) | LPT_TIME_OUT);
    }
    // Unplugged or failed: open it afresh on the next poll.
    fd_.reset();
    return static_cast<uint8_t>(port.value_or(0) | LPT_IO_ERROR);
  }

  std::optional<uint8_t> port_status() const {
    int reg = 0;
    if (::ioctl(fd_.get(), LPGETSTATUS, &reg) != 0) return std::nullopt;
    return static_cast<uint8_t>((reg & 0xF8) ^ 0x48);
  }

  std::string path_;
  UniqueFd fd_;
};

}  // namespace

std::unique_ptr<PrinterPort> open_device_printer(const std::string& path) {
  return std::make_unique<DevicePrinter>(path);
}

}  // namespace plat
