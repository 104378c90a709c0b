// Whole host files and the terminal's kind and width.
#include "platform/host_file.h"

#include <fcntl.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <string>

namespace plat {

namespace {

bool write_all(int fd, std::string_view text) {
  while (!text.empty()) {
    const ssize_t n = ::write(fd, text.data(), text.size());
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return false;
    text.remove_prefix(static_cast<std::size_t>(n));
  }
  return true;
}

// Copies what is left of the file behind `from` to fd.
bool copy_into(int fd, int from) {
  char buffer[65536];
  while (true) {
    const ssize_t n = ::read(from, buffer, sizeof buffer);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) return false;
    if (n == 0) return true;
    if (!write_all(fd, std::string_view(buffer, static_cast<std::size_t>(n)))) return false;
  }
}

// Copies the file at path to fd: true when all of it went, or when there is no such file.
bool copy_file_into(int fd, const std::filesystem::path& path, bool missing_is_empty) {
  const int from = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (from < 0) return missing_is_empty && errno == ENOENT;
  const bool copied = copy_into(fd, from);
  ::close(from);
  return copied;
}

// Brings the staging file to the disk and puts it in path's place; removed when it cannot.
bool put_in_place(int fd, const std::string& staging, const std::filesystem::path& path,
                  bool written, mode_t mode) {
  written = written && ::fchmod(fd, mode) == 0 && ::fsync(fd) == 0;
  const bool closed = ::close(fd) == 0;
  if (!written || !closed || ::rename(staging.c_str(), path.c_str()) != 0) {
    ::unlink(staging.c_str());
    return false;
  }
  return true;
}

void sync_folder(const std::filesystem::path& folder) {
  const int fd = ::open(folder.empty() ? "." : folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd < 0) return;
  ::fsync(fd);
  ::close(fd);
}

}  // namespace

bool write_whole_host_file(const std::filesystem::path& path, std::string_view text) {
  std::string staging = path.string() + ".XXXXXX";
  const int fd = ::mkstemp(staging.data());
  if (fd < 0) return false;
  if (!put_in_place(fd, staging, path, write_all(fd, text), 0644)) return false;
  sync_folder(path.parent_path());
  return true;
}

bool append_whole_host_file(const std::filesystem::path& path, const std::filesystem::path& from) {
  struct stat old {};
  // The old file keeps its permissions; a new one gets those of a file the user makes.
  const mode_t mode = ::stat(path.c_str(), &old) == 0 ? (old.st_mode & 07777) : 0644;
  std::string staging = path.string() + ".XXXXXX";
  const int fd = ::mkstemp(staging.data());
  if (fd < 0) return false;
  const bool written = copy_file_into(fd, path, true) && copy_file_into(fd, from, false);
  if (!put_in_place(fd, staging, path, written, mode)) return false;
  sync_folder(path.parent_path());
  return true;
}

bool lines_wanted_here() {
  const char* term = std::getenv("TERM");
  if (term == nullptr || *term == '\0' || std::string_view(term) == "dumb") return true;
  return ::isatty(STDOUT_FILENO) == 0 && ::isatty(STDIN_FILENO) == 1;
}

bool input_is_terminal() {
  return ::isatty(STDIN_FILENO) == 1;
}

int output_width() {
  winsize size{};
  if (::ioctl(STDOUT_FILENO, TIOCGWINSZ, &size) == 0 && size.ws_col >= 20) return size.ws_col;
  if (const char* columns = std::getenv("COLUMNS")) {
    const long n = std::strtol(columns, nullptr, 10);
    if (n >= 20 && n <= 1000) return static_cast<int>(n);
  }
  return 80;
}

int output_rows() {
  winsize size{};
  if (::ioctl(STDOUT_FILENO, TIOCGWINSZ, &size) == 0 && size.ws_row > 0) return size.ws_row;
  return 0;
}

}  // namespace plat
