// file:PATH: the bytes are appended to a file, or written into a FIFO. The file is opened when
// the first bytes go out; a FIFO without a reader is a printer that is not switched on yet.
// A document printed as it is into a file is copied from file to file by the system. (The file
// is opened at its end rather than for appending, which such a copy does not allow.) Pieces
// of bytes (pages and the margins between them) go in one gathered write.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

#include "platform/printer/gathered_write.h"
#include "platform/printer/printer_targets.h"
#include "platform/unique_fd.h"

namespace plat {
namespace {

class FilePrinter final : public PrinterPort {
 public:
  explicit FilePrinter(std::string path)
      : PrinterPort(PRINTER_BUFFER_BYTES), path_(std::move(path)) {}
  ~FilePrinter() override {
    // The program is ending: what was handed over still goes out if the file takes it.
    deliver_held();
  }

  bool writes_into(const dos::FileStamp& document) const override {
    struct stat st {};
    const bool known = fd_ ? ::fstat(fd_.get(), &st) == 0 : ::stat(path_.c_str(), &st) == 0;
    return known && static_cast<uint64_t>(st.st_dev) == document.device &&
           static_cast<uint64_t>(st.st_ino) == document.inode;
  }

 protected:
  uint8_t deliver() override { return deliver_as_piece(); }

  std::optional<uint8_t> deliver_pieces(std::span<const BytePiece> pieces,
                                        std::size_t& taken) override {
    return write_out(pieces, taken);
  }

  bool copies_files() override {
    if (!fd_) open_target();
    return copies_files_;
  }

  std::size_t deliver_from_file(const dos::File& file, uint64_t offset,
                                std::size_t count) override {
    if (!copies_files()) return 0;
    auto from = static_cast<off_t>(offset);
    const ssize_t n = ::copy_file_range(file.native_handle(), &from, fd_.get(), nullptr, count, 0);
    if (n > 0) return static_cast<std::size_t>(n);
    // Not between these two (a FIFO, a device, another file system, a file cut short): the
    // bytes go through the program from now on.
    copies_files_ = false;
    return 0;
  }

 private:
  // One write of the pieces, in order.
  uint8_t write_out(std::span<const BytePiece> pieces, std::size_t& taken) {
    taken = 0;
    if (!fd_ && !open_target()) return errno == ENXIO ? LPT_BUSY : LPT_FAILED;
    if (pieces.empty() || pieces.front().empty()) return LPT_READY;
    const ssize_t n = write_pieces(fd_.get(), pieces);
    if (n > 0) {
      taken = static_cast<std::size_t>(n);
      return LPT_READY;
    }
    if (n < 0 && (errno == EAGAIN || errno == EINTR)) return LPT_BUSY;
    if (n < 0 && errno == EPIPE) {
      // The FIFO's reader went away; the next reader gets a fresh open.
      fd_.reset();
      return LPT_BUSY;
    }
    return LPT_FAILED;  // disk full, quota, I/O error
  }

  bool open_target() {
    fd_.reset(::open(path_.c_str(), O_WRONLY | O_CREAT | O_NONBLOCK | O_CLOEXEC, 0666));
    if (!fd_) return false;
    struct stat st {};
    // A FIFO or a device takes the bytes as they come; only a file is copied into.
    copies_files_ = ::fstat(fd_.get(), &st) == 0 && S_ISREG(st.st_mode);
    if (copies_files_) ::lseek(fd_.get(), 0, SEEK_END);
    return true;
  }

  std::string path_;
  UniqueFd fd_;
  bool copies_files_ = false;
};

}  // namespace

std::unique_ptr<PrinterPort> open_file_printer(const std::string& path) {
  return std::make_unique<FilePrinter>(path);
}

}  // namespace plat
