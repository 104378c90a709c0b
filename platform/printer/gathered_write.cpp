// Gathered writes: the pieces as the system's I/O vectors, at most as many as one call takes,
// cut to the length the fault seam allows.
#include "platform/printer/gathered_write.h"

#include <limits.h>
#include <sys/socket.h>
#include <sys/uio.h>

#include <algorithm>
#include <array>
#include <cerrno>

#include "platform/dos/file_faults.h"

namespace plat {
namespace {

// As many as one call takes (IOV_MAX, 1024 on Linux), at most 1024.
constexpr std::size_t MAX_PIECES = std::min<std::size_t>(IOV_MAX, 1024);

struct Vectors {
  // Filled from the front as far as count says (left as they are: a write of a few bytes does
  // not clear sixteen kilobytes first).
  std::array<iovec, MAX_PIECES> iov;  // NOLINT(cppcoreguidelines-pro-type-member-init)
  int count = 0;
};

// The pieces as I/O vectors, holding no more bytes than the seam lets one write take; false when
// the seam fails the write.
bool vectors_of(std::span<const BytePiece> pieces, Vectors& v) {
  if (!dos::change_allowed(dos::FileChange::Write)) {
    errno = EIO;
    return false;
  }
  std::size_t total = 0;
  for (std::size_t i = 0; i < pieces.size() && i < MAX_PIECES; ++i) total += pieces[i].size();
  std::size_t left = dos::write_allowed(total);
  for (std::size_t i = 0; i < pieces.size() && i < MAX_PIECES && left > 0; ++i) {
    const std::size_t n = pieces[i].size() < left ? pieces[i].size() : left;
    // writev only reads from the vectors' bytes.
    v.iov[static_cast<std::size_t>(v.count++)] = iovec{
        const_cast<uint8_t*>(pieces[i].data()),  // NOLINT(cppcoreguidelines-pro-type-const-cast)
        n};
    left -= n;
  }
  return true;
}

}  // namespace

ssize_t write_pieces(int fd, std::span<const BytePiece> pieces) {
  Vectors v;
  if (!vectors_of(pieces, v)) return -1;
  return ::writev(fd, v.iov.data(), v.count);
}

ssize_t send_pieces(int fd, std::span<const BytePiece> pieces) {
  Vectors v;
  if (!vectors_of(pieces, v)) return -1;
  msghdr message{};
  message.msg_iov = v.iov.data();
  message.msg_iovlen = static_cast<std::size_t>(v.count);
  return ::sendmsg(fd, &message, MSG_NOSIGNAL | MSG_DONTWAIT);
}

}  // namespace plat
