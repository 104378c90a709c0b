#include "platform/dos/loose_diskette.h"

#include <fstream>
#include <system_error>

#include "platform/dos/diskette.h"
#include "platform/dos/dos_path.h"

namespace plat::dos {

namespace {

constexpr std::size_t COPY_BLOCK = 64 * 1024;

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

LooseDiskette::CopyOut LooseDiskette::copy_out(const std::string& name,
                                               const std::filesystem::path& to) const {
  std::unique_ptr<OpenFile> in = disk_->open({upper(name)}, OpenMode::Read);
  if (!in) return CopyOut::CannotRead;
  std::ofstream out(to, std::ios::binary | std::ios::trunc);
  std::string block(COPY_BLOCK, '\0');
  bool whole = true;
  for (;;) {
    const long got = in->read(block.data(), block.size());
    if (got < 0) whole = false;
    if (got <= 0) break;
    out.write(block.data(), got);
  }
  in->close();
  if (!whole) return CopyOut::CannotRead;
  return out.flush() ? CopyOut::Done : CopyOut::CannotWrite;
}

}  // namespace plat::dos
