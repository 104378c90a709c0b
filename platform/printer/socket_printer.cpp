// socket:HOST:PORT: a network printer's raw port. One connection per document; the port is
// ready while the connection takes bytes at once, and a document counts as printed when the
// printer has acknowledged every byte of it. A connection that breaks once bytes of a document
// went over it loses what was queued on it: the rest of that document never goes out on a new
// connection (the printer would print a fragment), and the port stays in error until the user
// gives up.
#include <fcntl.h>
#include <linux/sockios.h>
#include <netdb.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sys/ioctl.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <string>

#include "platform/pc/clock.h"
#include "platform/printer/printer_targets.h"

namespace plat {
namespace {

// A printer that refused or could not be reached is tried again after this long, not on every
// poll.
constexpr uint64_t RECONNECT_MS = 1000;

class SocketPrinter final : public PrinterPort {
 public:
  SocketPrinter(std::string host, uint16_t port)
      : PrinterPort(PRINTER_BUFFER_BYTES), host_(std::move(host)), port_(port) {}
  ~SocketPrinter() override {
    deliver_held();
    disconnect();
  }

 protected:
  uint8_t deliver() override {
    if (broken_) return LPT_FAILED;
    if (fd_ < 0 && !connect_now()) return LPT_FAILED;
    if (connecting_) {
      pollfd p{fd_, POLLOUT, 0};
      if (::poll(&p, 1, 0) == 0) return LPT_BUSY;
      int err = 0;
      socklen_t len = sizeof err;
      ::getsockopt(fd_, SOL_SOCKET, SO_ERROR, &err, &len);
      if (err != 0) {
        disconnect();
        return LPT_FAILED;
      }
      connecting_ = false;
    }
    failed_once_ = false;
    if (pending_count() == 0) return LPT_READY;
    const ssize_t n = ::send(fd_, pending(), pending_count(), MSG_NOSIGNAL | MSG_DONTWAIT);
    if (n > 0) {
      drop_delivered(static_cast<std::size_t>(n));
      sent_ = true;
      return LPT_READY;
    }
    if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK || errno == EINTR)) return LPT_BUSY;
    return connection_lost();
  }

  uint8_t end_job() override {
    if (broken_) return LPT_FAILED;
    if (fd_ < 0) return LPT_READY;
    if (connecting_) return LPT_BUSY;
    if (!connection_open()) return connection_lost();
    int unacknowledged = 0;
    if (::ioctl(fd_, SIOCOUTQ, &unacknowledged) == 0 && unacknowledged > 0) return LPT_BUSY;
    disconnect();
    sent_ = false;
    return LPT_READY;
  }

 private:
  // A connection the printer has reset or that failed has nothing more to deliver; one the
  // printer only closed for its sending (a peer that still reads) still takes bytes.
  bool connection_open() const {
    tcp_info info{};
    socklen_t len = sizeof info;
    if (::getsockopt(fd_, IPPROTO_TCP, TCP_INFO, &info, &len) != 0) return false;
    return info.tcpi_state == TCP_ESTABLISHED || info.tcpi_state == TCP_CLOSE_WAIT;
  }

  uint8_t connection_lost() {
    disconnect();
    if (sent_) broken_ = true;
    return LPT_FAILED;
  }

  bool connect_now() {
    const uint64_t now = clock_ms();
    if (failed_once_ && now - last_failure_ms_ < RECONNECT_MS) return false;
    failed_once_ = true;  // until the connection is made
    last_failure_ms_ = now;

    addrinfo hints{};
    hints.ai_family = AF_UNSPEC;
    hints.ai_socktype = SOCK_STREAM;
    addrinfo* found = nullptr;
    const std::string service = std::to_string(port_);
    if (::getaddrinfo(host_.c_str(), service.c_str(), &hints, &found) != 0) return false;
    for (addrinfo* a = found; a != nullptr; a = a->ai_next) {
      const int fd =
          ::socket(a->ai_family, a->ai_socktype | SOCK_NONBLOCK | SOCK_CLOEXEC, a->ai_protocol);
      if (fd < 0) continue;
      const int rc = ::connect(fd, a->ai_addr, a->ai_addrlen);
      if (rc == 0 || errno == EINPROGRESS) {
        fd_ = fd;
        connecting_ = rc != 0;
        break;
      }
      ::close(fd);
    }
    ::freeaddrinfo(found);
    return fd_ >= 0;
  }

  void disconnect() {
    if (fd_ >= 0) ::close(fd_);
    fd_ = -1;
    connecting_ = false;
  }

  std::string host_;
  uint16_t port_;
  int fd_ = -1;
  bool connecting_ = false;
  bool failed_once_ = false;
  uint64_t last_failure_ms_ = 0;
  bool sent_ = false;    // bytes of the current document went over the connection
  bool broken_ = false;  // and then it broke
};

}  // namespace

std::unique_ptr<PrinterPort> open_socket_printer(const std::string& host, uint16_t port) {
  return std::make_unique<SocketPrinter>(host, port);
}

}  // namespace plat
