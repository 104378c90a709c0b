// socket:HOST:PORT: a network printer's raw port. One connection per document; the port is
// ready while the connection takes bytes at once, and a document counts as printed when the
// printer has acknowledged every byte of it. Every address the name has is tried in turn, each
// for a few seconds at most, as the field's clients do: a name with an IPv6 and an IPv4 address
// reaches a printer that listens on one of them, and one that drops the attempts is an I/O
// error within seconds rather than busy for the system's two minutes. A connection that breaks once
// bytes of a document went over it loses what was queued on it: the rest of that document never
// goes out on a new connection (the printer would print a fragment), and the port stays in error
// until the user gives up. Pieces of bytes go in one gathered send.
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
#include <chrono>
#include <cstring>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "platform/pc/clock.h"
#include "platform/printer/gathered_write.h"
#include "platform/printer/printer_targets.h"

namespace plat {
namespace {

// A printer none of whose addresses took the connection is tried again after this long, not
// on every poll.
constexpr uint64_t RECONNECT_MS = 1000;
// One address that has not answered within this long is given up for the next one.
constexpr auto CONNECT_WITHIN = std::chrono::seconds(3);

struct Address {
  sockaddr_storage addr;
  socklen_t length;
  int family;
  int protocol;
};

// The addresses of a name; with numeric_only, of an address written out (none for a name),
// which needs no name server.
std::vector<Address> addresses_of(const std::string& host, uint16_t port,
                                  bool numeric_only = false) {
  addrinfo hints{};
  hints.ai_family = AF_UNSPEC;
  hints.ai_socktype = SOCK_STREAM;
  if (numeric_only) hints.ai_flags = AI_NUMERICHOST;
  addrinfo* found = nullptr;
  const std::string service = std::to_string(port);
  std::vector<Address> all;
  if (::getaddrinfo(host.c_str(), service.c_str(), &hints, &found) != 0) return all;
  for (const addrinfo* a = found; a != nullptr; a = a->ai_next) {
    if (a->ai_addrlen > sizeof(sockaddr_storage)) continue;
    Address one{};
    std::memcpy(&one.addr, a->ai_addr, a->ai_addrlen);
    one.length = a->ai_addrlen;
    one.family = a->ai_family;
    one.protocol = a->ai_protocol;
    all.push_back(one);
  }
  ::freeaddrinfo(found);
  return all;
}

// The addresses of a name, looked up by a thread of its own: a resolver that never answers
// holds neither the key loop nor the program's end (the thread is left to finish on its own).
class Lookup {
 public:
  Lookup(const std::string& host, uint16_t port) : share_(std::make_shared<Share>()) {
    share_->addresses = addresses_of(host, port, true);
    if (!share_->addresses.empty()) {
      share_->done = true;
      return;
    }
    std::thread([share = share_, host, port] {
      std::vector<Address> found = addresses_of(host, port);
      const std::lock_guard<std::mutex> lock(share->mutex);
      share->addresses = std::move(found);
      share->done = true;
    }).detach();
  }
  // The addresses once the lookup has ended (none when the name has none).
  std::optional<std::vector<Address>> take() {
    const std::lock_guard<std::mutex> lock(share_->mutex);
    if (!share_->done) return std::nullopt;
    return std::move(share_->addresses);
  }

 private:
  struct Share {
    std::mutex mutex;
    bool done = false;
    std::vector<Address> addresses;
  };
  std::shared_ptr<Share> share_;
};

class SocketPrinter final : public PrinterPort {
 public:
  SocketPrinter(std::string host, uint16_t port)
      : PrinterPort(PRINTER_BUFFER_BYTES), host_(std::move(host)), port_(port) {}
  ~SocketPrinter() override {
    deliver_held();
    disconnect();
  }

 protected:
  uint8_t deliver() override { return deliver_as_piece(); }

  std::optional<uint8_t> deliver_pieces(std::span<const BytePiece> pieces,
                                        std::size_t& taken) override {
    return send_out(pieces, taken);
  }

  uint8_t end_job() override {
    if (broken_) return LPT_FAILED;
    if (fd_ < 0) return LPT_READY;
    if (const uint8_t status = connected(); status != LPT_READY) return status;
    if (!connection_open()) return connection_lost();
    int unacknowledged = 0;
    if (::ioctl(fd_, SIOCOUTQ, &unacknowledged) == 0 && unacknowledged > 0) return LPT_BUSY;
    disconnect();
    sent_ = false;
    return LPT_READY;
  }

 private:
  // One send of the pieces, in order, once connected.
  uint8_t send_out(std::span<const BytePiece> pieces, std::size_t& taken) {
    taken = 0;
    if (broken_) return LPT_FAILED;
    if (const uint8_t status = connected(); status != LPT_READY) return status;
    if (pieces.empty() || pieces.front().empty()) return LPT_READY;
    const ssize_t n = send_pieces(fd_, pieces);
    if (n > 0) {
      taken = static_cast<std::size_t>(n);
      sent_ = true;
      return LPT_READY;
    }
    if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK || errno == EINTR)) return LPT_BUSY;
    return connection_lost();
  }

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

  // LPT_READY once a connection is made; while the addresses are being tried, busy, or an I/O
  // error once all of them have failed (until one takes the connection).
  uint8_t connected() {
    while (true) {
      if (fd_ < 0 && !connect_next()) {
        // Looking the name up: busy the first time round, as connecting is.
        return lookup_ && !round_failed_ ? LPT_BUSY : LPT_FAILED;
      }
      if (!connecting_) return LPT_READY;
      pollfd p{fd_, POLLOUT, 0};
      if (::poll(&p, 1, 0) == 0) {
        if (std::chrono::steady_clock::now() - attempt_started_ < CONNECT_WITHIN) {
          return round_failed_ ? LPT_FAILED : LPT_BUSY;
        }
        give_up_address();  // no answer
        continue;
      }
      int err = 0;
      socklen_t len = sizeof err;
      ::getsockopt(fd_, SOL_SOCKET, SO_ERROR, &err, &len);
      if (err != 0) {
        give_up_address();  // refused or unreachable
        continue;
      }
      connecting_ = false;
      round_failed_ = false;
      next_address_ = addresses_.size();  // the next connection starts a round afresh
      return LPT_READY;
    }
  }

  void give_up_address() {
    disconnect();
    if (next_address_ >= addresses_.size()) round_failed_ = true;
  }

  // Starts connecting to the next address of the name (the name is looked up again for each
  // round, off the key loop); false while it is being looked up and when no address is left in
  // this round.
  bool connect_next() {
    if (next_address_ >= addresses_.size()) {
      if (!lookup_) {
        const uint64_t now = clock_ms();
        if (round_failed_ && now - round_started_ms_ < RECONNECT_MS) return false;
        round_started_ms_ = now;
        lookup_.emplace(host_, port_);
      }
      std::optional<std::vector<Address>> found = lookup_->take();
      if (!found) return false;
      lookup_.reset();
      addresses_ = std::move(*found);
      next_address_ = 0;
      if (addresses_.empty()) {
        round_failed_ = true;
        return false;
      }
    }
    while (next_address_ < addresses_.size()) {
      const Address& a = addresses_[next_address_++];
      const int fd = ::socket(a.family, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, a.protocol);
      if (fd < 0) continue;
      const int rc = ::connect(fd, reinterpret_cast<const sockaddr*>(&a.addr), a.length);
      if (rc == 0 || errno == EINPROGRESS) {
        fd_ = fd;
        connecting_ = rc != 0;
        attempt_started_ = std::chrono::steady_clock::now();
        return true;
      }
      ::close(fd);
    }
    round_failed_ = true;
    return false;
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
  std::chrono::steady_clock::time_point attempt_started_;
  std::vector<Address> addresses_;
  std::optional<Lookup> lookup_;  // of the name, for the next round
  std::size_t next_address_ = 0;
  bool round_failed_ = false;  // every address of the last round failed
  uint64_t round_started_ms_ = 0;
  bool sent_ = false;    // bytes of the current document went over the connection
  bool broken_ = false;  // and then it broke
};

}  // namespace

std::unique_ptr<PrinterPort> open_socket_printer(const std::string& host, uint16_t port) {
  return std::make_unique<SocketPrinter>(host, port);
}

}  // namespace plat
