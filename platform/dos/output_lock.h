// The lock that keeps two installations from writing one output at once: an advisory lock
// (flock) on what stands behind the output drive, its host folder or its image file, held
// for as long as the lock object lives (and given up by the kernel when the process ends,
// however it ends). Every program that writes a drive's files or its image takes this same
// lock, so that they never mix files nor keep two copies of one FAT in memory.
#pragma once

#include <filesystem>

namespace plat::dos {

enum class LockResult {
  Taken,        // this run now writes there alone
  Busy,         // another run holds it
  Unavailable,  // the target cannot be opened or locked at all
};

class OutputLock {
 public:
  OutputLock() = default;
  ~OutputLock();
  OutputLock(OutputLock&& other) noexcept;
  OutputLock& operator=(OutputLock&& other) noexcept;
  OutputLock(const OutputLock&) = delete;
  OutputLock& operator=(const OutputLock&) = delete;

  // Locks a folder or a file without waiting; a lock held before on another target is given
  // up first. Taking the target already held again is Taken at once.
  [[nodiscard]] LockResult take(const std::filesystem::path& target);
  bool held() const { return fd_ >= 0; }
  void release();

 private:
  int fd_ = -1;
  std::filesystem::path target_;
};

// Locks what stands behind the diskette now in a drive (0 = A): its host folder or its image
// file. Unavailable for an invalid drive or an unreadable diskette.
[[nodiscard]] LockResult lock_drive(int drive, OutputLock& lock);

}  // namespace plat::dos
