// file:PATH: the bytes are appended to a file, or written into a FIFO. The file is opened when
// the first bytes go out; a FIFO without a reader is a printer that is not switched on yet.
#include <fcntl.h>
#include <unistd.h>

#include <cerrno>

#include "platform/printer/printer_targets.h"

namespace plat {
namespace {

class FilePrinter final : public PrinterPort {
 public:
  explicit FilePrinter(std::string path)
      : PrinterPort(PRINTER_BUFFER_BYTES), path_(std::move(path)) {}
  ~FilePrinter() override {
    // The program is ending: what was handed over still goes out if the file takes it.
    while (pending_count() > 0 && deliver() == LPT_READY) {
    }
    if (fd_ >= 0) ::close(fd_);
  }

 protected:
  uint8_t deliver() override {
    if (fd_ < 0) {
      fd_ = ::open(path_.c_str(), O_WRONLY | O_APPEND | O_CREAT | O_NONBLOCK | O_CLOEXEC, 0666);
      if (fd_ < 0) return errno == ENXIO ? LPT_BUSY : LPT_FAILED;
    }
    if (pending_count() == 0) return LPT_READY;
    const ssize_t n = ::write(fd_, pending(), pending_count());
    if (n > 0) {
      drop_delivered(static_cast<std::size_t>(n));
      return LPT_READY;
    }
    if (n < 0 && (errno == EAGAIN || errno == EINTR)) return LPT_BUSY;
    if (n < 0 && errno == EPIPE) {
      // The FIFO's reader went away; the next reader gets a fresh open.
      ::close(fd_);
      fd_ = -1;
      return LPT_BUSY;
    }
    return LPT_FAILED;  // disk full, quota, I/O error
  }

 private:
  std::string path_;
  int fd_ = -1;
};

}  // namespace

std::unique_ptr<PrinterPort> open_file_printer(const std::string& path) {
  return std::make_unique<FilePrinter>(path);
}

}  // namespace plat
