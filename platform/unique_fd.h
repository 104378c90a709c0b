// An owned POSIX file descriptor: closed exactly once, when its owner goes or takes another,
// so that no path out of a function leaves one open or closes one twice.
#pragma once

#include <unistd.h>

#include <utility>

namespace plat {

class UniqueFd {
 public:
  UniqueFd() = default;
  explicit UniqueFd(int fd) : fd_(fd) {}
  UniqueFd(UniqueFd&& other) noexcept : fd_(other.release()) {}
  UniqueFd& operator=(UniqueFd&& other) noexcept {
    if (this != &other) reset(other.release());
    return *this;
  }
  UniqueFd(const UniqueFd&) = delete;
  UniqueFd& operator=(const UniqueFd&) = delete;
  ~UniqueFd() { reset(); }

  int get() const { return fd_; }
  explicit operator bool() const { return fd_ >= 0; }

  // Gives the descriptor up without closing it.
  int release() { return std::exchange(fd_, -1); }
  // Closes the one held (errors ignored: nothing was written through it that close could
  // still lose) and holds fd instead.
  void reset(int fd = -1) {
    if (fd_ >= 0) ::close(fd_);
    fd_ = fd;
  }
  // Closes the one held and says whether close succeeded, for a file whose last write error
  // may show only there.
  [[nodiscard]] bool close() { return ::close(release()) == 0; }

 private:
  int fd_ = -1;
};

}  // namespace plat
