// Whole reads and writes on a file descriptor (a pipe, a FIFO, a pseudo-terminal), going on
// where a signal broke a call off.
#pragma once

#include <unistd.h>

#include <cerrno>
#include <string>
#include <string_view>

namespace plat::testing {

// Writes all of bytes to fd; false when fd takes no more (the reader has closed its end).
inline bool write_all(int fd, std::string_view bytes) {
  std::size_t done = 0;
  while (done < bytes.size()) {
    const ssize_t n = ::write(fd, bytes.data() + done, bytes.size() - done);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return false;
    done += static_cast<std::size_t>(n);
  }
  return true;
}

// Everything fd gives until its end (or, where it does not block, until nothing is there).
inline std::string read_to_end(int fd) {
  std::string all;
  char buffer[65536];
  while (true) {
    const ssize_t n = ::read(fd, buffer, sizeof buffer);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) break;
    all.append(buffer, static_cast<std::size_t>(n));
  }
  return all;
}

}  // namespace plat::testing
