// Counts a program's flushes for the benchmark. Loaded ahead of the C library (LD_PRELOAD) in
// one untimed run, it appends a letter to the file that QUREL_FLUSH_LOG names for each call
// that waits for the disk (fsync, fdatasync: 'f') and for each write-back started without a
// wait (sync_file_range: 'w'), and then makes the call itself. A file of letters needs no
// tidying at the end, so a program that ends with _exit or a signal is counted too.
#include <dlfcn.h>
#include <fcntl.h>
#include <unistd.h>

#include <cstdlib>

namespace {

void note(char kind) {
  const char* log = std::getenv("QUREL_FLUSH_LOG");
  if (!log) return;
  const int fd = ::open(log, O_WRONLY | O_APPEND | O_CREAT | O_CLOEXEC, 0600);
  if (fd < 0) return;
  if (::write(fd, &kind, 1) != 1) {
    // Uncounted: the figure comes out short, and the run itself goes on as it would.
  }
  ::close(fd);
}

template <typename Function>
Function next(const char* name) {
  return reinterpret_cast<Function>(::dlsym(RTLD_NEXT, name));
}

}  // namespace

extern "C" int fsync(int fd) {
  static const auto real = next<int (*)(int)>("fsync");
  note('f');
  return real(fd);
}

extern "C" int fdatasync(int fildes) {
  static const auto real = next<int (*)(int)>("fdatasync");
  note('f');
  return real(fildes);
}

extern "C" int sync_file_range(int fd, off64_t offset, off64_t count, unsigned int flags) {
  static const auto real = next<int (*)(int, off64_t, off64_t, unsigned int)>("sync_file_range");
  note('w');
  return real(fd, offset, count, flags);
}
