/*
 * Holds an exclusive flock through one open descriptor, whose number doubles as the held state: -1
 * means no lock. take stores the descriptor and the resolved path only once the lock is won, and
 * release, the destructor and move assignment give it up. lock_drive finds the path behind a
 * drive's diskette and hands it to take.
 */
#include "platform/dos/output_lock.h"

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <cerrno>
#include <utility>

#include "platform/dos/diskette.h"
#include "platform/dos/dos_drives.h"

namespace plat::dos {

OutputLock::~OutputLock() {
  release();
}

// The source is left with -1, so its destructor does not close the descriptor that now belongs
// here.
OutputLock::OutputLock(OutputLock&& other) noexcept
    : fd_(std::exchange(other.fd_, -1)), target_(std::move(other.target_)) {}

OutputLock& OutputLock::operator=(OutputLock&& other) noexcept {
  if (this != &other) {
    release();
    fd_ = std::exchange(other.fd_, -1);
    target_ = std::move(other.target_);
  }
  return *this;
}

void OutputLock::release() {
  if (fd_ >= 0) ::close(fd_);  // closing the one descriptor gives the lock up
  fd_ = -1;
  target_.clear();
}

LockResult OutputLock::take(const std::filesystem::path& target) {
  std::error_code ec;
  // Resolved so that two spellings of one folder, such as a/../b and b, compare equal below.
  std::filesystem::path key = std::filesystem::weakly_canonical(target, ec);
  if (ec) key = target;
  // Keeping the lock leaves no gap in which another run could take it.
  if (held() && key == target_) return LockResult::Taken;
  release();
  // Read access is enough for flock, on a folder as on a write-protected image.
  int fd;
  do fd = ::open(key.c_str(), O_RDONLY | O_CLOEXEC | O_NOCTTY);
  while (fd < 0 && errno == EINTR);
  if (fd < 0) return LockResult::Unavailable;
  int rc;
  do rc = ::flock(fd, LOCK_EX | LOCK_NB);
  while (rc != 0 && errno == EINTR);
  if (rc != 0) {
    // Read before close, which may change errno.
    const bool busy = errno == EWOULDBLOCK;
    ::close(fd);
    return busy ? LockResult::Busy : LockResult::Unavailable;
  }
  fd_ = fd;
  target_ = std::move(key);
  return LockResult::Taken;
}

LockResult lock_drive(int drive, OutputLock& lock) {
  if (!drive_valid(drive)) return LockResult::Unavailable;
  const std::shared_ptr<Diskette> disk = inserted_diskette(drive);
  const std::optional<std::filesystem::path> target = disk ? disk->lock_target() : std::nullopt;
  if (!target) return LockResult::Unavailable;
  return lock.take(*target);
}

}  // namespace plat::dos
