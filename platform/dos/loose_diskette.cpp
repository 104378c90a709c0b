/*
 * Opens a host folder or a diskette image as one Diskette object and answers questions about its
 * root directory through it. open chooses the kind of diskette; has and copy_out then upper-case
 * the name and pass it to that shared object. A copy moves block by block from the diskette's file
 * to a host descriptor, and the two sides' failures are tracked apart.
 */
#include "platform/dos/loose_diskette.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <memory>
#include <system_error>

#include "platform/dos/diskette.h"
#include "platform/dos/dos_path.h"

namespace plat::dos {

namespace {

constexpr std::size_t COPY_BLOCK = 64 * 1024;

// A write may take only part of the block: if 40000 of 65536 bytes go, the next round offers the
// remaining 25536. A result of 0 counts as failure, so the loop cannot spin.
bool write_all(int fd, const char* data, std::size_t count) {
  while (count > 0) {
    const ssize_t n = ::write(fd, data, count);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return false;
    data += n;
    count -= static_cast<std::size_t>(n);
  }
  return true;
}

}  // namespace

std::optional<LooseDiskette> LooseDiskette::open(const std::filesystem::path& where,
                                                 std::string& why) {
  std::error_code ec;
  if (std::filesystem::is_directory(where, ec)) {
    return LooseDiskette(folder_diskette(where, DiskType::Hard));
  }
  std::shared_ptr<Diskette> image = image_diskette(where, why);
  if (!image) return std::nullopt;
  return LooseDiskette(std::move(image));
}

bool LooseDiskette::has(const std::string& name) const {
  return disk_->exists({upper(name)});
}

// Plain calls and a block that is never filled in advance: the copy is made while a command
// starts, where a stream's locale and a cleared block would cost more than the copy.
LooseDiskette::CopyOut LooseDiskette::copy_out(const std::string& name,
                                               const std::filesystem::path& to) const {
  // Opened before the host file, so a missing name does not truncate an existing target.
  std::unique_ptr<OpenFile> in = disk_->open({upper(name)}, OpenMode::Read);
  if (!in) return CopyOut::CannotRead;
  int out;
  do out = ::open(to.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0666);
  while (out < 0 && errno == EINTR);
  const std::unique_ptr<char[]> block = std::make_unique_for_overwrite<char[]>(COPY_BLOCK);
  bool read_whole = true;
  bool written = out >= 0;
  for (;;) {
    const long got = in->read(block.get(), COPY_BLOCK);
    if (got < 0) read_whole = false;
    if (got <= 0) break;
    // After a host failure the reading goes on without writing, because a later read error must
    // still give CannotRead.
    written = written && write_all(out, block.get(), static_cast<std::size_t>(got));
  }
  in->close();
  // Closing can report a write error that came late, so it counts too.
  if (out >= 0 && ::close(out) != 0) written = false;
  if (!read_whole) return CopyOut::CannotRead;
  return written ? CopyOut::Done : CopyOut::CannotWrite;
}

}  // namespace plat::dos
